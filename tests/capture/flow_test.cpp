// SPDX-License-Identifier: GPL-3.0-or-later
// The save-clipboard command and its report: which application the content belongs to, the
// application-level privacy rules, the store that cannot open, and the tray icon's flash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "fake/fake_platform.h"
#include "panel/drawing.h"
#include "panel/history_table.h"

namespace {

const QString kSkipped = QStringLiteral("Đã bỏ qua ứng dụng riêng tư");
const QString kNoMemory = QStringLiteral("Không mở được bộ nhớ");
const QString kSavedText = QStringLiteral("Đã lưu trên máy");
const RunningApplication kEditor{310, QStringLiteral("org.gnome.TextEditor"),
                                 QStringLiteral("Trình soạn thảo")};

class FlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.workspace.setFrontmost(kEditor);
        copyText("Chào buổi sáng");
    }

    void copyText(const char* text) {
        fake.pasteboards.fakeGeneral().setItem(
            {{QString::fromLatin1(NSPasteboardTypeString), QByteArray(text)}});
    }
    qint64 rowCount() {
        return tarnel.store ? tarnel.store->number("SELECT count(*) FROM clip") : 0;
    }
    qint64 changeCount() { return fake.pasteboards.fakeGeneral().changeCount(); }
    FakeStatusItem& tray() { return fake.statusItem; }

    FakePlatform fake;
    Tarnel tarnel{fake.services()};
};

TEST_F(FlowTest, SavesWithTheFrontApplicationAndFlashesSuccessForOneAndAHalfSeconds) {
    tray().setToolTip(QStringLiteral("Tarnel   •   Mở Super+Shift+V   •   Lưu Super+Alt+C"));
    const int images = tray().imageChanges_;
    tarnel.saveNow();

    ASSERT_TRUE(tarnel.store);
    const QList<ItemRow> rows = tarnel.store->find(QString(), kAllItems);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].kind, kTextItem);
    EXPECT_EQ(rows[0].source, kEditor.localizedName);
    EXPECT_EQ(tarnel.live.lastChange, changeCount());

    EXPECT_EQ(tray().imageChanges_, images + 1);
    EXPECT_EQ(tray().description_, "Đã lưu");
    EXPECT_EQ(tray().toolTip_, kSavedText);
    EXPECT_FALSE(tray().image_.isNull());

    fake.timers.advance(1499);
    EXPECT_EQ(tray().toolTip_, kSavedText);
    EXPECT_EQ(tray().imageChanges_, images + 1);
    fake.timers.advance(1);
    EXPECT_EQ(tray().toolTip_, "Tarnel");
    EXPECT_EQ(tray().description_, "Tarnel");
    EXPECT_EQ(tray().imageChanges_, images + 2);
    EXPECT_EQ(fake.timers.activeCount(), 0);
}

TEST_F(FlowTest, EveryFlashShowsTheSameTwoPicturesAgain) {
    // A fresh picture per flash would leave one more scaled copy in Qt's pixmap cache each time.
    QList<qint64> shown;
    for (const char* text : {"ghi chú một", "ghi chú hai"}) {
        copyText(text);
        tarnel.saveNow();
        shown << tray().image_.cacheKey();
        fake.timers.advance(1500);
        shown << tray().image_.cacheKey();
    }
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(shown[2], shown[0]);
    EXPECT_EQ(shown[3], shown[1]);
}

TEST_F(FlowTest, SavingTheSameTextTwiceKeepsOneRowAndReportsSuccessBothTimes) {
    tarnel.saveNow();
    fake.timers.advance(1500);
    copyText("Chào buổi sáng");
    tarnel.saveNow();
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(tray().toolTip_, kSavedText);
    EXPECT_EQ(tarnel.live.lastChange, changeCount());
}

TEST_F(FlowTest, ASecondReportRestartsTheFlash) {
    tarnel.saveNow();
    fake.timers.advance(1000);
    fake.pasteboards.fakeGeneral().clearContent();
    tarnel.saveNow();  // nothing to save: a warning replaces the success
    const QString warning = tray().toolTip_;
    EXPECT_NE(warning, kSavedText);
    EXPECT_EQ(tray().description_, warning);

    fake.timers.advance(1499);  // 2.499 s after the first report
    EXPECT_EQ(tray().toolTip_, warning);
    fake.timers.advance(1);
    EXPECT_EQ(tray().toolTip_, "Tarnel");
}

TEST_F(FlowTest, CaptureMessagesAreReportedAndSaveNothing) {
    copyText("482913");  // a one-time code
    tarnel.saveNow();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(tray().toolTip_, "Đã bỏ qua nội dung có thể nhạy cảm");
    EXPECT_EQ(tarnel.live.lastChange, 0);
}

