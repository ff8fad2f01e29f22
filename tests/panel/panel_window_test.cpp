// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's window and its field: the safe paste roads and the Vietnamese context menu, keys
// kept from pop-up menus, opening again while shown, the header's button widths, the window
// shape without a compositor, ages kept current, the tray tooltip after a flash, Ctrl commands
// by physical key, the input method from the list, and what assistive tools see.
#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include "app/key_filter.h"
#include "panel/controls.h"
#include "panel/header.h"
#include "panel/search_field.h"
#include "panel_fixture.h"
#include "shortcuts/shortcut.h"

namespace {

const QString kText = QString::fromLatin1(NSPasteboardTypeString);

class WindowTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        saveText(QStringLiteral("Lịch họp thứ hai"), 300);
        saveText(QStringLiteral("ghi chú"), 200);
        saveText(QStringLiteral("địa chỉ"), 100);
    }
    SearchField* field() { return static_cast<SearchField*>(tarnel->views.search.data()); }
    // The texts of a menu's items, shortcut columns left out.
    static QStringList itemTexts(const QMenu* menu) {
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) texts.append(action->text().section(u'\t', 0, 0));
        return texts;
    }
};

// Every paste road of the search field reads the application's pasteboard, never the toolkit's
// clipboard, whose read can hold the main thread for seconds.
TEST_F(WindowTest, EveryPasteRoadOfTheFieldReadsTheApplicationsPasteboard) {
    open();
    QGuiApplication::clipboard()->setText(QStringLiteral("toolkit"));
    FakePasteboard& board = fake.pasteboards.fakeGeneral();
    board.setItem({{kText, "chú\nthích"}});

    struct Road {
        const char* name;
        std::function<void()> paste;
    };
    const Road roads[] = {
        {"Ctrl+V through the panel's keys", [&] { press(Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert in the field",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Insert, Qt::ShiftModifier);
             QApplication::sendEvent(tarnel->views.search, &key);
         }},
        {"the context menu's Dán",
         [&] {
             std::unique_ptr<QMenu> menu(field()->makeContextMenu());
             for (QAction* action : menu->actions())
                 if (action->text().startsWith(QStringLiteral("Dán"))) action->trigger();
         }},
    };
    for (const Road& road : roads) {
        tarnel->views.search->setFocus();
        tarnel->views.search->clear();
        board.clearCalls();
        road.paste();
        // Line breaks become spaces; the edit filters the list.
        EXPECT_EQ(tarnel->views.search->text(), QStringLiteral("chú thích")) << road.name;
        EXPECT_TRUE(board.calls().contains(QStringLiteral("string ") + kText)) << road.name;
        EXPECT_EQ(titles(), QStringList()) << road.name;
    }
    // A pasteboard that cannot be read leaves the field as it was.
    tarnel->views.search->setText(QStringLiteral("ghi"));
    board.failReads(true);
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(tarnel->views.search->text(), QStringLiteral("ghi"));
}

// A middle click inserts the highlighted text (the primary selection, read through the same
// pasteboard and limits), at the pointer, as one line cut to the field's room.
TEST_F(WindowTest, AMiddleClickPastesTheHighlightedText) {
    FakePasteboard& primary = fake.pasteboards.fakePrimary();
    primary.setItem({{kText, "bôi\nđen"}});
    open();
    tarnel->views.search->setMaxLength(12);
    tarnel->views.search->setText(QStringLiteral("ab cd"));
    auto middleClick = [&](int x) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(x, 5), tarnel->views.search->mapToGlobal(QPointF(x, 5)),
                              Qt::MiddleButton,
                              type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(tarnel->views.search, &event);
        }
    };
    // At the far left: before everything.
    middleClick(1);
    EXPECT_EQ(tarnel->views.search->text(), QStringLiteral("bôi đenab cd"));
    EXPECT_TRUE(primary.calls().contains(QStringLiteral("string ") + kText));
    // A full field takes nothing more; nothing to read takes nothing.
    middleClick(1);
    EXPECT_EQ(tarnel->views.search->text(), QStringLiteral("bôi đenab cd"));
    tarnel->views.search->setText(QString());
    primary.failReads(true);
    middleClick(1);
    EXPECT_EQ(tarnel->views.search->text(), QString());
}

