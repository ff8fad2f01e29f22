// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard routing of the panel: tabs, arrows, Return and Esc, the Ctrl shortcuts, and typing
// from the list into the search field.
#include <QClipboard>

#include "panel_fixture.h"

namespace {

class KeyboardTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        saveText(QStringLiteral("Lịch họp thứ hai"), 300);
        saveText(QStringLiteral("ghi chú"), 200);
        saveText(QStringLiteral("địa chỉ"), 100);
        open();
    }
};

TEST_F(KeyboardTest, TabCyclesThroughTheKindsAndWraps) {
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        qint64 filter;
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, 1},        {Qt::Key_Tab, Qt::NoModifier, 2},
        {Qt::Key_Backtab, Qt::ShiftModifier, 1}, {Qt::Key_Backtab, Qt::ShiftModifier, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, 5}, {Qt::Key_Tab, Qt::NoModifier, 0}};
    for (const Step& step : steps) {
        EXPECT_TRUE(press(step.key, step.mods));
        EXPECT_EQ(tarnel->listed.filter, step.filter);
    }
    tarnel->tab(1);
    EXPECT_EQ(titles().size(), 3);
    tarnel->tab(2);
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_EQ(tarnel->views.empty->text(), QStringLiteral("Không có mục phù hợp"));
}