// While the panel is closed a failure or a hint is also a notification, without the
// clipboard's content; a success only flashes, and with the panel open the status line speaks.
TEST_F(FlowTest, MessagesWithThePanelClosedAreNotifications) {
    copyText("482913");
    tarnel.saveNow();
    EXPECT_EQ(fake.notifications.shown, QStringList{"Đã bỏ qua nội dung có thể nhạy cảm"});
    tarnel.feedback(QStringLiteral("Đã sao chép · nhấn Ctrl+V trong ô cần dán"), true, false);
    EXPECT_EQ(fake.notifications.shown.value(1), "Đã sao chép · nhấn Ctrl+V trong ô cần dán");

    copyText("Chào buổi tối");
    tarnel.saveNow();
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(fake.notifications.shown.size(), 2);

    tarnel.show();
    copyText("482913");
    tarnel.saveNow();
    EXPECT_EQ(tarnel.views.hint->text(), "Đã bỏ qua nội dung có thể nhạy cảm");
    EXPECT_EQ(fake.notifications.shown.size(), 2);

    // No notification service: the tray still flashes.
    tarnel.close();
    fake.notifications.reachable = false;
    tarnel.saveNow();
    EXPECT_EQ(tray().toolTip_, "Đã bỏ qua nội dung có thể nhạy cảm");
}

// Content that arrives after the save began (while the keyboard is probed or the store opens)
// is not saved under the count read at the start.
TEST_F(FlowTest, ClipboardThatMovesDuringTheSaveIsNotSaved) {
    FakePasteboard& board = fake.pasteboards.fakeGeneral();
    int counts = 0;
    board.beforeCall([&](const QString& call) {
        if (call == QLatin1String("changeCount") && ++counts == 2) copyText("nội dung mới");
    });
    tarnel.saveNow();
    board.beforeCall(nullptr);
    EXPECT_EQ(counts, 2);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(tarnel.live.lastChange, 0);
    EXPECT_EQ(tray().toolTip_, "Clipboard đã thay đổi");
}

TEST_F(FlowTest, NothingHappensWhileTheGalleryIsOpen) {
    tarnel.viewer.gallery = true;
    tray().setToolTip(QStringLiteral("Tarnel"));
    tarnel.saveNow();
    EXPECT_FALSE(tarnel.store);  // not even opened
    EXPECT_EQ(tray().imageChanges_, 0);
    EXPECT_EQ(tray().toolTip_, "Tarnel");
    EXPECT_EQ(fake.secureInput.probes(), 0);
    EXPECT_EQ(fake.timers.activeCount(), 0);
    // The clipboard is not even looked at.
    EXPECT_EQ(fake.pasteboards.fakeGeneral().calls(), QStringList{});
}

// Secure keyboard input, a password manager, an application the user excluded, an
// application without an identifier and no application at all are all skipped alike.
TEST_F(FlowTest, PrivateSourcesAreSkippedWithOneMessage) {
    struct Case {
        const char* name;
        std::optional<RunningApplication> front;
        QStringList excluded;
        bool keyboardGrabbed;
    };
    const Case cases[] = {
        {"secure input", kEditor, {}, true},
        {"password manager",
         RunningApplication{7, "org.keepassxc.KeePassXC", "KeePassXC"},
         {},
         false},
        {"excluded by the user", kEditor, {QStringLiteral("org.gnome.TextEditor")}, false},
        {"no identifier", RunningApplication{8, QString(), QStringLiteral("xterm")}, {}, false},
        {"nothing in front", std::nullopt, {}, false},
    };
    for (const Case& c : cases) {
        FakePlatform f;
        Tarnel t(f.services());
        ASSERT_TRUE(t.ready()) << c.name;
        f.pasteboards.fakeGeneral().setItem(
            {{QString::fromLatin1(NSPasteboardTypeString), QByteArray("một đoạn văn")}});
        f.workspace.setFrontmost(c.front);
        f.settings.setStringList(defaults::excluded, c.excluded);
        f.secureInput.setKeyboardGrabbed(c.keyboardGrabbed);

        t.collect(false);  // a message is shown even for an automatic capture
        EXPECT_EQ(t.store->number("SELECT count(*) FROM clip"), 0) << c.name;
        EXPECT_EQ(t.live.lastChange, 0) << c.name;
        EXPECT_EQ(f.statusItem.toolTip_, kSkipped) << c.name;
        EXPECT_EQ(f.statusItem.description_, kSkipped) << c.name;
        // No content was read.
        for (const QString& call : f.pasteboards.fakeGeneral().calls())
            EXPECT_FALSE(call.startsWith("data") || call.startsWith("string")) << c.name;
        f.timers.advance(1500);
        EXPECT_EQ(f.statusItem.toolTip_, "Tarnel") << c.name;
    }
}

TEST_F(FlowTest, AnExcludedApplicationCostsNoKeyboardProbe) {
    fake.settings.setStringList(defaults::excluded, {kEditor.bundleIdentifier});
    tarnel.saveNow();
    EXPECT_EQ(fake.secureInput.probes(), 0);
    EXPECT_EQ(tray().toolTip_, kSkipped);
}

