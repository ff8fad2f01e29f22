// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's list, rows, placement, opening and closing, and item actions, on the fakes.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QToolTip>
#include <QWindow>

#include "capture/classify.h"
#include "panel/actions.h"
#include "panel/list.h"
#include "panel/placement.h"
#include "panel_fixture.h"

namespace {

// The expected origins follow from a 640 by 500 panel. In a 1000 by 800 area the centred x is
// (1000 - 640) / 2 = 180 and y is (800 - 500) / 2 - 20 = 130. With pictures x drops to 100, which
// widens the gap on the right from 180 to 260 pixels.
TEST(Placement, CentresAndMakesRoomForThePreview) {
    struct Case {
        const char* name;
        QRect visible;
        bool images;
        QPoint origin;
    };
    // Heights are chosen so the panel's centre lies 20 pixels above the area's centre.
    const Case cases[] = {
        {"1000 wide with pictures moves left", QRect(0, 0, 1000, 800), true, QPoint(100, 130)},
        {"1000 wide without pictures stays centred", QRect(0, 0, 1000, 800), false,
         QPoint(180, 130)},
        {"1440 wide keeps the centre", QRect(0, 25, 1440, 875), true, QPoint(400, 192)},
        {"875 wide is always centred", QRect(0, 0, 875, 800), true, QPoint(118, 130)},
        {"876 wide moves left", QRect(0, 0, 876, 800), true, QPoint(12, 130)},
        {"second screen to the right", QRect(1920, 0, 1000, 800), true, QPoint(2020, 130)},
        {"odd height leaves the spare pixel above", QRect(0, 0, 1000, 901), false,
         QPoint(180, 180)},
        {"odd width rounds half away from zero", QRect(-1001, 0, 1001, 800), false,
         QPoint(-821, 130)},
    };
    for (const Case& c : cases) EXPECT_EQ(panelOrigin(c.visible, c.images), c.origin) << c.name;
}

// The second argument is the fallback index. (1200, 100) lies in frames 1 and 2, so the later one
// is taken; (1800, 700) lies only in frame 1; (-5, -5) lies in none, so the fallback 1 comes back.
TEST(Placement, LastScreenUnderThePointerWins) {
    const QList<QRect> frames{QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800),
                              QRect(1000, 0, 500, 500)};
    EXPECT_EQ(panelScreen(frames, 0, QPoint(1200, 100)), 2);
    EXPECT_EQ(panelScreen(frames, 0, QPoint(1800, 700)), 1);
    EXPECT_EQ(panelScreen(frames, 1, QPoint(-5, -5)), 1);
}

