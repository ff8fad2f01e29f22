// SPDX-License-Identifier: GPL-3.0-or-later
// Indexing saved pictures by their words, on the fakes, with a scripted recogniser standing
// in for the worker process.
#include <QCheckBox>
#include <condition_variable>
#include <mutex>

#include "panel/panel_fixture.h"
#include "platform/settings.h"
#include "text_picture.h"

namespace {

// Answers from a script, records every call, and can hold calls until released.
class FakeRecognizer : public Recognizer {
  public:
    struct Call {
        QByteArray picture;
        bool fast = false;
    };
    // The answer for a picture in a mode; the default finds no text.
    std::function<std::optional<QString>(const QByteArray&, bool)> answer =
        [](const QByteArray&, bool) { return QString(); };

    // Runs on the indexing's own thread, which is why a test can hold a call and still drive the
    // panel. The call is recorded before the wait, so takeCalls() shows it even while it is held.
    std::optional<QString> recognize(const QByteArray& picture, bool fast) override {
        std::unique_lock<std::mutex> lock(mutex);
        calls.push_back({picture, fast});
        // Waiting gives up the mutex, so hold(), release() and takeCalls() stay usable meanwhile.
        // The condition guards against spurious wake-ups and lets the call straight through when
        // nothing is held.
        released.wait(lock, [this] { return !holding; });
        return answer(picture, fast);
    }
    void hold() {
        std::lock_guard<std::mutex> lock(mutex);
        holding = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            holding = false;
        }
        released.notify_all();
    }
    // Empties the record as it returns it, so each result covers only the calls since the previous
    // one.
    std::vector<Call> takeCalls() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(calls, {});
    }

  private:
    // Guards holding and calls. Assigning answer takes no lock, so a test sets it before opening
    // the panel starts a run.
    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
    std::vector<Call> calls;
};

class IndexingTest : public PanelTest {
  protected:
    void SetUp() override {
        // The base builds the tarnel that the following lines use, so it goes first.
        PanelTest::SetUp();
        recognizer = std::make_shared<FakeRecognizer>();
        tarnel->indexing.recognizer = recognizer;
        // Each picture's words are its text; the text shows which picture was asked for.
        recognizer->answer = [this](const QByteArray& picture, bool) -> std::optional<QString> {
            return words.value(picture);
        };
    }
    void TearDown() override {
        // A test may end with a call still held, and wait() would then block forever. The run must
        // also be over before the base takes down what it uses.
        recognizer->release();
        tarnel->indexing.wait();
        PanelTest::TearDown();
    }

    // Saves a picture item whose recognised words will be `text`, titled "Ảnh N" after the
    // order of saving (so the title holds none of its words); returns its bytes.
    QByteArray savePicture(const QString& text) {
        // The PNG bytes are the key into words, so each picture in a test needs its own text.
        // Repeating a text would replace its entry and leave words.size(), and with it the next
        // title number, unchanged.
        const QByteArray png = textPicture({text});
        const QString title = QStringLiteral("Ảnh %1").arg(words.size() + 1);
        EXPECT_TRUE(tarnel->store->save(png, kImageItem, title, QStringLiteral("public.png"),
                                        QStringLiteral("Firefox")));
        // The added space imitates the worker's output, which ends every word with one; asked()
        // trims it again. Runs read words without a lock, so save pictures before starting one.
        words.insert(png, text + u' ');
        return png;
    }
    // Lets every run in flight hand its result over, including the runs the chain starts.
    void settle() {
        // A finished run delivers its result through a pending timer, and that delivery may start
        // the next picture, so both steps repeat. The bound of 100 rounds turns a chain that never
        // ends into a failed assertion instead of a hang.
        for (int i = 0; i < 100 && tarnel->indexing.reading; ++i) {
            tarnel->indexing.wait();
            fake.timers.runPending();
        }
        ASSERT_FALSE(tarnel->indexing.reading);
    }
    void type(const QString& text) {
        tarnel->views.search->setText(text);
        tarnel->searchChanged();
    }
    void openWithOcr(bool on) {
        // Opening the panel is what starts the indexing, so the option has to be set beforehand.
        fake.settings.setBoolean(QString::fromLatin1(defaults::ocr), on);
        open();
    }
    // Counts rows, including those with empty words, so it tells how many pictures are done and
    // not how many had text.
    qint64 indexed() { return tarnel->store->number("SELECT count(*) FROM ocr"); }
    // Which saved pictures the recogniser was asked for, in order, as "text/mode".
    QStringList asked() {
        // Uses up the recorded calls; calling it and ignoring the result clears the record for a
        // later check.
        QStringList list;
        for (const auto& call : recognizer->takeCalls())
            list.append(words.value(call.picture).trimmed() +
                        (call.fast ? QStringLiteral("/fast") : QStringLiteral("/accurate")));
        return list;
    }
    std::shared_ptr<FakeRecognizer> recognizer;
    QHash<QByteArray, QString> words;
};

