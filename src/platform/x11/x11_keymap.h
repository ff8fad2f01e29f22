// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <optional>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// Translation between the product's keyboard vocabulary (key_codes.h) and X11's.
// Command is Ctrl, Control is Super, Option is Alt, Shift is Shift. Which X modifier bit
// carries Alt, Super and NumLock depends on the keyboard's modifier mapping.

struct X11ModifierMap {
    uint16_t alt = XCB_MOD_MASK_1;
    uint16_t super = XCB_MOD_MASK_4;
    uint16_t numLock = XCB_MOD_MASK_2;  // 0 when the keyboard has no NumLock
};

// The X modifier mask of a hot-key modifier mask; std::nullopt when it holds other bits.
std::optional<uint16_t> x11HotKeyMask(quint32 modifiers, const X11ModifierMap& map);

// The event flags (kFlagShift, ...) of an X modifier state.
quint64 eventFlags(uint16_t state, const X11ModifierMap& map);

// The keysym of a letter key code (lower case); 0 for key codes that are not letters.
xcb_keysym_t keysymForKeyCode(int keyCode);

// The key code of the key at an X keycode: the letter its first keysym names when that is a
// Latin letter (so the letters follow the user's layout, as applications do), otherwise the
// US-layout key at that position (evdev keycodes). -1 when neither is known.
int keyCodeForX11Key(xcb_keycode_t keycode, xcb_keysym_t firstKeysym);

// Reads the modifier mapping. Falls back to Mod1/Mod4/Mod2 for what it cannot find.
// Main thread of the connection's owner; one round trip.
X11ModifierMap readModifierMap(xcb_connection_t* connection, xcb_key_symbols_t* symbols);

// The first screen's root window, or XCB_WINDOW_NONE.
xcb_window_t rootWindow(xcb_connection_t* connection);
