// SPDX-License-Identifier: GPL-3.0-or-later
// The tray menu: its items for each state, their check marks and actions, and the
// preferences it owns (pasting straight away, the excluded applications, clearing the history).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <memory>

#include "fake/fake_platform.h"
#include "panel/panel_fixture.h"
#include "panel/sheet.h"
#include "panel/shelf.h"
#include "platform/pasteboard_types.h"
#include "platform/settings.h"

namespace {

// These applications are put in front of the fake workspace. The identifier, not the name, is what
// the exclusion list stores, so expected values in the tests must match these strings letter for
// letter.
const RunningApplication kEditor{77, QStringLiteral("org.example.editor"),
                                 QStringLiteral("Editor")};
const RunningApplication kChrome{500, QStringLiteral("com.google.Chrome"),
                                 QStringLiteral("Google Chrome")};
const RunningApplication kChromeBeta{501, QStringLiteral("com.google.Chrome.beta"),
                                     QStringLiteral("Google Chrome Beta")};
// The name here is longer than the title expected for it, "Bỏ qua Chromium", so a title built from
// this name as it stands would fail the exclusion test.
const RunningApplication kChromium{502, QStringLiteral("chromium"),
                                   QStringLiteral("Chromium Web Browser")};

// The panel's fixture (the editor in front), accessibility not granted.
class StatusMenuTest : public PanelTest {
  protected:
    // The base runs first so that the refused permission is the last word before a test body
    // starts. A test that needs accessibility has to grant it itself.
    void SetUp() override {
        PanelTest::SetUp();
        setTrusted(false);
    }

    void setTrusted(bool trusted) { fake.accessibility.setTrusted(trusted); }

    // Takes ownership of the menu that statusMenu() hands over. Tests build another one after
    // changing a setting or the front application. Action pointers obtained from a menu must not
    // be used once it is gone; in a chained call on the temporary, the menu lives until the whole
    // expression ends.
    std::unique_ptr<QMenu> menu() { return std::unique_ptr<QMenu>(tarnel->statusMenu()); }

    // The titles shown, a separator as "—".
    static QStringList shown(QMenu& menu) {
        // The text of an action includes its key label after a tab, so expected titles have to
        // carry the tab and the keys too. Hidden items leave no gap, which means positions in this
        // list can differ from those used by at().
        QStringList titles;
        for (QAction* item : menu.actions())
            if (item->isVisible())
                titles.append(item->isSeparator() ? QStringLiteral("—") : item->text());
        return titles;
    }
    // The item at a position of the full list (hidden items included); null past the end.
    static QAction* at(QMenu& menu, int index) {
        // Only the upper end is checked, so the index must not be negative. Because hidden items
        // count, position 1 stays the copy-selection item whether or not it can be seen.
        const QList<QAction*> items = menu.actions();
        return index < items.size() ? items[index] : nullptr;
    }
    // The exclusion item: the one carrying the reference application's identifier that is not
    // the browser item.
    static QAction* exclusion(QMenu& menu) {
        // The search goes by the opening words of the title, trailing space included, and takes
        // the first match, hidden or not. The identifier is not looked at here; the tests compare
        // it separately through data().
        for (QAction* item : menu.actions())
            if (item->text().startsWith(QStringLiteral("Bỏ qua "))) return item;
        return nullptr;
    }
    // Compares the whole text, so an item with a key label after a tab is not found by its bare
    // words. A missing item gives null, and tests that chain a call on the result rely on it being
    // there.
    static QAction* titled(QMenu& menu, const QString& title) {
        for (QAction* item : menu.actions())
            if (item->text() == title) return item;
        return nullptr;
    }