TEST_F(IndexingTest, IndexesFromTheNewestPictureAndSearchFindsTheirWords) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    // A text item among the pictures must not be sent to the recogniser: four items are saved, but
    // three calls and three rows are expected.
    saveText(QStringLiteral("Ghi chú mua sắm"));
    savePicture(QStringLiteral("Lịch họp thứ Hai"));
    savePicture(QStringLiteral("Báo cáo quý bốn"));

    openWithOcr(true);
    EXPECT_TRUE(tarnel->indexing.reading);
    EXPECT_EQ(tarnel->views.ocr->text(), QStringLiteral("OCR…"));
    settle();
    EXPECT_EQ(asked(), (QStringList{QStringLiteral("Báo cáo quý bốn/accurate"),
                                    QStringLiteral("Lịch họp thứ Hai/accurate"),
                                    QStringLiteral("Hóa đơn tháng Mười Hai/accurate")}));
    EXPECT_EQ(indexed(), 3);
    EXPECT_EQ(tarnel->views.ocr->text(), QStringLiteral("OCR"));
    EXPECT_EQ(hint().contains(QStringLiteral("OCR lỗi")), false);

    // The queries cover missing accents, words from the middle and capitals. "Ảnh 2" also contains
    // "Hai", yet "thang muoi hai" must not match it.
    for (const char* query : {"hoa don", "thang muoi hai", "HÓA ĐƠN"}) {
        type(QString::fromUtf8(query));
        EXPECT_EQ(titles(), QStringList{QStringLiteral("Ảnh 1")}) << query;
    }
}

TEST_F(IndexingTest, WithTheOptionOffNothingIsRecognised) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    openWithOcr(false);
    EXPECT_FALSE(tarnel->indexing.reading);
    // Gives a run started by mistake the chance to show itself before the checks that nothing
    // happened.
    tarnel->indexing.wait();
    fake.timers.runPending();
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(indexed(), 0);
}

TEST_F(IndexingTest, SwitchingOffEmptiesTheIndexAndOnStartsAgainFromTheNewest) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    savePicture(QStringLiteral("Lịch họp thứ Hai"));
    openWithOcr(true);
    settle();
    asked();
    type(QStringLiteral("hoa don"));
    ASSERT_EQ(titles().size(), 1);

    tarnel->views.ocr->click();
    // The fallback is the opposite of the expected value, so a setting that was never written
    // fails the check.
    EXPECT_FALSE(fake.settings.boolean(QString::fromLatin1(defaults::ocr), true));
    EXPECT_EQ(indexed(), 0);
    EXPECT_TRUE(titles().isEmpty()) << "the words of pictures are no longer searched";
    EXPECT_FALSE(tarnel->indexing.reading);
    EXPECT_TRUE(tarnel->views.search->hasFocus());

    tarnel->views.ocr->click();
    EXPECT_TRUE(fake.settings.boolean(QString::fromLatin1(defaults::ocr), false));
    settle();
    EXPECT_EQ(asked(), (QStringList{QStringLiteral("Lịch họp thứ Hai/accurate"),
                                    QStringLiteral("Hóa đơn tháng Mười Hai/accurate")}));
    // The search text was not typed again, so this result shows that the standing query is
    // repeated once the words are back.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Ảnh 1")});
}

TEST_F(IndexingTest, ASearchTypedDuringARunIsRunAgainWhenWordsArrive) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    recognizer->hold();
    openWithOcr(true);
    type(QStringLiteral("muoi hai"));
    // The only run is still held, so there are no words to find yet.
    EXPECT_TRUE(titles().isEmpty());
    recognizer->release();
    settle();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Ảnh 1")});
}

TEST_F(IndexingTest, ClosingThePanelMidRunStoresTheResultSilentlyAndStops) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    savePicture(QStringLiteral("Lịch họp thứ Hai"));
    recognizer->hold();
    openWithOcr(true);
    tarnel->close();
    // The panel answers while the recogniser works: it opens and closes again.
    open();
    tarnel->close();
    recognizer->release();
    settle();
    // Two openings during the held run still give one call, as a run in flight is not started
    // twice. The older picture is not asked for because the panel is closed when the result
    // arrives.
    EXPECT_EQ(asked(), QStringList{QStringLiteral("Lịch họp thứ Hai/accurate")});
    EXPECT_EQ(indexed(), 1);
    EXPECT_FALSE(hint().contains(QStringLiteral("OCR lỗi")));

    // The next opening goes on with the picture left.
    open();
    settle();
    EXPECT_EQ(asked(), QStringList{QStringLiteral("Hóa đơn tháng Mười Hai/accurate")});
    EXPECT_EQ(indexed(), 2);
}

