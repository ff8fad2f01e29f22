// SPDX-License-Identifier: GPL-3.0-or-later
// The side preview, the pointer's preview, the gallery and the live row, on the fakes with a
// wide virtual screen. Decoding runs on the viewer's real worker; the tests wait for it to
// be idle and then run what it handed back to the main thread.
#include <QBuffer>
#include <QThreadPool>

#include "../panel/panel_fixture.h"
#include "panel/controls.h"
#include "store/image.h"
#include "store/vips_fixtures.h"
#include "viewer/photo_pane.h"

namespace {

QByteArray pngOf(int width, int height, QColor colour = Qt::darkCyan) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

class ViewerTest : public PanelTest {
  protected:
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        PanelTest::TearDown();
    }

    // Saves a picture item titled `title`, `age` seconds old.
    void savePicture(const QString& title, int width, int height, int age = 0) {
        ASSERT_TRUE(tarnel->store->save(pngOf(width, height, QColor::fromHsv(age % 360, 200, 200)),
                                        kImageItem, title, QString::fromLatin1(NSPasteboardTypePNG),
                                        QStringLiteral("GIMP")));
        ageNewest(age);
    }

    PhotoPane* pane() const { return tarnel->viewer.preview; }

    // Lets the decode pause pass, waits for the worker and applies what it handed back.
    void decode() {
        fake.timers.advance(kDecodePauseMs);
        if (tarnel->viewer.decodes) tarnel->viewer.decodes->waitIdle();
        fake.timers.runPending();
    }

    void copyPicture(const QByteArray& bytes,
                     const QString& type = QString::fromLatin1(NSPasteboardTypePNG)) {
        fake.pasteboards.fakeGeneral().setItem({{type, bytes}});
    }

    qint64 indexOf(const QString& title) const { return titles().indexOf(title); }
};

// A real JPEG whose frame header is rewritten to claim width × height.
QByteArray jpegClaiming(quint16 width, quint16 height) {
    QByteArray jpeg = encodedImage(64, 48, Encoding::Jpeg);
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0) return {};
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

TEST_F(ViewerTest, SidePreviewOpensBesideTheListAndClosesForText) {
    saveText(QStringLiteral("chữ"), 30);
    savePicture(QStringLiteral("Ảnh 1"), 1200, 800);
    open();
    // Centred on the 1920-wide screen: 640 - 22 of room on the right, at most 384 taken.
    ASSERT_TRUE(pane());
    EXPECT_FALSE(pane()->large);
    EXPECT_EQ(pane()->geometry(), QRect(650, 0, 384, 500));
    EXPECT_EQ(tarnel->views.panel->geometry(), QRect(640, 270, 640 + 394, 500));
    EXPECT_EQ(tarnel->views.canvas->pos(), QPoint(0, 0));
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh 1"));
    EXPECT_EQ(pane()->statusLabel(), QStringLiteral("Đang tải…"));
    EXPECT_FALSE(pane()->photo.isNull()) << "the stored icon shows at once";
    // The stored icon is read by Qt's reader; it is the picture the checked decoder gives.
    const std::optional<QByteArray> icon =
        tarnel->store->load(tarnel->store->number("SELECT max(id) FROM clip"), true);
    ASSERT_TRUE(icon);
    EXPECT_EQ(pane()->photo, makeThumbnail(*icon, kRowIconPixels));
    EXPECT_EQ(pane()->positionLabel(), QStringLiteral("1 / 1"));

    decode();
    EXPECT_EQ(pane()->pixels, QSizeF(1200, 800));
    EXPECT_EQ(pane()->photo.size(), QSize(900, 600)) << "decoded only as large as shown";
    EXPECT_FALSE(pane()->failed);

    const QPoint listOrigin = tarnel->views.panel->pos();
    press(Qt::Key_Down);
    EXPECT_FALSE(pane());
    EXPECT_EQ(tarnel->views.panel->geometry(), QRect(listOrigin, QSize(640, 500)));
}

