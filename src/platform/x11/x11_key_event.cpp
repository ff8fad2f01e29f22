// SPDX-License-Identifier: GPL-3.0-or-later
// Key events on X11: the native scan code is the X keycode, the native virtual key the keysym.
#include "platform/key_codes.h"
#include "platform/key_event.h"
#include "platform/x11/x11_keymap.h"

int keyCodeOfKeyEvent(quint32 nativeScanCode, quint32 nativeVirtualKey) {
    if (nativeScanCode == 0 || nativeScanCode > 255) return kKeyCodeUnknown;
    return keyCodeForX11Key(xcb_keycode_t(nativeScanCode), xcb_keysym_t(nativeVirtualKey));
}