    // Reads the stored list straight from the fake settings, which lets the tests see what
    // exclude() really wrote and in which order.
    QStringList excluded() {
        return fake.settings.stringList(QString::fromLatin1(defaults::excluded));
    }
};

TEST_F(StatusMenuTest, ListsItsItemsInOrderWithKeyNamesTheLinuxWay) {
    // Permission is needed for the plain copy title in second place; without it that item would
    // ask for accessibility instead.
    setTrusted(true);
    auto m = menu();
    EXPECT_EQ(
        shown(*m),
        (QStringList{"Mở Tarnel\tSuper+Shift+V", "Chép phần chọn\tSuper+Shift+C",
                     "Lưu clipboard\tSuper+Alt+C", "Phím tắt…", "Lưu ảnh từ menu Chrome",
                     "Lưu từng ảnh từ Pictavor", "Dán trực tiếp khi nhấn Enter", "Bỏ qua Editor",
                     "Mở cùng phiên đăng nhập", "Xóa mục chưa ghim…", "—", "Thoát Tarnel"}));

    // Without live shortcuts the labels go, and the shared Ctrl+C waiting for its permission
    // brings its item, written with Linux key names.
    tarnel->registered.hotShow = tarnel->registered.hotSave = false;
    fake.settings.setInteger(QString::fromLatin1(defaults::saveKey), 182);
    // Built again after the changes. Only the show and save shortcuts were switched off, so the
    // first and third titles lose their keys while the second, governed by hotSelection, keeps its
    // own.
    m = menu();
    EXPECT_EQ(shown(*m).mid(0, 4), (QStringList{"Mở Tarnel", "Chép phần chọn\tSuper+Shift+C",
                                                "Lưu clipboard", "Phím tắt…"}));
    // Taken by position from the full list, because the item may be present but hidden, and
    // shown() would then leave it out.
    ASSERT_TRUE(at(*m, 4));
    EXPECT_EQ(at(*m, 4)->text(), "Bật quyền lưu bằng Ctrl+C…");
    // Visibility is compared with the application's own answer instead of a fixed value, so the
    // menu and waitingForCopyPermission() must agree whichever way that answer falls.
    EXPECT_EQ(at(*m, 4)->isVisible(), tarnel->waitingForCopyPermission());
}

// The shortcut state is decisive first: when it is not live, the item offers to change the key
// whatever the permission. When it is live, the permission chooses between copying and asking for
// access. An open panel hides both live forms but not the conflict form, as the last three rows
// show.
TEST_F(StatusMenuTest, TheCopySelectionItemHasThreeFormsAndHidesBesideAnOpenPanel) {
    struct Case {
        const char* name;
        bool hot;
        bool trusted;
        bool panelOpen;
        QString title;  // empty: hidden
    };
    const Case cases[] = {
        {"live, trusted", true, true, false, "Chép phần chọn\tSuper+Shift+C"},
        {"live, not trusted", true, false, false, "Bật Trợ năng để chép phần chọn…"},
        {"conflicting shortcut", false, true, false, "Đổi phím chép phần chọn…"},
        {"conflicting shortcut, panel open", false, false, true, "Đổi phím chép phần chọn…"},
        {"live, panel open", true, true, true, ""},
        {"live, not trusted, panel open", true, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarnel->registered.hotSelection = c.hot;
        setTrusted(c.trusted);
        if (c.panelOpen) tarnel->show();
        auto m = menu();
        // Fetched by position because the title differs from row to row. A hidden item is still
        // found this way, so hiding it and leaving it out of the menu are told apart.
        QAction* item = at(*m, 1);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->isVisible(), !c.title.isEmpty());
        // The text of a hidden item is left unchecked, since the empty title in the table only
        // stands for "not visible".
        if (!c.title.isEmpty()) {
            EXPECT_EQ(item->text(), c.title);
        }
        // Rows share one application object, so the panel must be shut again or the next row would
        // start with it open and see its item hidden.
        tarnel->close();
    }

    // Each form does what it says.
    tarnel->registered.hotSelection = true;
    setTrusted(false);
    // The temporary menu lives until the end of the statement, so the action runs before its menu
    // is destroyed.
    menu().get()->actions()[1]->trigger();
    // The count covers the whole test: building the menus in the loop above must have opened no
    // address, and this one trigger exactly one.
    EXPECT_EQ(fake.workspace.openedAddresses().size(), 1);
    EXPECT_TRUE(fake.workspace.openedAddresses().value(0).contains("Privacy_Accessibility"));

    tarnel->registered.hotSelection = false;
    // Permission is still refused here, yet the panel opens with a dialog, because a shortcut that
    // is not live outranks the missing permission.
    menu().get()->actions()[1]->trigger();
    EXPECT_TRUE(tarnel->panelVisible());
    EXPECT_TRUE(tarnel->views.sheet);  // the shortcuts dialog
}

TEST_F(StatusMenuTest, TheExclusionItemNamesTheReferenceApplicationOrIsAbsent) {
    const QString exception = QString::fromLatin1(defaults::chromeMenuException);
    struct Case {
        const char* name;
        std::optional<RunningApplication> front;
        QStringList excluded;
        // Empty means the setting is removed before the row runs, not stored as an empty string.
        QString exception;
        bool skipImages;
        QString title;  // empty: absent
        bool checked;
    };
    // The title about keeping menu pictures needs three things together: the browser is excluded,
    // the exception names that same identifier, and pictures are not switched off. The two browser
    // rows after the first each break one of these and fall back to the full name. An application
    // without a name is shown by its identifier, while one without an identifier gets no item,
    // since there would be nothing to store.
    const Case cases[] = {
        {"an application", kEditor, {}, {}, false, "Bỏ qua Editor", false},
        {"an excluded application",
         kEditor,
         {"org.example.editor"},
         {},
         false,
         "Bỏ qua Editor",
         true},
        {"no name",
         RunningApplication{9, "org.example.bare", ""},
         {},
         {},
         false,
         "Bỏ qua org.example.bare",
         false},
        {"browser, excluded, pictures kept",
         kChrome,
         {"com.google.Chrome"},
         "com.google.Chrome",
         false,
         "Bỏ qua Chrome trừ ảnh từ menu",
         true},
        {"browser, excluded, pictures off",
         kChrome,
         {"com.google.Chrome"},
         "com.google.Chrome",
         true,
         "Bỏ qua Google Chrome",
         true},
        {"browser, excluded, exception for another channel",
         kChrome,
         {"com.google.Chrome"},
         "com.google.Chrome.beta",
         false,
         "Bỏ qua Google Chrome",
         true},
        {"browser, not excluded", kChromium, {}, {}, false, "Bỏ qua Chromium", false},
        {"this application", fake.workspace.self_, {}, {}, false, "", false},
        {"this application's process",
         RunningApplication{4242, "tarnel", "Tarnel"},
         {},
         {},
         false,
         "",
         false},
        {"no identifier", RunningApplication{9, "", "Xterm"}, {}, {}, false, "", false},
        {"nothing in front", std::nullopt, {}, {}, false, "", false},
    };
    // Every setting a row depends on is written again on each pass, because the settings carry
    // over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.workspace.setFrontmost(c.front);
        fake.settings.setStringList(QString::fromLatin1(defaults::excluded), c.excluded);
        if (c.exception.isEmpty())
            fake.settings.remove(exception);
        else
            fake.settings.setString(exception, c.exception);
        fake.settings.setBoolean(QString::fromLatin1(defaults::skipChromeImages), c.skipImages);
        auto m = menu();
        QAction* item = exclusion(*m);
        // A missing item is the expected result for rows with an empty title, and those rows leave
        // the loop just below.
        ASSERT_EQ(item != nullptr, !c.title.isEmpty());
        if (!item) continue;
        EXPECT_EQ(item->text(), c.title);
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->isChecked(), c.checked);
        // The front application can be read here without a check: the row with nothing in front
        // expects no item, so it never gets this far.
        EXPECT_EQ(item->data().toString(), c.front->bundleIdentifier);
    }
}