TEST_F(ViewerTest, PreviewGoesLeftWhenTheRightIsShort) {
    savePicture(QStringLiteral("Ảnh 1"), 100, 80);
    open();
    tarnel->resetViewer();  // the list alone, then moved 145 from the screen's right edge
    tarnel->views.panel->move(1920 - 640 - 22 - 145, 300);
    tarnel->viewer.previewActive = true;
    tarnel->showPhoto(tarnel->selected());
    ASSERT_TRUE(pane());
    EXPECT_EQ(pane()->geometry(), QRect(0, 0, 384, 500)) << "left, as wide as it may be";
    EXPECT_EQ(tarnel->views.canvas->pos(), QPoint(394, 0));
    EXPECT_EQ(tarnel->views.panel->geometry(), QRect(1113 - 394, 300, 640 + 394, 500));
    EXPECT_EQ(tarnel->listFrame(), QRect(1113, 300, 640, 500));

    tarnel->showPhoto(std::nullopt);
    EXPECT_FALSE(pane());
    EXPECT_EQ(tarnel->views.panel->geometry(), QRect(1113, 300, 640, 500));
    EXPECT_EQ(tarnel->views.canvas->pos(), QPoint(0, 0));
}

TEST_F(ViewerTest, HoverShowsARowOnlyAfterThePause) {
    saveText(QStringLiteral("chữ"), 60);
    savePicture(QStringLiteral("Ảnh cũ"), 300, 200, 30);
    savePicture(QStringLiteral("Ảnh mới"), 200, 300);
    open();
    ASSERT_TRUE(pane());
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh mới"));

    tarnel->hoverRow(indexOf(QStringLiteral("Ảnh cũ")));
    fake.timers.advance(kHoverPauseMs - 1);
    EXPECT_FALSE(tarnel->viewer.hovered);
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh mới"));
    fake.timers.advance(1);
    ASSERT_TRUE(tarnel->viewer.hovered);
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh cũ"));
    EXPECT_TRUE(pane()->hover);
    EXPECT_EQ(pane()->positionLabel(), QStringLiteral("2 / 2"));

    // Over a text row: the pending hover is dropped and the selected picture comes back.
    tarnel->hoverRow(indexOf(QStringLiteral("Ảnh mới")));
    tarnel->hoverRow(indexOf(QStringLiteral("chữ")));
    fake.timers.advance(1000);
    EXPECT_FALSE(tarnel->viewer.hovered);
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh mới"));
    EXPECT_FALSE(pane()->hover);
}

TEST_F(ViewerTest, StaleDecodeResultsAreDropped) {
    savePicture(QStringLiteral("Ảnh A"), 640, 480, 30);
    savePicture(QStringLiteral("Ảnh B"), 320, 200);
    open();
    ASSERT_EQ(pane()->item.title, QStringLiteral("Ảnh B"));
    // B's decode finishes, but A is selected before its result is applied.
    fake.timers.advance(kDecodePauseMs);
    tarnel->viewer.decodes->waitIdle();
    press(Qt::Key_Down);
    fake.timers.runPending();
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh A"));
    EXPECT_EQ(pane()->pixels, QSizeF(0, 0)) << "B's result was not taken for A's";

    // A picture replaced within the pause is never decoded: A is left before its pause ends.
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    decode();
    EXPECT_EQ(pane()->pixels, QSizeF(640, 480));
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh A"));
}

TEST_F(ViewerTest, BadPicturesEndWithTheFailureCaption) {
    QByteArray truncated = pngOf(400, 300, Qt::red);
    truncated.chop(truncated.size() / 2);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"bytes that are no picture", QByteArray(4096, 'x')},
        {"a truncated PNG", truncated},
        {"a PNG header claiming 50000 × 50000", declaredPng(50000, 50000)},
        {"a JPEG header claiming 50000 × 50000", jpegClaiming(50000, 50000)},
        {"more than 16 MiB", QByteArray(kMaxImageBytes + 1, 'x')},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        copyPicture(c.bytes);
        open();
        ASSERT_TRUE(pane()) << c.name;
        EXPECT_TRUE(pane()->item.change) << c.name;
        decode();
        EXPECT_TRUE(pane()->failed) << c.name;
        EXPECT_EQ(pane()->statusLabel(), QStringLiteral("Không tải được ảnh")) << c.name;
        tarnel->close();
    }
}