TEST(Rows, AgeText) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Ages are cut down to whole units, never rounded up: 119 seconds is still one minute and
    // 86399 seconds is still 23 hours. A time in the future, here -30, reads as just now.
    const Case cases[] = {{-30, "Vừa xong"},   {0, "Vừa xong"},       {59, "Vừa xong"},
                          {59.99, "Vừa xong"}, {60, "1 phút"},        {119, "1 phút"},
                          {3599, "59 phút"},   {3600, "1 giờ"},       {86399, "23 giờ"},
                          {86400, "1 ngày"},   {3 * 86400, "3 ngày"}, {3 * 86400 + 7, "3 ngày"}};
    // A double of this size still resolves far less than a millisecond, so the 59.99 case survives
    // the subtraction and really tests the edge below one minute.
    const double now = 1'800'000'000;
    for (const Case& c : cases)
        EXPECT_EQ(ageText(now, now - c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(Rows, EmptyStateFollowsTheShortcutsInPlace) {
    struct Case {
        qint64 filter;
        bool searching, listener, hotSelection, hotSave;
        const char* headline;
        const char* detail;
    };
    // The cases show the order of precedence. A filter or a search wins over everything, then the
    // listener, then the selection shortcut. The save shortcut only changes the second sentence of
    // the selection text; without the selection shortcut the general advice appears even though
    // hotSave is true.
    const Case cases[] = {
        {1, false, true, true, true, "Không có mục phù hợp", "Thử từ khóa khác hoặc chọn Tất cả"},
        {0, true, true, true, true, "Không có mục phù hợp", "Thử từ khóa khác hoặc chọn Tất cả"},
        {0, false, true, true, true, "Giữ lại nội dung cần dùng",
         "Nhấn Ctrl+C trong ứng dụng khác để lưu khi sao chép."},
        {0, false, false, true, true, "Giữ lại nội dung cần dùng",
         "Bôi đen rồi nhấn Super+Shift+C để chép và lưu. Super+Alt+C lưu clipboard hiện tại."},
        {0, false, false, true, false, "Giữ lại nội dung cần dùng",
         "Bôi đen rồi nhấn Super+Shift+C để chép và lưu. Nút Lưu lưu clipboard hiện tại."},
        {0, false, false, false, true, "Giữ lại nội dung cần dùng",
         "Chọn Lưu clipboard hoặc đặt phím tắt khác."},
    };
    for (const Case& c : cases) {
        // 132 and 28 are the selection and save keys that the fixture registers too; the texts
        // above show them as Super+Shift+C and Super+Alt+C.
        const EmptyState state =
            emptyState(c.filter, c.searching, c.listener, c.hotSelection, c.hotSave, 132, 28);
        EXPECT_EQ(state.headline, QString::fromUtf8(c.headline)) << c.detail;
        EXPECT_EQ(state.detail, QString::fromUtf8(c.detail));
    }
}

TEST_F(PanelTest, OpensWithTheNewestFirstAndTheFirstRowSelected) {
    // The three saves may fall within one second, so explicit ages are what fix the order of the
    // list.
    saveText(QStringLiteral("một"), 300);
    saveText(QStringLiteral("hai"), 200);
    saveText(QStringLiteral("ba"), 100);
    open();
    EXPECT_TRUE(tarnel->panelVisible());
    EXPECT_EQ(tarnel->views.panel->size(), QSize(640, 500));
    EXPECT_TRUE(tarnel->views.panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(titles(), (QStringList{"ba", "hai", "một"}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(tarnel->views.state->text(), QStringLiteral("3 mục"));
    EXPECT_TRUE(tarnel->views.empty->isHidden());
    // The target is the application the fixture put in front before the panel opened.
    EXPECT_EQ(tarnel->pasteTarget.target->bundleIdentifier, QStringLiteral("org.example.editor"));
    EXPECT_EQ(tarnel->views.copy->text(), QStringLiteral("Sao chép  ↵"));
    EXPECT_EQ(hint(), QStringLiteral("Tab Đổi nhóm    ↑↓ Chọn    Ctrl+V Dán sau khi sao chép"));
    EXPECT_EQ(tarnel->views.keys->text(), QStringLiteral("Phím tắt    Super+Shift+V"));
}

TEST_F(PanelTest, OpeningWhileThisApplicationIsInFrontRemembersNoTarget) {
    fake.workspace.setFrontmost(fake.workspace.currentApplication());
    open();
    EXPECT_FALSE(tarnel->pasteTarget.target);
    EXPECT_FALSE(tarnel->pasteTarget.focus);
}

TEST_F(PanelTest, EmptyListExplainsHowToSave) {
    open();
    EXPECT_FALSE(tarnel->views.empty->isHidden());
    EXPECT_EQ(tarnel->views.empty->text(), QStringLiteral("Giữ lại nội dung cần dùng"));
    EXPECT_EQ(tarnel->views.detail->text(),
              QStringLiteral("Bôi đen rồi nhấn Super+Shift+C để chép và lưu. Super+Alt+C lưu "
                             "clipboard hiện tại."));
    // The store is still empty, yet choosing a kind swaps the advice on saving for the no-match
    // text, since any filter other than 0 counts as narrowing the list.
    tarnel->tab(2);
    EXPECT_EQ(tarnel->views.empty->text(), QStringLiteral("Không có mục phù hợp"));
}

TEST_F(PanelTest, NoticeNamesTheFirstProblem) {
    // Two shortcuts fail together so that the order of notices shows: the opening shortcut is
    // reported before the save one.
    tarnel->registered.hotShow = false;
    tarnel->registered.hotSave = false;
    open();
    EXPECT_EQ(hint(), QStringLiteral("Trùng phím mở · chọn lại Phím tắt"));
    tarnel->close();
    // A file where the data folder should be: the store cannot open.
    tarnel->store.reset();
    const QString support = fake.paths.applicationSupport();
    ASSERT_TRUE(QDir().mkpath(support));
    QFile blocker(QDir(support).filePath(QStringLiteral("TarnelNative")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // By now all three shortcuts count as failed, so the storage message below must outrank each
    // of them.
    tarnel->registered.hotSelection = false;
    open();
    EXPECT_EQ(hint(), QStringLiteral("Không mở được bộ nhớ"));
}

TEST_F(PanelTest, ReloadKeepsTheSelectedItemWhereverItMoved) {
    saveText(QStringLiteral("a"), 300);
    saveText(QStringLiteral("b"), 200);
    saveText(QStringLiteral("c"), 100);
    open();
    tarnel->selectIndex(1);
    ASSERT_EQ(titles().at(1), QStringLiteral("b"));
    // With no age given this item is the newest, which pushes the selected one from row 1 to row
    // 2. A selection kept by row number would land on c instead.
    saveText(QStringLiteral("d"));
    tarnel->reload();
    EXPECT_EQ(titles(), (QStringList{"d", "c", "b", "a"}));
    EXPECT_EQ(selectedRow(), 2);
    // Gone: the first row is selected.
    ASSERT_TRUE(tarnel->store->change(kDeleteItemSql, tarnel->listed.rows[2].id));
    tarnel->reload();
    EXPECT_EQ(selectedRow(), 0);
}

TEST_F(PanelTest, PinAndUnpinMoveTheItem) {
    saveText(QStringLiteral("a"), 3000);
    saveText(QStringLiteral("b"), 2000);
    saveText(QStringLiteral("c"), 1000);
    open();
    // Pinning acts on the selected row, and the selection then follows the item to its new place
    // at the top.
    tarnel->selectIndex(2);  // a, the oldest
    tarnel->star();
    EXPECT_EQ(titles(), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(tarnel->listed.rows[0].pin, 1);
    EXPECT_EQ(tarnel->views.pin->text(), QStringLiteral("Bỏ ghim"));
    EXPECT_EQ(hint(), QStringLiteral("Đã ghim · giữ đến khi bỏ ghim"));

    // The list is now a, c, b, so index 2 is b. Once pinned it goes above a: among pinned items
    // the latest pin comes first.
    tarnel->selectIndex(2);  // b
    tarnel->star();
    EXPECT_EQ(titles(), (QStringList{"b", "a", "c"}));
    // No row is selected again here; this call reaches b only because the selection moved with it.
    // Its fresh time then puts it before c, although b was saved earlier.
    tarnel->star();  // unpinned: first of the unpinned items, with a fresh time
    EXPECT_EQ(titles(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(tarnel->listed.rows[1].pin, 0);
    EXPECT_EQ(hint(), QStringLiteral("Đã bỏ ghim"));
}

TEST_F(PanelTest, DeletingAPinnedItemIsRefused) {
    saveText(QStringLiteral("a"), 200);
    saveText(QStringLiteral("b"), 100);
    open();
    // Opening selected row 0, so this pins b, the newer item.
    tarnel->star();
    ASSERT_EQ(tarnel->listed.rows[0].pin, 1);
    tarnel->deleteItem();
    EXPECT_EQ(hint(), QStringLiteral("Bỏ ghim trước khi xóa"));
    // The store is asked directly, since an unchanged list on screen would not prove that the row
    // was kept.
    EXPECT_EQ(tarnel->store->find(QString(), kAllItems).size(), 2);
    tarnel->selectIndex(1);
    tarnel->deleteItem();
    EXPECT_EQ(titles(), (QStringList{"b"}));
    EXPECT_EQ(selectedRow(), 0);
}

// The item just saved is selected, not a pinned item listed above it.
TEST_F(PanelTest, SavingFromThePanelSelectsTheSavedItem) {
    saveText(QStringLiteral("đã ghim"), 300);
    // The update has no condition, so it must run while the first item is the only one stored;
    // later it would pin the second as well.
    ASSERT_TRUE(tarnel->store->exec("UPDATE clip SET pinned=1"));
    saveText(QStringLiteral("cũ"), 200);
    open();
    ASSERT_EQ(selectedRow(), 0);
    const auto copyText = [this](const char* text) {
        fake.pasteboards.fakeGeneral().setItem(
            {{QString::fromLatin1(NSPasteboardTypeString), QByteArray(text)}});
    };
    copyText("vừa lưu");
    // Row 0 is selected before the save, so ending on row 1 shows that the selection moved to the
    // saved item instead of staying with the pinned one.
    tarnel->saveNow();
    EXPECT_EQ(titles(), (QStringList{"đã ghim", "vừa lưu", "cũ"}));
    EXPECT_EQ(selectedRow(), 1);
    ASSERT_TRUE(tarnel->selected());
    EXPECT_EQ(tarnel->selected()->title, QStringLiteral("vừa lưu"));
    // The same content as the pinned item: that item is the one saved.
    copyText("đã ghim");
    tarnel->saveNow();
    EXPECT_EQ(selectedRow(), 0);
}

// Switching accessibility on says so at once, and the header drops its button.
TEST_F(PanelTest, SwitchingAccessibilityOnIsToldAndTheHeaderFollows) {
    // Trust is withdrawn before opening, because the header's button is expected to be there as
    // soon as the panel shows.
    fake.accessibility.setTrusted(false);
    open();
    ASSERT_FALSE(tarnel->views.permissionButton->isHidden());
    ASSERT_EQ(tarnel->views.permissionButton->text(), QStringLiteral("Trợ năng"));
    tarnel->views.permissionButton->click();
    EXPECT_TRUE(tarnel->views.permissionButton->isHidden());
    EXPECT_EQ(
        hint(),
        QStringLiteral("Đã bật Trợ năng cho phiên này · ứng dụng mở từ trước có thể cần mở lại"));

    // Where it cannot be switched on, the user is told to do it.
    tarnel->close();
    // The earlier click left accessibility switched on, so it is withdrawn again; with granting
    // refused too, the next click cannot succeed and the button has to stay.
    fake.accessibility.setTrusted(false);
    fake.accessibility.setGrantable(false);
    open();
    tarnel->views.permissionButton->click();
    EXPECT_FALSE(tarnel->views.permissionButton->isHidden());
    EXPECT_EQ(hint(), QStringLiteral("Chưa bật được Trợ năng · hãy bật trong cài đặt Trợ năng"));
}

// Tooltips are drawn in the panel's colours, not the desktop's light yellow.
TEST_F(PanelTest, TooltipsTakeThePanelsColours) {
    open();
    // QToolTip keeps one palette for the whole process, so opening the panel is enough and no
    // tooltip has to be shown to read it.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase),
              panelPalette().color(QPalette::ToolTipBase));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), hexColor(0xF5F5FE));
    EXPECT_LT(QToolTip::palette().color(QPalette::ToolTipBase).lightness(), 80);
}

TEST_F(PanelTest, NoticeHoldsThreeSecondsAgainstSelectionChanges) {
    saveText(QStringLiteral("a"), 200);
    saveText(QStringLiteral("b"), 100);
    open();
    tarnel->notify(QStringLiteral("Thông báo"));
    tarnel->selectIndex(1);
    // The clock stops one millisecond short of the three seconds, so the selection change that
    // follows still falls within the hold and must not replace the notice.
    fake.timers.advance(2999);
    tarnel->selectIndex(0);
    EXPECT_EQ(hint(), QStringLiteral("Thông báo"));
    fake.timers.advance(1);
    // When the hold ends the text stays and only its colour becomes muted. The usual key hints
    // return with the next selection change.
    EXPECT_EQ(hint(), QStringLiteral("Thông báo"));
    EXPECT_EQ(tarnel->views.hint->palette().color(QPalette::WindowText), mutedColor());
    tarnel->selectIndex(1);
    EXPECT_EQ(hint(), QStringLiteral("Tab Đổi nhóm    ↑↓ Chọn    Ctrl+V Dán sau khi sao chép"));
}

TEST_F(PanelTest, ViewsAreReleasedEightSecondsAfterHiding) {
    open();
    // QPointer turns null when its widget is destroyed, so it tells real destruction from a panel
    // that is merely hidden.
    QPointer<Shelf> first = tarnel->views.panel;
    tarnel->close();
    EXPECT_FALSE(tarnel->panelVisible());
    // Reopening after five seconds must cancel the pending release, or it would fire three seconds
    // into the new showing. The next hiding counts eight full seconds afresh, so the views live at
    // 7999 ms and are gone at 8000.
    fake.timers.advance(5000);
    open();  // reopened in time: the same views
    EXPECT_EQ(tarnel->views.panel, first);
    tarnel->close();
    fake.timers.advance(7999);
    EXPECT_TRUE(first);
    fake.timers.advance(1);
    EXPECT_FALSE(first);
    EXPECT_FALSE(tarnel->views.panel);
    EXPECT_FALSE(tarnel->views.search);
    EXPECT_TRUE(tarnel->views.tabs.isEmpty());
    open();
    EXPECT_TRUE(tarnel->panelVisible());
}

// The first opening after the views were released lists the rows before the new window is
// shown and laid out; the selected first row is shown whole all the same.
TEST_F(PanelTest, TheFirstRowIsWholeWhenTheViewsWereReleased) {
    // Ages fall from 700 to 100 seconds, so the item numbered 6 is the newest and takes row 0.
    for (int i = 0; i < 7; ++i) saveText(QStringLiteral("mục %1").arg(i), 700 - i * 100);
    struct Case {
        const char* name;
        bool live;
    };
    for (const Case& c : {Case{"seven rows", false}, Case{"the live row first", true}}) {
        SCOPED_TRACE(c.name);
        // The second pass adds an unsaved picture, which becomes row 0 above the seven stored
        // items.
        if (c.live)
            fake.pasteboards.fakeGeneral().setItem(
                {{QString::fromLatin1(NSPasteboardTypePNG), "png"}});
        // This first opening only exists to be closed and released, so that the opening after it
        // has to build the views again with rows already stored.
        open();
        tarnel->close();
        fake.timers.advance(8000);
        ASSERT_FALSE(tarnel->views.panel);
        open();
        ASSERT_EQ(selectedRow(), 0);
        EXPECT_EQ(titles().first(),
                  c.live ? QStringLiteral("Ảnh trên clipboard") : QStringLiteral("mục 6"));
        QWidget* view = tarnel->views.table->viewport();
        // With room for at least five rows, a cut first row can only come from a wrong scroll
        // position and not from a view that is too small.
        ASSERT_GE(view->height(), 5 * kRowHeight);
        // The row rectangle is compared in screen coordinates, so the viewport is mapped to them
        // first. The containment check needs the whole row inside, not just a part of it.
        const QRect shown(view->mapToGlobal(QPoint(0, 0)), view->size());
        EXPECT_TRUE(shown.contains(tarnel->views.table->rowRect(0)))
            << "row " << tarnel->views.table->rowRect(0).y() << " in view " << shown.y();
        tarnel->close();
    }
}

// The window manager's close request hides the panel unless a dialog is attached; the close
// every window receives as the application quits is never refused, or the quit would stop.
TEST_F(PanelTest, CloseRequestsHideThePanelAndNeverHoldUpAQuit) {
    open();
    QWidget dialog;
    // Any widget held as the sheet counts as an attached dialog; it does not have to be shown.
    tarnel->views.sheet = &dialog;
    EXPECT_FALSE(tarnel->views.panel->closeRequested());
    EXPECT_TRUE(tarnel->panelVisible());
    ASSERT_TRUE(tarnel->views.panel->windowHandle());
    // Closing the native window takes the path of a quitting application. It has to be accepted
    // even though the sheet is still set, the very state in which the request above was refused.
    EXPECT_TRUE(tarnel->views.panel->windowHandle()->close());
    EXPECT_FALSE(tarnel->panelVisible());

    tarnel->views.sheet = nullptr;
    open();
    EXPECT_TRUE(tarnel->views.panel->closeRequested());
    EXPECT_FALSE(tarnel->panelVisible());
    // Hiding also empties the listed rows, so they are read again at the next opening.
    EXPECT_TRUE(tarnel->listed.rows.isEmpty());
    open();
    EXPECT_TRUE(tarnel->views.panel->windowHandle()->close());
    EXPECT_FALSE(tarnel->panelVisible());
}

TEST_F(PanelTest, ReturnCopiesTheTextAndCloses) {
    saveText(QStringLiteral("Lịch họp"), 100);
    saveText(QStringLiteral("khác"));
    open();
    tarnel->selectIndex(1);
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_EQ(clipboardText(), QStringLiteral("Lịch họp"));
    EXPECT_FALSE(tarnel->panelVisible());
    // The change count of the panel's own write is remembered, so that this content is not taken
    // for something new on the clipboard later.
    EXPECT_EQ(tarnel->live.lastChange, fake.pasteboards.fakeGeneral().changeCount());
    EXPECT_TRUE(tarnel->listed.rows.isEmpty());
}

// No field of the application in front can be seen: Return pastes with Ctrl+V once the panel
// has closed, and tells the user to paste when the keys cannot be sent.
TEST_F(PanelTest, PasteSettingWithoutAFieldPastesWithKeysOrTellsTheUser) {
    // The panel is closed when this message is due, so it is looked for in the status item's
    // tooltip and not in the panel's hint line.
    const QString hint = QStringLiteral("Đã sao chép · nhấn Ctrl+V trong ô cần dán");
    fake.settings.setBoolean(defaults::paste, true);
    saveText(QStringLiteral("mã đơn 42"));
    open();
    // Passing false copies without pasting even though the paste setting is on. The clock then
    // runs for a second so that a delayed paste or message would have time to appear.
    tarnel->use(false);  // Ctrl+C: copy only, never a message
    fake.timers.advance(1000);
    EXPECT_EQ(clipboardText(), QStringLiteral("mã đơn 42"));
    EXPECT_NE(fake.statusItem.toolTip_, hint);
    EXPECT_TRUE(fake.syntheticKeys.posted().empty());

    open();
    // Unlike the call above, choosing follows the paste setting. The keys are due only after the
    // panel has closed, so the outcome is read once the clock has advanced.
    tarnel->choose();
    EXPECT_FALSE(tarnel->panelVisible());
    fake.timers.advance(200);  // the keys cannot reach the editor
    EXPECT_EQ(fake.statusItem.toolTip_, hint);
    EXPECT_TRUE(fake.syntheticKeys.posted().empty());

    // The old message is cleared, or the last check would find it still there and fail even after
    // a successful paste.
    fake.statusItem.toolTip_.clear();
    // 77 is the process the fixture put in front. The paste goes out only once the key sender sees
    // that same process in front.
    fake.syntheticKeys.setFrontmostPid(77);
    open();
    tarnel->choose();
    fake.timers.advance(200);
    ASSERT_EQ(fake.syntheticKeys.posted().size(), 1u);
    EXPECT_EQ(fake.syntheticKeys.posted()[0], std::make_pair(Keystroke::Paste, qint64(77)));
    EXPECT_NE(fake.statusItem.toolTip_, hint);
}

TEST_F(PanelTest, PictureIsWrittenBackUnchanged) {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ASSERT_TRUE(tarnel->store->save(png, kImageItem, QStringLiteral("Ảnh PNG"),
                                    QString::fromLatin1(NSPasteboardTypePNG),
                                    QStringLiteral("Viewer")));
    open();
    tarnel->choose();
    const auto& content = fake.pasteboards.fakeGeneral().content();
    ASSERT_EQ(content.size(), 1);
    // The comparison covers the whole item, so encoding the picture again or offering a second
    // type beside the PNG would fail.
    EXPECT_EQ(content[0], (PasteboardItem{{QString::fromLatin1(NSPasteboardTypePNG), png}}));
}

TEST_F(PanelTest, FileListWithAWebAddressCannotBeCopied) {
    const QList<QUrl> sound{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                            QUrl::fromLocalFile(QStringLiteral("/tmp/b c.txt"))};
    EXPECT_EQ(fileListURLs(fileListData(sound)), sound);
    // A single address that is not a local file makes the whole list unusable; the sound entry
    // beside it is not returned on its own.
    const QByteArray mixed = fileListData({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                                           QUrl(QStringLiteral("https://example.com/x"))});
    EXPECT_FALSE(fileListURLs(mixed));
    EXPECT_FALSE(fileListURLs(QByteArray("not a list")));

    // The store accepts the mixed list as plain bytes, so the refusal has to come when the item is
    // chosen.
    ASSERT_TRUE(tarnel->store->save(mixed, kFilesItem, QStringLiteral("a.txt, x"),
                                    QString::fromLatin1(NSPasteboardTypeFileURL),
                                    QStringLiteral("Files")));
    // The clipboard is filled beforehand to show that a refused copy leaves its content as it was.
    fake.pasteboards.fakeGeneral().setItem({{QString::fromLatin1(NSPasteboardTypeString), "giữ"}});
    open();
    tarnel->choose();
    EXPECT_TRUE(tarnel->panelVisible());
    EXPECT_EQ(hint(), QStringLiteral("Không thể sao chép mục này"));
    EXPECT_EQ(clipboardText(), QStringLiteral("giữ"));
}

TEST_F(PanelTest, LiveRowListsTheUnsavedPicture) {
    saveText(QStringLiteral("chữ"));
    // These three bytes are no real PNG; the row is listed from the offered type without the
    // picture having to decode.
    fake.pasteboards.fakeGeneral().setItem({{QString::fromLatin1(NSPasteboardTypePNG), "png"}});
    open();
    ASSERT_EQ(titles(), (QStringList{"Ảnh trên clipboard", "chữ"}));
    // The live row has no stored item behind it, so there is nothing to pin or delete, while
    // copying still works.
    EXPECT_FALSE(tarnel->views.pin->isEnabled());
    EXPECT_FALSE(tarnel->views.remove->isEnabled());
    EXPECT_TRUE(tarnel->views.copy->isEnabled());
    // The live row obeys the filter like a stored one: it is absent under 1 and stands alone under
    // 3, where it also counts in the total.
    tarnel->tab(1);
    EXPECT_EQ(titles(), (QStringList{"chữ"}));
    tarnel->tab(3);
    EXPECT_EQ(titles(), (QStringList{"Ảnh trên clipboard"}));
    EXPECT_EQ(tarnel->views.state->text(), QStringLiteral("1 mục"));

    // The clipboard changed under the row: it goes, the panel stays.
    fake.pasteboards.fakeGeneral().setItem({{QString::fromLatin1(NSPasteboardTypePNG), "new"}});
    // The clipboard again holds a picture, but not the one the row was listed for, so choosing
    // copies nothing. The new picture is not put in its place either, and the list ends up empty.
    tarnel->choose();
    EXPECT_TRUE(tarnel->panelVisible());
    EXPECT_TRUE(tarnel->listed.rows.isEmpty());
    EXPECT_EQ(hint(), QStringLiteral("Clipboard đã thay đổi"));
}

TEST_F(PanelTest, NoLiveRowBesideAFileList) {
    // A file manager may offer a picture of the files beside their list: the list is the copy.
    // A list of web addresses beside a picture is no file list: the picture is what a save
    // keeps, so its row is listed.
    const struct {
        const char* name;
        QString listType;
        QByteArray list;
        bool live;
    } cases[] = {
        {"the file-list type", QString::fromLatin1(NSPasteboardTypeFileURL), "file:///tmp/a.png",
         false},
        {"a bare list naming a file", QStringLiteral("text/uri-list"), "file:///tmp/a.png\r\n",
         false},
        {"a bare list of web addresses", QStringLiteral("text/uri-list"),
         "https://example.com/a.png\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Picture and list are offered together in one item, so the outcome depends on the list
        // alone. A file address in it suppresses the row under either type name, while web
        // addresses leave it listed.
        fake.pasteboards.fakeGeneral().setItem(
            {{QString::fromLatin1(NSPasteboardTypePNG), "png"}, {c.listType, c.list}});
        open();
        EXPECT_EQ(titles(), c.live ? QStringList{"Ảnh trên clipboard"} : QStringList{});
        // Each case needs a fresh opening, since that is when the clipboard is looked at for a
        // live row.
        tarnel->close();
    }
}

TEST_F(PanelTest, NoLiveRowForWhatThisApplicationLastWrote) {
    fake.pasteboards.fakeGeneral().setItem({{QString::fromLatin1(NSPasteboardTypePNG), "png"}});
    // Setting the item raises the change count, so it is read afterwards. The match makes the
    // picture look like this application's own write, and the row is left out.
    tarnel->live.lastChange = fake.pasteboards.fakeGeneral().changeCount();
    open();
    EXPECT_TRUE(tarnel->listed.rows.isEmpty());
}

}  // namespace
