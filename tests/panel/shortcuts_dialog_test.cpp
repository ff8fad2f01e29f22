// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcuts dialog's rules: three different keys, Super+Alt+C kept for the shared Ctrl+C,
// and a taken key leaving the previous setup in place.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <algorithm>

#include "panel_fixture.h"
#include "platform/key_codes.h"
#include "shortcuts/dialog.h"
#include "shortcuts/shortcut.h"

namespace {

TEST(ShortcutsDialog, ConflictRule) {
    struct Case {
        ShortcutChoice choice;
        bool refused;
    };
    const Case cases[] = {
        {{151, 132, 28}, false}, {{151, 132, 182}, false},
        {{151, 28, 182}, true},  // the selection key is the shared Ctrl+C's fallback
        {{28, 132, 182}, true},  {{151, 151, 28}, true},
        {{151, 132, 132}, true}, {{151, 132, 151}, true},
    };
    for (const Case& c : cases) {
        const auto message = shortcutConflict(c.choice);
        EXPECT_EQ(message.has_value(), c.refused)
            << c.choice.open << " " << c.choice.selection << " " << c.choice.save;
        if (message) {
            EXPECT_EQ(*message,
                      QStringLiteral("Chọn ba phím khác nhau · Super+Alt+C dự phòng cho Ctrl+C"));
        }
    }
    EXPECT_EQ(shortcutRow(182).modifier, 1);
    EXPECT_EQ(shortcutRow(182).letter, 2);
    EXPECT_EQ(shortcutRow(151).modifier, 5);
    EXPECT_EQ(shortcutRow(151).letter, 21);
}

class DialogTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        tarnel->configure();
        open();
    }
    qint64 stored(const char* key) { return fake.settings.integer(key).value_or(-1); }
};

TEST_F(DialogTest, AppliesThreeDifferentKeys) {
    applyShortcuts(*tarnel, {0 * 26 + 21, 132, 28});  // Ctrl+Shift+V opens
    EXPECT_EQ(stored(defaults::showKey), 21);
    EXPECT_EQ(tarnel->registered.showKey, 21);
    EXPECT_TRUE(tarnel->registered.hotShow && tarnel->registered.hotSave &&
                tarnel->registered.hotSelection);
    EXPECT_EQ(hint(), QStringLiteral("Đã cập nhật phím tắt"));
}

TEST_F(DialogTest, ConflictStoresNothing) {
    applyShortcuts(*tarnel, {151, 28, 182});
    EXPECT_FALSE(fake.settings.contains(defaults::saveKey));
    EXPECT_EQ(hint(), QStringLiteral("Chọn ba phím khác nhau · Super+Alt+C dự phòng cho Ctrl+C"));
}

TEST_F(DialogTest, TakenKeyKeepsThePreviousSetup) {
    fake.settings.setInteger(defaults::saveKey, 27);  // Super+Alt+B, stored before
    tarnel->configure();
    // Super+Shift+X is held by another application.
    fake.hotKeys.markTaken(keyCodeForLetter('X'), kShortcutModifiers[5].mask);
    applyShortcuts(*tarnel, {151, 5 * 26 + 23, 28});
    EXPECT_EQ(stored(defaults::selectionKey), 132);
    EXPECT_EQ(stored(defaults::showKey), 151);
    EXPECT_EQ(stored(defaults::saveKey), 27);
    EXPECT_EQ(tarnel->registered.selectionKey, 132);
    EXPECT_TRUE(tarnel->registered.hotSelection);
    EXPECT_EQ(hint(), QStringLiteral("Phím bị trùng · đã giữ cấu hình trước"));
}

TEST_F(DialogTest, SharedCopyWaitsForItsPermission) {
    fake.keyObserver.setPermitted(false);
    applyShortcuts(*tarnel, {151, 132, 182});
    EXPECT_EQ(stored(defaults::saveKey), 182);
    EXPECT_EQ(tarnel->registered.saveKey, 28);
    EXPECT_EQ(hint(), QStringLiteral("Dùng Super+Alt+C trong khi chờ quyền cho Ctrl+C"));
}