TEST_F(KeyboardTest, HeldTabSwitchesOnceAndModifiedTabIsLetThrough) {
    EXPECT_TRUE(press(Qt::Key_Tab));
    EXPECT_TRUE(press(Qt::Key_Tab, Qt::NoModifier, {}, true));
    EXPECT_EQ(tarnel->listed.filter, 1);
    for (Qt::KeyboardModifier mod : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        EXPECT_FALSE(press(Qt::Key_Tab, mod)) << mod;
    EXPECT_EQ(tarnel->listed.filter, 1);
}

TEST_F(KeyboardTest, ArrowsStopAtTheEnds) {
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(selectedRow(), 2);
    tarnel->views.table->deselectAll();
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_EQ(selectedRow(), 0);
    tarnel->views.table->deselectAll();
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(selectedRow(), 0);
    // An empty list still takes the arrows.
    tarnel->tab(2);
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(selectedRow(), -1);
}

TEST_F(KeyboardTest, TypingFiltersAndReturnCopiesTheMatch) {
    tarnel->views.table->setFocus();
    ASSERT_FALSE(tarnel->views.search->hasFocus());
    // From the list, the letter moves the focus to the search field and is typed there.
    EXPECT_TRUE(press(Qt::Key_L, Qt::NoModifier, QStringLiteral("l")));
    EXPECT_TRUE(tarnel->views.search->hasFocus());
    EXPECT_EQ(tarnel->views.search->text(), QStringLiteral("l"));
    // In the field, letters are left to the field itself.
    for (const char* letter : {"i", "c", "h"}) {
        const int key = Qt::Key_A + (letter[0] - 'a');
        EXPECT_FALSE(press(key, Qt::NoModifier, QString::fromLatin1(letter))) << letter;
        QKeyEvent typed(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(letter));
        QApplication::sendEvent(tarnel->views.search, &typed);
    }
    EXPECT_EQ(tarnel->views.search->text(), QStringLiteral("lich"));
    EXPECT_EQ(titles(), (QStringList{"Lịch họp thứ hai"}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_EQ(clipboardText(), QStringLiteral("Lịch họp thứ hai"));
    EXPECT_FALSE(tarnel->panelVisible());
}

TEST_F(KeyboardTest, TypingWithSuperHeldIsLetThrough) {
    tarnel->views.table->setFocus();
    EXPECT_FALSE(press(Qt::Key_L, Qt::MetaModifier, QStringLiteral("l")));
    EXPECT_TRUE(tarnel->views.search->text().isEmpty());
    EXPECT_FALSE(press(Qt::Key_F5));
}

TEST_F(KeyboardTest, EscAndCtrlWClose) {
    EXPECT_TRUE(press(Qt::Key_Escape, Qt::ShiftModifier));
    EXPECT_FALSE(tarnel->panelVisible());
    open();
    EXPECT_TRUE(press(Qt::Key_W, Qt::ControlModifier));
    EXPECT_FALSE(tarnel->panelVisible());
    // Hidden: nothing is routed.
    EXPECT_FALSE(press(Qt::Key_Down));
}

TEST_F(KeyboardTest, CtrlKeysPinDeleteAndCopy) {
    EXPECT_TRUE(press(Qt::Key_P, Qt::ControlModifier));
    EXPECT_EQ(tarnel->listed.rows[0].pin, 1);
    EXPECT_TRUE(press(Qt::Key_Backspace, Qt::ControlModifier));
    EXPECT_EQ(titles().size(), 3);
    EXPECT_EQ(hint(), QStringLiteral("Bỏ ghim trước khi xóa"));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_Backspace, Qt::ControlModifier));
    EXPECT_EQ(titles(), (QStringList{"địa chỉ", "Lịch họp thứ hai"}));
    EXPECT_FALSE(press(Qt::Key_J, Qt::ControlModifier));
    // Ctrl+Y on a row that is not a picture is let through.
    EXPECT_FALSE(press(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_TRUE(press(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(clipboardText(), QStringLiteral("Lịch họp thứ hai"));
    EXPECT_FALSE(tarnel->panelVisible());
}

// Delete removes the selected item, under the button's rules, whenever the field has nothing
// for it to delete; otherwise it is the field's.
TEST_F(KeyboardTest, DeleteRemovesTheItemWhenTheFieldHasNothingToDelete) {
    struct Case {
        const char* name;
        const char* text;
        int cursor;  // -1: no change
        bool selectAll;
        Qt::KeyboardModifiers mods;
        bool removes;
    };
    const Case cases[] = {
        {"empty field", "", -1, false, Qt::NoModifier, true},
        {"cursor at the end", "h", -1, false, Qt::NoModifier, true},
        {"cursor inside", "ch", 0, false, Qt::NoModifier, false},
        {"text selected", "ch", -1, true, Qt::NoModifier, false},
        {"with Shift", "", -1, false, Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tarnel->store->exec("DELETE FROM clip"));
        saveText(QStringLiteral("chữ một"), 200);
        saveText(QStringLiteral("chữ hai"), 100);
        tarnel->views.search->setText(QString::fromUtf8(c.text));
        tarnel->searchChanged();
        if (c.cursor >= 0) tarnel->views.search->setCursorPosition(c.cursor);
        if (c.selectAll) tarnel->views.search->selectAll();
        ASSERT_EQ(titles().size(), 2);
        EXPECT_EQ(press(Qt::Key_Delete, c.mods), c.removes);
        EXPECT_EQ(titles(),
                  c.removes ? QStringList{"chữ một"} : (QStringList{"chữ hai", "chữ một"}));
    }
    // A pinned item stays, with the button's message.
    tarnel->views.search->clear();
    tarnel->searchChanged();
    ASSERT_TRUE(press(Qt::Key_P, Qt::ControlModifier));
    EXPECT_TRUE(press(Qt::Key_Delete));
    EXPECT_EQ(hint(), QStringLiteral("Bỏ ghim trước khi xóa"));
    EXPECT_EQ(titles().size(), 2);
    EXPECT_TRUE(tarnel->views.remove->toolTip().contains(QStringLiteral("Delete")));
    EXPECT_TRUE(tarnel->views.remove->toolTip().contains(QStringLiteral("Ctrl+Backspace")));
}

TEST_F(KeyboardTest, CtrlVPastesOnlyIntoTheFieldBeingEditedAndCtrlASelectsItsText) {
    fake.pasteboards.fakeGeneral().setItem(
        {{QString::fromLatin1(NSPasteboardTypeString), QStringLiteral("chú").toUtf8()}});
    tarnel->views.table->setFocus();
    ASSERT_FALSE(tarnel->views.search->hasFocus());
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
    EXPECT_TRUE(tarnel->views.search->text().isEmpty());
    EXPECT_EQ(titles().size(), 3);

    tarnel->views.search->setFocus();
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(tarnel->views.search->text(), QStringLiteral("chú"));
    EXPECT_EQ(titles(), (QStringList{"ghi chú"}));

    // From the list, Ctrl+A brings the focus back and selects the whole search text.
    tarnel->views.table->setFocus();
    EXPECT_TRUE(press(Qt::Key_A, Qt::ControlModifier));
    EXPECT_TRUE(tarnel->views.search->hasFocus());
    EXPECT_EQ(tarnel->views.search->selectedText(), QStringLiteral("chú"));
}

TEST_F(KeyboardTest, ComposingKeepsKeysForTheInputMethod) {
    QInputMethodEvent composing(QStringLiteral("ă"), {});
    QApplication::sendEvent(tarnel->views.search, &composing);
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_FALSE(press(Qt::Key_Escape));
    EXPECT_FALSE(press(Qt::Key_Down));
    EXPECT_TRUE(tarnel->panelVisible());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ă"));
    QApplication::sendEvent(tarnel->views.search, &commit);
    EXPECT_TRUE(press(Qt::Key_Escape));
}

// A sheet is part of the panel's window: it takes the keys while open, and leaving the panel
// for another application hides the panel with its sheet.
TEST_F(KeyboardTest, NoKeyIsRoutedWhileASheetIsOpen) {
    tarnel->wipe();
    QPointer<QWidget> sheet = tarnel->views.sheet;
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(press(Qt::Key_Escape));
    EXPECT_FALSE(press(Qt::Key_Down));
    EXPECT_TRUE(tarnel->panelVisible());
    tarnel->windowDidResignKey();
    fake.timers.advance(1000);
    EXPECT_FALSE(tarnel->panelVisible());
    EXPECT_FALSE(tarnel->views.sheet);
    EXPECT_EQ(titles().size(), 0);  // cleared with the panel, nothing deleted
    EXPECT_EQ(tarnel->store->number("SELECT count(*) FROM clip"), 3);
}

// A deactivation the toolkit reports late, while the window manager already has the panel in
// front again, must not hide it; one confirmed by the window manager does.
TEST_F(KeyboardTest, DeactivationHidesOnlyWhenAnotherApplicationIsInFront) {
    fake.workspace.setFrontmost(fake.workspace.currentApplication());
    tarnel->windowDidResignKey();
    fake.timers.advance(1000);
    EXPECT_TRUE(tarnel->panelVisible());

    fake.workspace.setFrontmost(
        RunningApplication{77, QStringLiteral("org.example.editor"), QStringLiteral("Editor")});
    tarnel->windowDidResignKey();
    EXPECT_TRUE(tarnel->panelVisible());
    fake.timers.advance(1000);
    EXPECT_FALSE(tarnel->panelVisible());

    tarnel->show();
    fake.workspace.setFrontmost(std::nullopt);
    tarnel->windowDidResignKey();
    fake.timers.advance(1000);
    EXPECT_FALSE(tarnel->panelVisible());
}

// Hiding reports a deactivation of its own; the panel shown again moments later, before the
// window manager has focused it, must not be judged by that report.
TEST_F(KeyboardTest, ADeactivationFromAnEarlierShowingNeverHidesTheNextOne) {
    fake.workspace.setFrontmost(
        RunningApplication{77, QStringLiteral("org.example.editor"), QStringLiteral("Editor")});
    tarnel->windowDidResignKey();  // reported while the panel is still visible, as hiding does
    tarnel->close();
    tarnel->show();
    fake.timers.advance(1000);
    EXPECT_TRUE(tarnel->panelVisible());
}

}  // namespace