TEST_F(StatusMenuTest, WithThePanelOpenTheMenuSpeaksOfTheApplicationThatWasInFront) {
    // The panel has to open while the editor is still in front, as that is the application the
    // menu must remember.
    tarnel->show();
    // With this application in front and no panel, the exclusion item would be absent, as the
    // previous table shows. Finding one below therefore proves that the remembered application is
    // used.
    fake.workspace.setFrontmost(fake.workspace.self_);  // the panel is in front now
    auto m = menu();
    ASSERT_TRUE(exclusion(*m));
    EXPECT_EQ(exclusion(*m)->text(), "Bỏ qua Editor");
    // The action must follow the remembered application as well; taking the current front one
    // would not put the editor in the list.
    exclusion(*m)->trigger();
    EXPECT_EQ(excluded(), QStringList{"org.example.editor"});
}

TEST_F(StatusMenuTest, TheBrowserItemActsOnTheBrowserInFrontOrOnChrome) {
    struct Case {
        const char* name;
        RunningApplication front;
        QString identifier;
    };
    // When a browser is in front the item carries that browser's identifier; for the editor it
    // falls back to Chrome.
    const Case cases[] = {{"Chrome Beta", kChromeBeta, "com.google.Chrome.beta"},
                          {"Chromium", kChromium, "chromium"},
                          {"another application", kEditor, "com.google.Chrome"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger at the end of the previous row left this setting on, and the item would
        // start unticked if it stayed.
        fake.settings.remove(QString::fromLatin1(defaults::skipChromeImages));
        fake.workspace.setFrontmost(c.front);
        auto m = menu();
        QAction* item = titled(*m, "Lưu ảnh từ menu Chrome");
        ASSERT_TRUE(item);
        EXPECT_EQ(item->data().toString(), c.identifier);
        EXPECT_TRUE(item->isChecked());
        // The item says "save" while the setting says "skip", so unticking the item has to store
        // true.
        item->trigger();
        EXPECT_TRUE(fake.settings.boolean(QString::fromLatin1(defaults::skipChromeImages), false));
        EXPECT_FALSE(titled(*menu(), "Lưu ảnh từ menu Chrome")->isChecked());
    }

    // Only that identifier's exception is kept when its browser is excluded.
    fake.settings.remove(QString::fromLatin1(defaults::skipChromeImages));
    fake.workspace.setFrontmost(kChromeBeta);
    // Excluding the browser is enough to untick the item, even though the skip setting has just
    // been removed.
    tarnel->exclude(kChromeBeta.bundleIdentifier);
    EXPECT_FALSE(titled(*menu(), "Lưu ảnh từ menu Chrome")->isChecked());
    // The same item now writes a different setting: with the browser excluded, ticking it records
    // the exception for this identifier.
    titled(*menu(), "Lưu ảnh từ menu Chrome")->trigger();
    EXPECT_EQ(fake.settings.string(QString::fromLatin1(defaults::chromeMenuException)),
              "com.google.Chrome.beta");
    EXPECT_TRUE(titled(*menu(), "Lưu ảnh từ menu Chrome")->isChecked());
    // The short title says "Chrome" for the beta channel too, so it does not tell the channels
    // apart.
    EXPECT_EQ(exclusion(*menu())->text(), "Bỏ qua Chrome trừ ảnh từ menu");
}

TEST_F(StatusMenuTest, CheckMarksFollowTheSettings) {
    // A missing item also yields false, so the three negative checks alone would not notice a
    // wrong title. The positive checks on the same titles further down cover that.
    const auto checked = [this](const QString& title) {
        auto m = menu();
        QAction* item = titled(*m, title);
        return item && item->isCheckable() && item->isChecked();
    };
    EXPECT_FALSE(checked("Dán trực tiếp khi nhấn Enter"));
    EXPECT_FALSE(checked("Lưu từng ảnh từ Pictavor"));
    EXPECT_FALSE(checked("Mở cùng phiên đăng nhập"));

    fake.settings.setBoolean(QString::fromLatin1(defaults::paste), true);
    // The three marks come from different places: a stored preference, an open port and the login
    // item. That is why each is switched on by its own route.
    tarnel->configureShots();  // the screenshot port opens
    ASSERT_TRUE(tarnel->shots.shotPort);
    titled(*menu(), "Mở cùng phiên đăng nhập")->trigger();
    EXPECT_TRUE(checked("Dán trực tiếp khi nhấn Enter"));
    EXPECT_TRUE(checked("Lưu từng ảnh từ Pictavor"));
    EXPECT_TRUE(checked("Mở cùng phiên đăng nhập"));
}

TEST_F(StatusMenuTest, ExcludingAddsRemovesAndDropsTheBrowserException) {
    const QString exception = QString::fromLatin1(defaults::chromeMenuException);
    tarnel->exclude(kEditor.bundleIdentifier);
    // exclude() is a toggle: a first call with an identifier appends it, a second takes it out and
    // leaves the others in place.
    tarnel->exclude(kChrome.bundleIdentifier);
    EXPECT_EQ(excluded(), (QStringList{"org.example.editor", "com.google.Chrome"}));
    tarnel->exclude(kEditor.bundleIdentifier);
    EXPECT_EQ(excluded(), QStringList{"com.google.Chrome"});

    // Chrome excluded with its pictures kept: the observer watches it.
    fake.settings.setString(exception, kChrome.bundleIdentifier);
    fake.workspace.setFrontmost(kChrome);
    // Called after Chrome is put in front and the exception is stored, since both bear on whether
    // the observer should run.
    tarnel->chromeFocus();
    EXPECT_TRUE(fake.mouseObserver.isRunning());

    // Taking Chrome back drops the exception too, and the observer follows at once.
    tarnel->exclude(kChrome.bundleIdentifier);
    EXPECT_TRUE(excluded().isEmpty());
    EXPECT_FALSE(fake.settings.contains(exception));
    // The observer keeps running for a different reason now: Chrome is no longer excluded, so it
    // needs no exception to be watched.
    EXPECT_TRUE(fake.mouseObserver.isRunning());
    // Excluding it again leaves it without pictures until the browser item is ticked again.
    fake.settings.setString(exception, kChrome.bundleIdentifier);
    tarnel->exclude(kChrome.bundleIdentifier);
    // The exception is dropped on the way into the list as well as on the way out. Had the planted
    // one survived, pictures would still be enabled, as in the excluded state earlier in this
    // test.
    EXPECT_FALSE(fake.settings.contains(exception));
    EXPECT_FALSE(tarnel->chromeImagesEnabled(kChrome.bundleIdentifier));
    EXPECT_FALSE(fake.mouseObserver.isRunning());
}

TEST_F(StatusMenuTest, AnExcludedSettingHoldingGarbageReadsAsEmpty) {
    const QString key = QString::fromLatin1(defaults::excluded);
    // The list mixes a number with a string, and the map has the editor's identifier as its key.
    // Both come close to a real list, yet must count as empty and not be partly accepted.
    const QVariant garbage[] = {QVariant(42), QVariant(true),
                                QVariant(QVariantList{QVariant(1), QVariant(QStringLiteral("x"))}),
                                QVariant(QVariantMap{{"org.example.editor", true}})};
    for (const QVariant& value : garbage) {
        SCOPED_TRACE(value.typeName());
        fake.settings.setRaw(key, value);
        auto m = menu();
        ASSERT_TRUE(exclusion(*m));
        EXPECT_FALSE(exclusion(*m)->isChecked());
        // Toggling must replace the bad value with a list of exactly one entry. If the map's key
        // had passed for an entry, this call would have removed the editor instead of adding it.
        tarnel->exclude(kEditor.bundleIdentifier);
        EXPECT_EQ(excluded(), QStringList{"org.example.editor"});
    }
}

TEST_F(StatusMenuTest, PastingStraightAwayNeedsAccessibility) {
    const QString key = QString::fromLatin1(defaults::paste);

    // Turning it on where accessibility cannot be switched on: stays off, the panel says why,
    // the settings open.
    fake.accessibility.setGrantable(false);
    // Starts from the refused permission set up by the fixture, and the fake will not let it be
    // granted.
    tarnel->togglePaste();
    EXPECT_FALSE(fake.settings.boolean(key, false));
    ASSERT_TRUE(tarnel->panelVisible());
    ASSERT_TRUE(tarnel->views.hint);
    EXPECT_EQ(tarnel->views.hint->text(), "Cần quyền Trợ năng để dán trực tiếp");
    EXPECT_EQ(fake.workspace.openedAddresses().size(), 1);

    // With accessibility it turns on and closes the panel.
    setTrusted(true);
    // The panel left open by the refusal above gives this step something to close.
    tarnel->togglePaste();
    EXPECT_TRUE(fake.settings.boolean(key, false));
    EXPECT_FALSE(tarnel->panelVisible());

    // Turning it off never needs accessibility.
    setTrusted(false);
    // Opened again so that the closing checked below can be told from a panel that was never open.
    tarnel->show();
    titled(*menu(), "Dán trực tiếp khi nhấn Enter")->trigger();
    // The default passed is true, so the check fails unless false is really stored.
    EXPECT_FALSE(fake.settings.boolean(key, true));
    EXPECT_FALSE(tarnel->panelVisible());
    // Still the single address from the refused attempt: turning the option off must not send the
    // user to the settings.
    EXPECT_EQ(fake.workspace.openedAddresses().size(), 1);
}

TEST_F(StatusMenuTest, ClearingTheHistoryAsksAndKeepsPinnedItems) {
    // An ASSERT inside a lambda leaves the lambda only, and the test goes on after it. The same
    // holds for the answer helper below.
    const auto save = [this](const char* text, bool pinned) {
        ASSERT_TRUE(tarnel->store->save(QByteArray(text), kTextItem, QString::fromUtf8(text),
                                        QString::fromLatin1(NSPasteboardTypeString), "Notes"));
        if (pinned) {
            // Pins the newest row by its highest id, so it has to run right after the save it
            // belongs to.
            ASSERT_TRUE(tarnel->store->exec(
                "UPDATE clip SET pinned=1 WHERE id=(SELECT max(id) FROM clip)"));
        }
    };
    save("kept pinned", true);
    save("loose one", false);
    save("loose two", false);
    // Reads the rows the application has listed, not the store, and sorts them so that pinning and
    // age do not affect the comparison.
    const auto titles = [this] {
        QStringList list;
        for (const ItemRow& row : tarnel->listed.rows) list.append(row.title);
        list.sort();
        return list;
    };
    // Requires the question to be open already. It checks the wording, finds the button by its
    // text and clicks it, so the caller can look at the outcome straight away.
    const auto answer = [this](const QString& button) {
        auto* alert = qobject_cast<Sheet*>(tarnel->views.sheet.data());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->accessibleName(), "Xóa lịch sử chưa ghim?");
        EXPECT_EQ(alert->accessibleDescription(),
                  "Mục đã ghim và clipboard hiện tại vẫn được giữ. Không thể hoàn tác.");
        EXPECT_EQ(alert->window(), tarnel->views.panel.data());  // a sheet of the panel
        QStringList texts;
        for (const QLabel* label : alert->findChildren<QLabel*>()) texts.append(label->text());
        EXPECT_TRUE(texts.contains("Xóa lịch sử chưa ghim?"));
        QStringList order;
        QPushButton* chosen = nullptr;
        for (QPushButton* b : alert->findChildren<QPushButton*>()) {
            order.append(b->text());
            if (b->text() == button) chosen = b;
        }
        EXPECT_TRUE(order.contains("Hủy") && order.contains("Xóa lịch sử"));
        ASSERT_TRUE(chosen);
        chosen->click();
        // Lets work queued by the click run before the caller checks whether the sheet is gone.
        QApplication::processEvents();
    };

    // From the tray with the panel closed: the panel opens to ask.
    titled(*menu(), "Xóa mục chưa ghim…")->trigger();
    ASSERT_TRUE(tarnel->panelVisible());
    answer("Hủy");
    EXPECT_FALSE(tarnel->views.sheet);
    EXPECT_EQ(titles(), (QStringList{"kept pinned", "loose one", "loose two"}));

    fake.pasteboards.fakeGeneral().setItem(
        {{QString::fromLatin1(NSPasteboardTypeString), "on the clipboard"}});
    // Noted after the fake clipboard is filled and before the wipe, so a write to the clipboard
    // made by the wipe would move the count.
    const qint64 change = fake.pasteboards.general().changeCount();
    tarnel->wipe();
    answer("Xóa lịch sử");
    EXPECT_FALSE(tarnel->views.sheet);
    EXPECT_EQ(titles(), QStringList{"kept pinned"});
    EXPECT_EQ(fake.pasteboards.general().changeCount(), change);  // the clipboard is left alone
}