TEST_F(ViewerTest, LiveRowWhoseClipboardChangedFailsButKeepsItsIcon) {
    copyPicture(pngOf(500, 400));
    open();
    fake.timers.runPending();
    QThreadPool::globalInstance()->waitForDone();
    fake.timers.runPending();
    ASSERT_FALSE(tarnel->live.liveThumb.isNull()) << "the live row's icon was made";
    EXPECT_EQ(tarnel->live.liveThumb.size(), QSize(80, 64));

    tarnel->resetViewer();
    tarnel->viewer.previewActive = true;
    tarnel->showPhoto(tarnel->selected());
    ASSERT_TRUE(pane());
    EXPECT_EQ(pane()->sourceLabel(), QStringLiteral("Clipboard hiện tại"));
    copyPicture(pngOf(10, 10));
    decode();
    EXPECT_TRUE(pane()->failed);
    EXPECT_FALSE(pane()->photo.isNull());
}

TEST_F(ViewerTest, LiveRowIconIsDroppedWhenTheClipboardChangesMeanwhile) {
    copyPicture(pngOf(500, 400));
    open();
    fake.timers.runPending();  // the clipboard is read; the icon is being made
    copyPicture(pngOf(20, 20));
    QThreadPool::globalInstance()->waitForDone();
    fake.timers.runPending();
    EXPECT_TRUE(tarnel->live.liveThumb.isNull());

    // Over 16 MiB: listed, but no icon is made.
    tarnel->close();
    copyPicture(QByteArray(kMaxImageBytes + 1, 'x'));
    open();
    fake.timers.runPending();
    QThreadPool::globalInstance()->waitForDone();
    fake.timers.runPending();
    EXPECT_EQ(titles().value(0), QStringLiteral("Ảnh trên clipboard"));
    EXPECT_TRUE(tarnel->live.liveThumb.isNull());
}

