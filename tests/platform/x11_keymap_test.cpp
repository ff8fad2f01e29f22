// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "platform/x11/x11_keymap.h"

namespace {

constexpr uint16_t kShift = XCB_MOD_MASK_SHIFT, kCtrl = XCB_MOD_MASK_CONTROL;
constexpr uint16_t kMod1 = XCB_MOD_MASK_1, kMod3 = XCB_MOD_MASK_3, kMod4 = XCB_MOD_MASK_4;

TEST(X11KeymapTest, HotKeyModifiersMapCommandToCtrlControlToSuperOptionToAlt) {
    const X11ModifierMap usual;  // Alt on Mod1, Super on Mod4
    struct Case {
        quint32 modifiers;
        uint16_t mask;
    };
    const Case cases[] = {
        {768, kShift | kCtrl},           // ⇧⌘
        {6144, kMod4 | kMod1},           // ⌃⌥
        {2304, kCtrl | kMod1},           // ⌥⌘
        {4352, kCtrl | kMod4},           // ⌃⌘
        {2560, kShift | kMod1},          // ⇧⌥
        {4608, kMod4 | kShift},          // ⌃⇧
        {2816, kCtrl | kShift | kMod1},  // ⇧⌥⌘
        {0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(x11HotKeyMask(c.modifiers, usual).has_value()) << c.modifiers;
        EXPECT_EQ(*x11HotKeyMask(c.modifiers, usual), c.mask) << c.modifiers;
    }
    // Super on another modifier bit follows the keyboard's mapping.
    X11ModifierMap moved;
    moved.super = kMod3;
    EXPECT_EQ(*x11HotKeyMask(kControlKey | kShiftKey, moved), kMod3 | kShift);
    // Bits outside the four modifiers (Caps Lock, right-hand keys) are refused.
    EXPECT_FALSE(x11HotKeyMask(kCommandKey | 0x400, usual).has_value());
    EXPECT_FALSE(x11HotKeyMask(0x1, usual).has_value());
}

TEST(X11KeymapTest, StateBecomesEventFlags) {
    const X11ModifierMap usual;
    struct Case {
        uint16_t state;
        quint64 flags;
    };
    const Case cases[] = {
        {kCtrl, kFlagCommand},
        {kCtrl | kShift, kFlagCommand | kFlagShift},
        {kMod4, kFlagControl},
        {kMod1, kFlagOption},
        {XCB_MOD_MASK_LOCK | kCtrl, kFlagCapsLock | kFlagCommand},
        {XCB_MOD_MASK_2 | kCtrl, kFlagCommand},  // NumLock is no modifier of ours
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(eventFlags(c.state, usual), c.flags) << c.state;
}

TEST(X11KeymapTest, KeyCodesFollowTheLetterThenThePosition) {
    EXPECT_EQ(keysymForKeyCode(kKeyCodeC), xcb_keysym_t('c'));
    EXPECT_EQ(keysymForKeyCode(kKeyCodeV), xcb_keysym_t('v'));
    EXPECT_EQ(keysymForKeyCode(18), 0u);  // the 1 key is no letter
    struct Case {
        xcb_keycode_t keycode;
        xcb_keysym_t keysym;
        int keyCode;
    };
    const Case cases[] = {
        {54, 'c', 8},           // C on a US layout
        {55, 'v', 9},           // V
        {45, 'c', 8},           // Dvorak puts C elsewhere: the letter wins
        {54, 'C', 8},           // an upper-case first level
        {54, 0x6c3, 8},         // Cyrillic es on the C position: the position answers
        {10, '1', 18},          // the 1 key
        {37, 0xffe3, 55},       // left Ctrl is the Command key
        {133, 0xffeb, 59},      // left Super is the Control key
        {200, 0x1008ff11, -1},  // unknown
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeForX11Key(c.keycode, c.keysym), c.keyCode) << int(c.keycode);
}

}  // namespace