TEST_F(StatusMenuTest, OpensFromTheTrayAndUnderTheGearButton) {
    tarnel->statusClick(true);  // a right click on the tray icon
    ASSERT_EQ(fake.statusItem.menusShown_, 1);
    // The test takes over the menu that the fake was handed, so nothing else may delete it.
    std::unique_ptr<QMenu> fromTray(fake.statusItem.menu_);
    EXPECT_EQ(shown(*fromTray).value(0), "Mở Tarnel\tSuper+Shift+V");

    ASSERT_TRUE(tarnel->store->save("one", kTextItem, "one",
                                    QString::fromLatin1(NSPasteboardTypeString), "Notes"));
    ASSERT_TRUE(tarnel->store->save("two", kTextItem, "two",
                                    QString::fromLatin1(NSPasteboardTypeString), "Notes"));
    tarnel->show();
    QPushButton* gear = nullptr;
    for (QPushButton* b : tarnel->views.panel->findChildren<QPushButton*>())
        if (b->accessibleName() == QStringLiteral("Tùy chọn")) gear = b;
    ASSERT_TRUE(gear);
    QApplication::setActiveWindow(tarnel->views.panel);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Shows that the panel does take this key when no menu is open. Without this, the refusal
    // further down could have another cause.
    ASSERT_TRUE(tarnel->route(&down, tarnel->views.panel->windowHandle()));  // no menu open yet
    gear->click();
    // The click has to return while the menu is still open; a blocking exec() would not reach this
    // point until the menu had closed.
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    // Right under the button, moved left only as far as the screen's edge asks.
    const QPoint under = gear->mapToGlobal(QPoint(0, gear->height()));
    EXPECT_EQ(popup->pos().y(), under.y());
    // Either the left edges line up, or the menu touches the right edge of the usable screen area.
    // Both sides use QRect::right(), so they follow the same edge convention.
    EXPECT_TRUE(popup->pos().x() == under.x() ||
                popup->geometry().right() == popup->screen()->availableGeometry().right());
    // The gear's menu must not pass through the tray item, so the count stays at the one from the
    // right click.
    EXPECT_EQ(fake.statusItem.menusShown_, 1);
    // The menu keeps its keys while it is open over the panel.
    EXPECT_FALSE(tarnel->route(&down, popup->windowHandle()));
    // Closes the popup so that it does not remain the active one for later tests in the same
    // process.
    popup->close();
}

}  // namespace