TEST_F(ViewerTest, LiveRowRules) {
    saveText(QStringLiteral("chữ"), 30);
    const QByteArray picture = pngOf(40, 30);
    copyPicture(picture);
    open();
    ASSERT_EQ(titles().value(0), QStringLiteral("Ảnh trên clipboard"));
    ASSERT_EQ(selectedRow(), 0);

    // Pin and delete leave it alone.
    press(Qt::Key_P, Qt::ControlModifier);
    press(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(titles(), (QStringList{"Ảnh trên clipboard", "chữ"}));

    // The search keeps it for a part of its title only.
    tarnel->tab(3);
    tarnel->views.search->setText(QStringLiteral("tren"));
    tarnel->searchChanged();
    EXPECT_EQ(titles(), QStringList{"Ảnh trên clipboard"});
    tarnel->views.search->setText(QStringLiteral("png"));
    tarnel->searchChanged();
    EXPECT_TRUE(titles().isEmpty());
    tarnel->views.search->setText(QString());
    tarnel->searchChanged();

    // Chosen with the clipboard unchanged: nothing is written, the panel closes.
    const int writes = fake.pasteboards.fakeGeneral().writeCount();
    tarnel->choose();
    EXPECT_FALSE(tarnel->panelVisible());
    EXPECT_EQ(fake.pasteboards.fakeGeneral().writeCount(), writes);
    EXPECT_EQ(fake.pasteboards.fakeGeneral().content().value(0).value(0).second, picture);
    EXPECT_EQ(tarnel->live.lastChange, fake.pasteboards.fakeGeneral().changeCount());

    // Saved after the clipboard changed: the row goes, nothing is stored.
    copyPicture(pngOf(50, 50));
    open();
    ASSERT_EQ(titles().value(0), QStringLiteral("Ảnh trên clipboard"));
    copyPicture(pngOf(60, 60));
    tarnel->saveNow();
    EXPECT_EQ(titles(), QStringList{"chữ"});
    EXPECT_EQ(hint(), QStringLiteral("Clipboard đã thay đổi · mở lại để xem ảnh mới"));

    // Chosen after the clipboard changed: the row goes, the panel stays.
    tarnel->close();
    open();
    ASSERT_EQ(titles().value(0), QStringLiteral("Ảnh trên clipboard"));
    copyPicture(pngOf(70, 70));
    tarnel->choose();
    EXPECT_TRUE(tarnel->panelVisible());
    EXPECT_EQ(titles(), QStringList{"chữ"});
    EXPECT_EQ(hint(), QStringLiteral("Clipboard đã thay đổi"));
}

TEST_F(ViewerTest, GalleryOpensBrowsesAndCloses) {
    saveText(QStringLiteral("chữ"), 100);
    for (int i = 0; i < 3; ++i) savePicture(QStringLiteral("Ảnh %1").arg(i + 1), 300, 200, 50 - i);
    open();
    ASSERT_EQ(titles().value(0), QStringLiteral("Ảnh 3"));
    const QRect list = tarnel->listFrame();

    press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ASSERT_TRUE(tarnel->viewer.gallery);
    ASSERT_TRUE(pane() && pane()->large);
    EXPECT_EQ(tarnel->views.panel->geometry(), QRect(370, 115, 1180, 850));
    EXPECT_TRUE(tarnel->views.canvas->isHidden());
    EXPECT_EQ(pane()->positionLabel(), QStringLiteral("1 / 3"));
    EXPECT_TRUE(pane()->strip[0]->framed());
    EXPECT_TRUE(pane()->strip[3]->isHidden());
    decode();
    EXPECT_EQ(pane()->pixels, QSizeF(300, 200));

    // Arrows step through the pictures and wrap; keys always stay with the gallery.
    press(Qt::Key_Right);
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh 2"));
    press(Qt::Key_Down, Qt::NoModifier, {}, true);
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh 1"));
    press(Qt::Key_Right);
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh 3"));
    press(Qt::Key_Left);
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh 1"));
    EXPECT_TRUE(pane()->strip[2]->framed());
    EXPECT_TRUE(press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    EXPECT_TRUE(tarnel->views.search->text().isEmpty());
    press(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(pane()->zoom, 1.5);
    press(Qt::Key_0);
    EXPECT_DOUBLE_EQ(pane()->zoom, 1);

    // A held Space closes it once and does not reopen it.
    press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_FALSE(tarnel->viewer.gallery);
    press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    EXPECT_FALSE(tarnel->viewer.gallery);
    EXPECT_EQ(tarnel->listFrame(), list);
    EXPECT_EQ(titles().value(selectedRow()), QStringLiteral("Ảnh 1"));

    // Ctrl+Y opens it again and Esc closes it, back to the list with its side preview.
    press(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(tarnel->viewer.gallery);
    press(Qt::Key_Escape);
    EXPECT_FALSE(tarnel->viewer.gallery);
    EXPECT_TRUE(tarnel->panelVisible());
    ASSERT_TRUE(pane());
    EXPECT_FALSE(pane()->large);
}

TEST_F(ViewerTest, GalleryOfOnePictureAndCopy) {
    savePicture(QStringLiteral("Ảnh"), 30, 20);
    open();
    tarnel->enterGallery();
    ASSERT_TRUE(tarnel->viewer.gallery);
    EXPECT_FALSE(pane()->previous->isEnabled());
    EXPECT_FALSE(pane()->next->isEnabled());
    press(Qt::Key_Right);
    EXPECT_EQ(pane()->item.title, QStringLiteral("Ảnh"));
    press(Qt::Key_Return);
    EXPECT_FALSE(tarnel->panelVisible());
    EXPECT_EQ(fake.pasteboards.fakeGeneral().content().value(0).value(0).first,
              QString::fromLatin1(NSPasteboardTypePNG));
}

TEST_F(ViewerTest, DoubleClickCopiesATextRowAndOpensAPicture) {
    saveText(QStringLiteral("chép tôi"), 30);
    savePicture(QStringLiteral("Ảnh"), 30, 20);
    open();
    tarnel->doubleClick();
    EXPECT_TRUE(tarnel->viewer.gallery);
    tarnel->exitGallery();
    press(Qt::Key_Down);
    tarnel->doubleClick();
    EXPECT_FALSE(tarnel->panelVisible());
    EXPECT_EQ(clipboardText(), QStringLiteral("chép tôi"));
}

TEST_F(ViewerTest, GalleryClosesWhenItsPictureLeavesTheHistory) {
    savePicture(QStringLiteral("Ảnh"), 30, 20);
    open();
    tarnel->enterGallery();
    ASSERT_TRUE(tarnel->viewer.gallery);
    ASSERT_TRUE(tarnel->store->exec("DELETE FROM clip"));
    tarnel->reload();
    EXPECT_FALSE(tarnel->viewer.gallery);
    EXPECT_EQ(hint(), QStringLiteral("Ảnh vừa rời lịch sử"));
    EXPECT_EQ(tarnel->views.panel->size(), QSize(640, 500));
}

}  // namespace
