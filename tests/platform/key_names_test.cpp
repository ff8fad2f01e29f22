// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "platform/key_names.h"
#include "platform/mouse_observer.h"

namespace {

// Checks how shortcuts are shown and encoded: glyphs inside running text become Linux key names,
// letters map to key codes and back, and a mouse press is classed as a context click or not. The
// three tests are independent and call pure functions or build a value in place, so their order
// does not matter.
TEST(KeyNamesTest, WritesGlyphsTheLinuxWay) {
    struct Case {
        const char* glyphs;
        const char* linux;
    };
    // A run of glyphs is written in the order Super, Ctrl, Alt, Shift whatever order it came in,
    // and a repeated glyph counts once. A plus follows only if a key does, so a lone "⌘" is plain
    // "Ctrl".
    const Case cases[] = {
        {"⌃⇧V", "Super+Shift+V"},
        {"⌘C", "Ctrl+C"},
        {"⌃⌥C", "Super+Alt+C"},
        {"⇧⌥⌘", "Ctrl+Alt+Shift"},
        {"⇧⌘", "Ctrl+Shift"},
        {"⌃⌘", "Super+Ctrl"},
        {"⌥⌘C", "Ctrl+Alt+C"},
        {"⌘Y Xem lớn", "Ctrl+Y Xem lớn"},
        {"Tab Đổi nhóm    ↑↓ Chọn    ⌘V Dán sau khi sao chép",
         "Tab Đổi nhóm    ↑↓ Chọn    Ctrl+V Dán sau khi sao chép"},
        {"Bật quyền lưu bằng ⌘C…", "Bật quyền lưu bằng Ctrl+C…"},
        {"Xem ảnh lớn (⌘Y)", "Xem ảnh lớn (Ctrl+Y)"},
        {"Chọn ba phím khác nhau · ⌃⌥C dự phòng cho ⌘C",
         "Chọn ba phím khác nhau · Super+Alt+C dự phòng cho Ctrl+C"},
        {"⇧Tab", "Shift+Tab"},
        {"⌘Delete", "Ctrl+Delete"},
        {"⌘⌘C", "Ctrl+C"},
        {"Mở danh sách", "Mở danh sách"},
        {"", ""},
        {"⌘", "Ctrl"},
        {"a⌘", "aCtrl"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyNames(QString::fromUtf8(c.glyphs)), QString::fromUtf8(c.linux))
            << "case: " << c.glyphs;
    }
}

TEST(KeyCodesTest, LetterTableRoundTrips) {
    EXPECT_EQ(keyCodeForLetter('C'), 8);
    EXPECT_EQ(keyCodeForLetter('v'), 9);
    // 'A' has code 0, so zero cannot be used to mean "no key".
    EXPECT_EQ(keyCodeForLetter('A'), 0);
    EXPECT_EQ(keyCodeForLetter('Z'), 6);
    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', which catches a range check that is off
    // by one.
    EXPECT_EQ(keyCodeForLetter('@'), kKeyCodeUnknown);
    EXPECT_EQ(keyCodeForLetter('['), kKeyCodeUnknown);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        EXPECT_EQ(letterForKeyCode(keyCodeForLetter(letter)), letter) << letter;
    }
    EXPECT_EQ(letterForKeyCode(10), 0);  // a digit key
    EXPECT_EQ(letterForKeyCode(-1), 0);
}

TEST(MouseEventTest, ContextClickIsRightOrControlLeft) {
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_TRUE((MouseEvent{MouseButton::Right, 0}).isContextClick());
    EXPECT_TRUE((MouseEvent{MouseButton::Left, kFlagControl}).isContextClick());
    EXPECT_TRUE((MouseEvent{MouseButton::Left, kFlagControl | kFlagShift}).isContextClick());
    EXPECT_FALSE((MouseEvent{MouseButton::Left, 0}).isContextClick());
    EXPECT_FALSE((MouseEvent{MouseButton::Left, kFlagCommand}).isContextClick());
}

}  // namespace