TEST_F(IndexingTest, AFailedAccurateRunSwitchesToFastForTheRestOfTheProcess) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    savePicture(QStringLiteral("Lịch họp thứ Hai"));
    savePicture(QStringLiteral("Báo cáo quý bốn"));
    // The accurate run of the newest picture runs out of time.
    recognizer->answer = [this](const QByteArray& picture, bool fast) -> std::optional<QString> {
        if (!fast) return std::nullopt;
        return words.value(picture);
    };
    openWithOcr(true);
    settle();
    // Three pictures give four calls: only the newest is tried in both modes, and the others go
    // straight to fast.
    EXPECT_EQ(asked(), (QStringList{QStringLiteral("Báo cáo quý bốn/accurate"),
                                    QStringLiteral("Báo cáo quý bốn/fast"),
                                    QStringLiteral("Lịch họp thứ Hai/fast"),
                                    QStringLiteral("Hóa đơn tháng Mười Hai/fast")}));
    EXPECT_TRUE(tarnel->indexing.fastOnly());
    EXPECT_FALSE(hint().contains(QStringLiteral("OCR lỗi")));
    // The fast retry's words are stored for the very picture whose accurate run failed.
    type(QStringLiteral("bao cao"));
    EXPECT_EQ(titles().size(), 1);

    // Switching the option off and on again keeps the fast mode.
    tarnel->views.ocr->click();
    tarnel->views.ocr->click();
    settle();
    EXPECT_EQ(asked().filter(QStringLiteral("/accurate")), QStringList());
}

TEST_F(IndexingTest, AnAccurateRunWithoutTextKeepsTheAccurateMode) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    savePicture(QStringLiteral("Lịch họp thứ Hai"));
    // An empty string means the run worked and found nothing; only std::nullopt counts as a
    // failure and causes the switch to fast.
    recognizer->answer = [](const QByteArray&, bool) { return QString(); };
    openWithOcr(true);
    settle();
    EXPECT_EQ(asked().filter(QStringLiteral("/fast")), QStringList());
    EXPECT_FALSE(tarnel->indexing.fastOnly());
    EXPECT_EQ(indexed(), 2);
    EXPECT_FALSE(hint().contains(QStringLiteral("OCR lỗi"))) << "no text is no failure";
}

TEST_F(IndexingTest, APictureWhoseRunsAllFailIsStoredEmptyWithAMessageAndTheChainGoesOn) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    savePicture(QStringLiteral("Lịch họp thứ Hai"));
    const QByteArray newest = savePicture(QStringLiteral("Báo cáo quý bốn"));
    // The lambda refers to the local newest, so every run has to finish before the test body ends;
    // settle() sees to that.
    recognizer->answer = [&](const QByteArray& picture, bool) -> std::optional<QString> {
        if (picture == newest) return std::nullopt;
        return words.value(picture);
    };
    // Taken before the indexing starts, to compare with the unfiltered list at the end.
    const QStringList before = [&] {
        QStringList list;
        for (const ItemRow& row : tarnel->store->find(QString(), kAllItems)) list.append(row.title);
        return list;
    }();
    openWithOcr(true);
    settle();
    EXPECT_EQ(hint(), QStringLiteral("OCR lỗi · tắt rồi bật OCR để thử lại"));
    EXPECT_EQ(indexed(), 3) << "the failed picture is marked done, the others indexed";
    // Of the three rows only the failed picture's has no words.
    EXPECT_EQ(tarnel->store->number("SELECT count(*) FROM ocr WHERE words=''"), 1);
    type(QStringLiteral("bao cao"));
    EXPECT_TRUE(titles().isEmpty());
    type(QStringLiteral("hoa don"));
    EXPECT_EQ(titles().size(), 1);
    // Nothing else in the history changed.
    type(QString());
    EXPECT_EQ(titles(), before);
}

TEST_F(IndexingTest, WithoutARecogniserEveryRunFails) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    // Drops only the indexing's pointer. The fixture keeps its own, which TearDown() still needs
    // for release().
    tarnel->indexing.recognizer.reset();
    openWithOcr(true);
    settle();
    EXPECT_EQ(tarnel->store->number("SELECT count(*) FROM ocr WHERE words=''"), 1);
    EXPECT_EQ(hint(), QStringLiteral("OCR lỗi · tắt rồi bật OCR để thử lại"));
}

TEST_F(IndexingTest, AResultArrivingAfterTheOptionWentOffIsDropped) {
    savePicture(QStringLiteral("Hóa đơn tháng Mười Hai"));
    recognizer->hold();
    openWithOcr(true);
    tarnel->views.ocr->click();
    EXPECT_TRUE(tarnel->indexing.reading) << "the run in flight finishes on its own";
    recognizer->release();
    settle();
    // Switching off had already emptied the index, and the late result must not put a row back.
    EXPECT_EQ(indexed(), 0);
    EXPECT_EQ(tarnel->views.ocr->text(), QStringLiteral("OCR"));
}

}  // namespace