TEST_F(FlowTest, AStoreThatCannotOpenIsReportedAndRetriedAtTheNextSave) {
    // A file where the data folder's parent should be.
    const QString support = fake.paths.applicationSupport();
    QFile blocker(support);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    tarnel.saveNow();
    EXPECT_FALSE(tarnel.store);
    EXPECT_EQ(tray().toolTip_, kNoMemory);
    EXPECT_EQ(tarnel.live.lastChange, 0);

    ASSERT_TRUE(QFile::remove(support));
    fake.timers.advance(1500);
    tarnel.saveNow();
    ASSERT_TRUE(tarnel.store);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(tray().toolTip_, kSavedText);
}

TEST_F(FlowTest, AnAutomaticSuccessWithThePanelClosedShowsNothing) {
    tray().setToolTip(QStringLiteral("Tarnel"));
    tarnel.collect(false);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(tray().imageChanges_, 0);
    EXPECT_EQ(tray().toolTip_, "Tarnel");
    EXPECT_EQ(fake.timers.activeCount(), 0);
}

TEST_F(FlowTest, NoticeColoursTheStatusLineForThreeSecondsAndTheLastOneWins) {
    QLabel line;
    tarnel.views.hint = &line;
    tarnel.notify(QStringLiteral("Đã chép"));
    EXPECT_EQ(line.text(), "Đã chép");
    EXPECT_EQ(line.palette().color(QPalette::WindowText), hexColor(0x71E6E4));
    const TimerId first = tarnel.views.reset;
    EXPECT_TRUE(fake.timers.isActive(first));
    EXPECT_EQ(fake.timers.intervalOf(first), 3000);

    fake.timers.advance(2000);
    tarnel.notify(QStringLiteral("Đã ghim"));
    EXPECT_FALSE(fake.timers.isActive(first));
    EXPECT_EQ(line.text(), "Đã ghim");
    fake.timers.advance(2999);
    EXPECT_TRUE(fake.timers.isActive(tarnel.views.reset));
    fake.timers.advance(1);
    EXPECT_EQ(tarnel.views.reset, 0u);
    tarnel.views.hint = nullptr;
}

// With the panel open, the report goes to its status line and the list starts over on the
// all-kinds tab with the new item; the content belongs to the application the panel was
// opened from.
TEST_F(FlowTest, WithThePanelOpenTheListShowsTheNewItemAndTheLineTheReport) {
    tarnel.show();
    ASSERT_TRUE(tarnel.panelVisible());
    fake.workspace.setFrontmost(fake.workspace.self_);  // the panel has the focus now
    ASSERT_TRUE(tarnel.views.search && tarnel.views.hint);
    tarnel.views.search->setText(QStringLiteral("không khớp"));
    tarnel.tab(kImageItem);
    const int images = tray().imageChanges_;
    const QString tip = tray().toolTip_;

    tarnel.saveNow();
    const QList<ItemRow> rows = tarnel.store->find(QString(), kAllItems);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].source, kEditor.localizedName);
    EXPECT_EQ(tarnel.listed.filter, kAllItems);
    EXPECT_TRUE(tarnel.views.search->text().isEmpty());
    ASSERT_EQ(tarnel.listed.rows.size(), 1);
    EXPECT_EQ(tarnel.listed.rows[0].id, rows[0].id);
    EXPECT_EQ(tarnel.views.table->selectedRow(), 0);
    EXPECT_EQ(tarnel.views.hint->text(), kSavedText);
    EXPECT_EQ(tray().imageChanges_, images);  // the icon does not change
    EXPECT_EQ(tray().toolTip_, tip);
}

// The selection does not follow the item that was selected before: the new item is.
TEST_F(FlowTest, WithThePanelOpenTheNewItemIsSelectedNotTheOneBefore) {
    ASSERT_TRUE(tarnel.ready());
    ASSERT_TRUE(tarnel.store->save("trước", kTextItem, "trước", "text", "Linux"));
    tarnel.show();
    ASSERT_TRUE(tarnel.panelVisible());
    ASSERT_EQ(tarnel.views.table->selectedRow(), 0);
    fake.workspace.setFrontmost(fake.workspace.self_);

    tarnel.saveNow();
    ASSERT_EQ(tarnel.listed.rows.size(), 2);
    EXPECT_EQ(tarnel.listed.rows[0].title, "Chào buổi sáng");
    EXPECT_EQ(tarnel.views.table->selectedRow(), 0);
}

TEST_F(FlowTest, AnOutdatedLiveRowIsDroppedInsteadOfSaving) {
    tarnel.show();
    ASSERT_TRUE(tarnel.panelVisible());
    ItemRow live;
    live.kind = kImageItem;
    live.title = QStringLiteral("Ảnh trên clipboard");
    live.change = changeCount();
    tarnel.live.liveImage = live;
    copyText("nội dung mới");  // the clipboard moved on since the panel opened

    tarnel.saveNow();
    EXPECT_FALSE(tarnel.live.liveImage);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(tarnel.live.lastChange, 0);
    EXPECT_EQ(tarnel.views.hint->text(), "Clipboard đã thay đổi · mở lại để xem ảnh mới");
}

}  // namespace