TEST(SearchText, PastedTextIsOneLineAndFitsTheField) {
    EXPECT_EQ(oneLineText(QStringLiteral("a\r\nb\tc"), 100), QStringLiteral("a  b c"));
    EXPECT_EQ(oneLineText(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    // A cut never splits a character outside the basic plane.
    const QString emoji = QStringLiteral("ab") + QString::fromUcs4(U"😀");
    EXPECT_EQ(oneLineText(emoji, 3), QStringLiteral("ab"));
    EXPECT_EQ(oneLineText(emoji, 4), emoji);
}

TEST_F(WindowTest, TheFieldsContextMenuIsVietnamese) {
    fake.pasteboards.fakeGeneral().setItem({{kText, "chú"}});
    open();
    tarnel->views.search->setText(QStringLiteral("ghi"));
    tarnel->views.search->selectAll();
    QStringList shown;
    // Whatever the field does with the event, the menu it opens is read and closed.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = itemTexts(menu);
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            tarnel->views.search->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(tarnel->views.search, &event);
    QApplication::processEvents();
    EXPECT_EQ(shown,
              (QStringList{"Hoàn tác", "Làm lại", "Cắt", "Sao chép", "Dán", "Xóa", "Chọn tất cả"}));

    std::unique_ptr<QMenu> menu(field()->makeContextMenu());
    QStringList enabled;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled.append(action->text().section(u'\t', 0, 0));
    EXPECT_EQ(enabled, (QStringList{"Cắt", "Sao chép", "Dán", "Xóa", "Chọn tất cả"}));
}

// Keys typed into a pop-up menu over the panel belong to the menu, not to the panel.
TEST_F(WindowTest, KeysOfAPopUpMenuAreNotThePanels) {
    open();
    KeyFilter filter(*tarnel);
    qApp->installEventFilter(&filter);
    QMenu menu(tarnel->views.panel);
    menu.addAction(QStringLiteral("Một"));
    menu.popup(tarnel->views.panel->mapToGlobal(QPoint(100, 100)));
    QApplication::processEvents();
    ASSERT_TRUE(menu.windowHandle());
    ASSERT_EQ(selectedRow(), 0);

    for (int key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(menu.windowHandle(), &event);
    }
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_TRUE(tarnel->panelVisible());
    EXPECT_TRUE(clipboardText().isEmpty());

    // The panel's own window still gets its keys through the same filter.
    menu.close();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(tarnel->views.panel->windowHandle(), &down);
    EXPECT_EQ(selectedRow(), 1);
    qApp->removeEventFilter(&filter);
}

// While shown, the panel is itself the active window: opening again must not take it for the
// application the user was working in.
TEST_F(WindowTest, OpeningAgainWhileShownKeepsTheApplicationBehind) {
    fake.pasteboards.fakeGeneral().setItem({{QString::fromLatin1(NSPasteboardTypePNG), "png"}});
    open();
    ASSERT_TRUE(tarnel->pasteTarget.target);
    ASSERT_EQ(titles().first(), QStringLiteral("Ảnh trên clipboard"));
    fake.workspace.setFrontmost(fake.workspace.currentApplication());
    tarnel->show();
    ASSERT_TRUE(tarnel->pasteTarget.target);
    EXPECT_EQ(tarnel->pasteTarget.target->bundleIdentifier, QStringLiteral("org.example.editor"));
    EXPECT_EQ(titles().first(), QStringLiteral("Ảnh trên clipboard"));

    // Hidden, the next opening looks at the front again.
    tarnel->close();
    tarnel->show();
    EXPECT_FALSE(tarnel->pasteTarget.target);
}

TEST(Header, ButtonsKeepTheirDesignWhileTitlesFitAndGrowLeftOtherwise) {
    const QRect permission(191, 14, 96, 29), keys(293, 14, 150, 29), save(451, 14, 130, 29);
    struct Case {
        const char* name;
        qreal permissionText, keysText, saveText;
        bool permissionShown;
        QList<QRect> frames;
    };
    const Case cases[] = {
        {"fitting titles keep their frames", 60, 140, 120, false, {permission, keys, save}},
        {"fitting titles with the permission button", 60, 140, 120, true, {permission, keys, save}},
        {"a long save title pushes the row left",
         60,
         140,
         160,
         false,
         {permission, QRect(245, 14, 150, 29), QRect(403, 14, 178, 29)}},
        {"both long, permission shown",
         60,
         170,
         160,
         true,
         {QRect(129 + 51, 14, 96, 29) /* pinned at the room's edge below */, QRect(0, 0, 0, 0),
          QRect(0, 0, 0, 0)}},
    };
    for (const Case& c : cases) {
        const QList<QRect> frames = headerFrames({{permission, c.permissionText, c.permissionShown},
                                                  {keys, c.keysText, true},
                                                  {save, c.saveText, true}});
        ASSERT_EQ(frames.size(), 3) << c.name;
        if (c.frames[1].isEmpty()) {
            // Too little room: the row starts at the room's edge, keeps its gaps and right edge,
            // and the grown buttons gave way.
            EXPECT_EQ(frames[0].left(), kHeaderRoomLeft) << c.name;
            EXPECT_EQ(frames[0].width(), 96) << c.name;
            EXPECT_EQ(frames[1].left(), frames[0].right() + 7) << c.name;
            EXPECT_EQ(frames[2].left(), frames[1].right() + 9) << c.name;
            EXPECT_EQ(frames[2].right(), 580) << c.name;
            EXPECT_GE(frames[1].width(), 150) << c.name;
            EXPECT_GT(frames[2].width(), 130) << c.name;
            continue;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
    }
}

// Linux key names are longer than key glyphs; the header shows them whole.
TEST_F(WindowTest, HeaderButtonsShowTheirShortcutsWhole) {
    open();
    const QRect designedKeys(293, 14, 150, 29), designedSave(451, 14, 130, 29);
    EXPECT_EQ(tarnel->views.keys->geometry(), designedKeys);
    EXPECT_EQ(tarnel->views.save->geometry(), designedSave);

    tarnel->registered.showKey = kLastShortcut;      // Ctrl+Alt+Shift+Z
    tarnel->registered.saveKey = kLastShortcut - 2;  // Ctrl+Alt+Shift+X
    tarnel->refreshStatus();
    for (QPushButton* button : {tarnel->views.keys.data(), tarnel->views.save.data()}) {
        const auto* flat = static_cast<FlatButton*>(button);
        EXPECT_TRUE(button->text().endsWith(QStringLiteral("Ctrl+Alt+Shift+Z")) ||
                    button->text().endsWith(QStringLiteral("Ctrl+Alt+Shift+X")));
        EXPECT_GE(button->width() - 8, flat->contentWidth()) << button->text().toStdString();
    }
    EXPECT_LT(tarnel->views.keys->geometry().right(), tarnel->views.save->geometry().left());
    EXPECT_EQ(tarnel->views.save->geometry().right(), designedSave.right());
    EXPECT_GE(tarnel->views.keys->x(), kHeaderRoomLeft);
}

// Without a compositing manager the translucent corners would be drawn black: the window is
// cut to its rounded shape instead.
TEST_F(WindowTest, WithoutACompositorThePanelIsCutToItsRoundedShape) {
    fake.workspace.setCompositing(false);
    open();
    const QRegion shape = tarnel->views.panel->mask();
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_FALSE(shape.contains(QPoint(1, 1)));
    EXPECT_FALSE(shape.contains(QPoint(638, 498)));
    EXPECT_TRUE(shape.contains(QPoint(320, 250)));
    EXPECT_TRUE(shape.contains(QPoint(0, 250)));
    EXPECT_TRUE(shape.contains(QPoint(320, 0)));
    // Widened (the viewer makes room for a picture), the panel is cut to its new outline.
    tarnel->views.panel->setFixedSize(900, 500);
    EXPECT_TRUE(tarnel->views.panel->mask().contains(QPoint(800, 250)));
    EXPECT_FALSE(tarnel->views.panel->mask().contains(QPoint(898, 498)));
    tarnel->views.panel->setFixedSize(kPanelWidth, kPanelHeight);

    tarnel->close();
    fake.workspace.setCompositing(true);
    open();
    EXPECT_TRUE(tarnel->views.panel->mask().isEmpty());
}

// Counts the paints of a widget and remembers the area they covered.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRegion area;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            area += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

TEST(Rows, NextAgeChange) {
    struct Case {
        double age;
        double next;
    };
    const Case cases[] = {{0, 60}, {59.5, 0.5}, {60, 60}, {61, 59}, {3599, 1}, {-10, 70}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(nextAgeChange(1000, {1000 - c.age}), c.next) << c.age;
    EXPECT_DOUBLE_EQ(nextAgeChange(1000, {1000 - 30, 1000 - 75, 1000 - 119.5}), 0.5);
    EXPECT_LT(nextAgeChange(1000, {}), 0);
}

// Ages are drawn from the clock when a row paints: every row repaints when an age changes.
TEST_F(WindowTest, AgesRepaintAtTheMinuteBoundaries) {
    // The store keeps real times; the clock is set to the same whole second.
    const double now = double(QDateTime::currentSecsSinceEpoch());
    fake.clock.setWallClock(now);
    ASSERT_TRUE(tarnel->store->exec(QStringLiteral("UPDATE clip SET created=%1+id*10")
                                        .arg(qint64(now) - 85)
                                        .toUtf8()
                                        .constData()));
    open();
    QApplication::processEvents();
    ASSERT_NE(tarnel->views.ageTimer, 0u);
    ASSERT_NEAR(tarnel->listed.rows[0].time, now - 55, 1);
    PaintWatch watch(tarnel->views.table->viewport());
    // The newest item turns one minute old in 5 seconds (45 + 10 seconds old now).
    fake.timers.advance(4000);
    QApplication::processEvents();
    EXPECT_EQ(watch.paints, 0);
    fake.timers.advance(1000);
    QApplication::processEvents();
    EXPECT_GE(watch.paints, 1);
    const int rowsHeight = int(tarnel->listed.rows.size()) * kRowHeight;
    EXPECT_TRUE(
        watch.area.contains(QRect(0, 0, tarnel->views.table->viewport()->width(), rowsHeight)));

    // Hidden, nothing is kept running for the ages.
    tarnel->close();
    EXPECT_FALSE(fake.timers.isActive(tarnel->views.ageTimer));
    watch.paints = 0;
    fake.timers.advance(120'000);
    QApplication::processEvents();
    EXPECT_EQ(watch.paints, 0);
}

TEST_F(WindowTest, TrayTooltipReturnsToTheShortcutsAfterAFlash) {
    tarnel->configure();
    const QString configured = fake.statusItem.toolTip_;
    ASSERT_TRUE(configured.startsWith(QStringLiteral("Tarnel   •   Mở")));
    tarnel->feedback(QStringLiteral("Đã bỏ qua ứng dụng riêng tư"), true);
    EXPECT_EQ(fake.statusItem.toolTip_, QStringLiteral("Đã bỏ qua ứng dụng riêng tư"));
    fake.timers.advance(1500);
    EXPECT_EQ(fake.statusItem.toolTip_, configured);
    EXPECT_EQ(fake.statusItem.description_, QStringLiteral("Tarnel"));
}

// A key event as the toolkit delivers it on X11: the X keycode and the keysym of the layout.
bool pressNative(Tarnel& tarnel, quint32 keycode, quint32 keysym, int qtKey, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, qtKey, Qt::ControlModifier, keycode, keysym, 0x4, text);
    return tarnel.route(&event, tarnel.views.panel->windowHandle());
}

// The panel's Ctrl commands follow the key pressed, not the character it types in the layout.
TEST_F(WindowTest, CtrlCommandsAreMatchedByTheKeyPressed) {
    open();
    // Russian: the P key types "з" (keysym Cyrillic_ze), Q "й", W "ц".
    EXPECT_TRUE(pressNative(*tarnel, 33, 0x6da, 0x0417, QStringLiteral("\x1a")));
    EXPECT_EQ(tarnel->listed.rows[0].pin, 1);
    // French AZERTY: the key in the Q position types "a"; Ctrl on it selects the field's text,
    // and is never taken for Ctrl+Q.
    tarnel->views.search->setText(QStringLiteral("ghi"));
    EXPECT_TRUE(pressNative(*tarnel, 24, 'a', Qt::Key_A, QStringLiteral("\x01")));
    EXPECT_EQ(tarnel->views.search->selectedText(), QStringLiteral("ghi"));
    EXPECT_TRUE(tarnel->panelVisible());
    // Russian Ctrl+W (the key typing "ц") closes.
    EXPECT_TRUE(pressNative(*tarnel, 25, 0x6c3, 0x0426, QStringLiteral("\x17")));
    EXPECT_FALSE(tarnel->panelVisible());
}

// Typed from the list, the first key goes through the input method like every later one, so a
// Telex "dd" composes "đ".
TEST_F(WindowTest, TheListPassesTheInputMethodToTheSearchField) {
    open();
    tarnel->views.table->setFocus();
    ASSERT_FALSE(tarnel->views.search->hasFocus());
    // The input method is asked for the list's keys only when the list says it takes them.
    EXPECT_TRUE(tarnel->views.table->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(tarnel->views.table->inputMethodQuery(Qt::ImEnabled).toBool());

    QInputMethodEvent composing(QStringLiteral("d"), {});
    QApplication::sendEvent(tarnel->views.table, &composing);
    EXPECT_TRUE(tarnel->views.search->hasFocus());
    EXPECT_TRUE(tarnel->views.search->text().isEmpty());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("đ"));
    QApplication::sendEvent(tarnel->views.search, &commit);
    EXPECT_EQ(tarnel->views.search->text(), QStringLiteral("đ"));
    EXPECT_EQ(titles(), (QStringList{"địa chỉ"}));
}

TEST_F(WindowTest, RowsAreNamedForAssistiveTools) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
    ASSERT_TRUE(tarnel->store->save(png, kImageItem, QStringLiteral("Ảnh chụp"),
                                    QString::fromLatin1(NSPasteboardTypePNG),
                                    QStringLiteral("Notes")));
    open();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tarnel->views.table);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 4);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(list->indexOfChild(row), i);
        EXPECT_EQ(row->parent(), list);
        names.append(row->text(QAccessible::Name));
    }
    EXPECT_EQ(names, (QStringList{"Ảnh chụp", "địa chỉ", "ghi chú", "Lịch họp thứ hai"}));
    EXPECT_TRUE(list->child(0)->state().selected);
    EXPECT_FALSE(list->child(1)->state().selected);
    EXPECT_TRUE(
        list->child(1)->text(QAccessible::Description).startsWith(QStringLiteral("Văn bản")));

    // The enlarge button painted on a picture row is named by its tooltip.
    ASSERT_EQ(list->child(0)->childCount(), 1);
    EXPECT_EQ(list->child(0)->child(0)->role(), QAccessible::Button);
    EXPECT_EQ(list->child(0)->child(0)->text(QAccessible::Name),
              QStringLiteral("Xem ảnh lớn (Ctrl+Y)"));
    EXPECT_EQ(list->child(1)->childCount(), 0);

    // After a search the same positions name what is listed now.
    tarnel->views.search->setText(QStringLiteral("ghi"));
    tarnel->searchChanged();
    EXPECT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("ghi chú"));
}

}  // namespace
