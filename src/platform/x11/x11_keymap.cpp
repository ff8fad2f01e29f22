// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_keymap.h"

#include <cstdlib>
#include <memory>

#include "platform/key_codes.h"

namespace {

// Translates X keys and modifier bits to the product's key codes and flags, and back.
// readModifierMap() finds which of Mod1 to Mod5 carry Alt, Super and NumLock, and x11HotKeyMask()
// and eventFlags() work from that result, so the caller has to read it again when the keyboard
// mapping changes. Key lookup goes by the keysym first and by the position table second. No state
// is kept between calls.
constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kAltL = 0xffe9, kAltR = 0xffea, kMetaL = 0xffe7, kMetaR = 0xffe8;
constexpr xcb_keysym_t kSuperL = 0xffeb, kSuperR = 0xffec;

// X keycode (evdev code + 8) to US-layout key code, for keys without a Latin letter keysym.
struct Position {
    uint8_t keycode;
    int8_t keyCode;
};
constexpr Position kPositions[] = {
    // letters
    {24, 12},
    {25, 13},
    {26, 14},
    {27, 15},
    {28, 17},
    {29, 16},
    {30, 32},
    {31, 34},
    {32, 31},
    {33, 35},
    {38, 0},
    {39, 1},
    {40, 2},
    {41, 3},
    {42, 5},
    {43, 4},
    {44, 38},
    {45, 40},
    {46, 37},
    {52, 6},
    {53, 7},
    {54, 8},
    {55, 9},
    {56, 11},
    {57, 45},
    {58, 46},
    // digits 1..0
    {10, 18},
    {11, 19},
    {12, 20},
    {13, 21},
    {14, 23},
    {15, 22},
    {16, 26},
    {17, 28},
    {18, 25},
    {19, 29},
    // Escape, Backspace, Tab, Return, Space, arrows
    {9, 53},
    {22, 51},
    {23, 48},
    {36, 36},
    {65, 49},
    {111, 126},
    {116, 125},
    {113, 123},
    {114, 124},
    // modifiers: Ctrl is Command, Super is Control, Alt is Option
    {37, 55},
    {105, 54},
    {50, 56},
    {62, 60},
    {64, 58},
    {108, 61},
    {133, 59},
    {134, 62},
    {66, 57},
};

}  // namespace

// An unknown bit fails the whole mask instead of being dropped, which would yield a combination
// with fewer modifiers than asked for. With Alt on Mod1, Command and Option give 0x04 | 0x08 =
// 0x0c.
std::optional<uint16_t> x11HotKeyMask(quint32 modifiers, const X11ModifierMap& map) {
    if (modifiers & ~kHotKeyModifiers) return std::nullopt;
    uint16_t mask = 0;
    if (modifiers & kCommandKey) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kShiftKey) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kOptionKey) mask |= map.alt;
    if (modifiers & kControlKey) mask |= map.super;
    return mask;
}

// Bits without a counterpart, such as NumLock, are ignored: with the default map, state 0x15
// (Shift, Control, Mod2) gives the Shift and Command flags only.
quint64 eventFlags(uint16_t state, const X11ModifierMap& map) {
    quint64 flags = 0;
    if (state & XCB_MOD_MASK_CONTROL) flags |= kFlagCommand;
    if (state & XCB_MOD_MASK_SHIFT) flags |= kFlagShift;
    if (state & XCB_MOD_MASK_LOCK) flags |= kFlagCapsLock;
    if (map.alt && (state & map.alt)) flags |= kFlagOption;
    if (map.super && (state & map.super)) flags |= kFlagControl;
    return flags;
}

xcb_keysym_t keysymForKeyCode(int keyCode) {
    const char letter = letterForKeyCode(keyCode);
    // Latin letter keysyms equal their ASCII codes, so 'C' becomes 'c', 0x63. The arithmetic
    // relies on an upper-case letter.
    return letter ? xcb_keysym_t(letter - 'A' + 'a') : 0;
}

// Keycode 38 with keysym 'q', as on a French layout, gives the code of Q; with a Cyrillic keysym
// it falls through to the table and gives 0. Zero is thus a real key code, not a failure.
int keyCodeForX11Key(xcb_keycode_t keycode, xcb_keysym_t firstKeysym) {
    if (firstKeysym >= 'a' && firstKeysym <= 'z') return keyCodeForLetter(char(firstKeysym));
    if (firstKeysym >= 'A' && firstKeysym <= 'Z') return keyCodeForLetter(char(firstKeysym));
    for (const Position& p : kPositions) {
        if (p.keycode == keycode) return p.keyCode;
    }
    return kKeyCodeUnknown;
}

X11ModifierMap readModifierMap(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    // Zero marks a modifier as not found yet, which the defaults of X11ModifierMap could not
    // express.
    X11ModifierMap found{0, 0, 0};
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
        &std::free);
    if (reply && symbols) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        // Indices 3..7 are Mod1..Mod5; Shift, Lock and Control are fixed.
        for (int index = 3; index < 8; ++index) {
            const uint16_t bit = uint16_t(1u << index);
            for (int k = 0; k < perModifier; ++k) {
                // The keycodes form one flat array with a row for each modifier. With 4 per
                // modifier, Mod1 (index 3) has entries 12 to 15 and bit 1 << 3 = 8.
                const xcb_keycode_t code = codes[index * perModifier + k];
                // Rows are padded with zeros where a modifier has fewer keys.
                if (code == 0) continue;
                // The columns are the keysyms without and with Shift, so a Meta that is reached
                // through Shift counts too.
                for (int column = 0; column < 2; ++column) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, column);
                    // The first match wins for each of the three, so the lowest modifier is taken
                    // when a key appears under several.
                    if (sym == kNumLock && !found.numLock) found.numLock = bit;
                    if ((sym == kAltL || sym == kAltR || sym == kMetaL || sym == kMetaR) &&
                        !found.alt)
                        found.alt = bit;
                    if ((sym == kSuperL || sym == kSuperR) && !found.super) found.super = bit;
                }
            }
        }
    }
    // Starts from the defaults, and Alt and Super replace theirs only when found, so neither mask
    // ends up as zero.
    X11ModifierMap map;
    if (found.alt) map.alt = found.alt;
    if (found.super) map.super = found.super;
    if (reply) map.numLock = found.numLock;  // a keyboard without NumLock has none
    return map;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (!setup) return XCB_WINDOW_NONE;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // With no screens left in the iterator, its data must not be read.
    if (!it.rem) return XCB_WINDOW_NONE;
    return it.data->root;
}