TEST_F(DialogTest, OpensOnceAndGreysTheSaveRowWhileCtrlCIsShared) {
    fake.settings.setInteger(defaults::saveKey, 182);
    tarnel->configure();
    tarnel->shortcuts();
    ASSERT_TRUE(tarnel->views.sheet);
    QPointer<QWidget> first = tarnel->views.sheet;
    tarnel->shortcuts();
    EXPECT_EQ(tarnel->views.sheet, first);
    QList<QWidget*> saveRow;
    for (QWidget* child : first->findChildren<QWidget*>())
        if (child->property("tag").toInt() == 7) saveRow.append(child);
    ASSERT_EQ(saveRow.size(), 2);
    for (QWidget* box : saveRow) EXPECT_FALSE(box->isEnabled());
    tarnel->copyMode(false);
    for (QWidget* box : saveRow) EXPECT_TRUE(box->isEnabled());
    // Cancel changes nothing.
    static_cast<QDialog*>(first.data())->reject();
    EXPECT_FALSE(tarnel->views.sheet);
    EXPECT_EQ(stored(defaults::saveKey), 182);
}

// The dialog belongs to the panel: hiding the panel (a click on the tray icon) cancels it,
// so it neither floats alone nor keeps the panel from opening again.
TEST_F(DialogTest, NamesTheCommandsToBindWhereTheKeysDoNotReachEveryWindow) {
    // What the dialog shows: the commands, and whether the key fields are there.
    const auto shown = [this](bool* keyFields) {
        tarnel->shortcuts();
        bool found = false;
        for (const QLabel* label : tarnel->views.sheet->findChildren<QLabel*>())
            found = found || (label->text().contains("tarnel --open") &&
                              label->text().contains("tarnel --save") &&
                              label->text().contains("tarnel --copy-selection"));
        const QList<QComboBox*> boxes = tarnel->views.sheet->findChildren<QComboBox*>();
        *keyFields =
            !boxes.isEmpty() && std::none_of(boxes.begin(), boxes.end(),
                                             [](const QComboBox* box) { return box->isHidden(); });
        tarnel->views.sheet->close();
        return found;
    };
    bool keyFields = false;
    EXPECT_FALSE(shown(&keyFields));
    EXPECT_TRUE(keyFields);
    // Keys that reach X11 windows only: both.
    fake.hotKeys.setReachEveryWindow(false);
    EXPECT_TRUE(shown(&keyFields));
    EXPECT_TRUE(keyFields);
    // No key at all: the commands instead of the key fields.
    fake.hotKeys.setReachNoWindow();
    EXPECT_TRUE(shown(&keyFields));
    EXPECT_FALSE(keyFields);
}

// Where keys cannot be seen, sharing Ctrl+C says that a copy by the application in front is
// what is saved.
TEST_F(DialogTest, SharingSaysWhatItTakesWhereKeysCannotBeSeen) {
    const auto label = [this] {
        tarnel->shortcuts();
        QString text;
        for (const QCheckBox* box : tarnel->views.sheet->findChildren<QCheckBox*>())
            text += box->text();
        tarnel->views.sheet->close();
        return text;
    };
    EXPECT_FALSE(label().contains(QStringLiteral("ứng dụng phía trước sao chép")));
    fake.keyObserver.setSeesKeys(false);
    EXPECT_TRUE(label().contains(QStringLiteral("ứng dụng phía trước sao chép")));
}

TEST_F(DialogTest, HidingThePanelCancelsTheDialog) {
    tarnel->shortcuts();
    QPointer<QWidget> dialog = tarnel->views.sheet;
    ASSERT_TRUE(dialog);
    tarnel->close();
    EXPECT_FALSE(tarnel->views.sheet);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_FALSE(fake.settings.contains(defaults::showKey));  // nothing applied
    tarnel->show();
    EXPECT_TRUE(tarnel->panelVisible());
}

}  // namespace
