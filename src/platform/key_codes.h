// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The keyboard vocabulary the product speaks everywhere, whatever the desktop:
// key codes are the virtual key codes of the keys' positions on a US (ANSI) keyboard
// (A is 0, C is 8, V is 9), hot-key modifiers are the masks of the shortcut encoding, and
// event flags are the modifier bits carried by observed key and mouse events.
// The desktop implementations translate to and from their own codes.

// Modifier masks of a hot-key registration. On Linux Command is Ctrl, Control is Super,
// Option is Alt.
inline constexpr quint32 kCommandKey = 0x100;
inline constexpr quint32 kShiftKey = 0x200;
inline constexpr quint32 kOptionKey = 0x800;
inline constexpr quint32 kControlKey = 0x1000;
inline constexpr quint32 kHotKeyModifiers = kCommandKey | kShiftKey | kOptionKey | kControlKey;

// Modifier flags of an observed key or mouse event.
inline constexpr quint64 kFlagCapsLock = 0x10000;
inline constexpr quint64 kFlagShift = 0x20000;
inline constexpr quint64 kFlagControl = 0x40000;
inline constexpr quint64 kFlagOption = 0x80000;
inline constexpr quint64 kFlagCommand = 0x100000;
inline constexpr quint64 kFlagsShiftControlOptionCommand =
    kFlagShift | kFlagControl | kFlagOption | kFlagCommand;

// A few key codes the product names.
inline constexpr int kKeyCodeC = 8;
inline constexpr int kKeyCodeV = 9;
inline constexpr int kKeyCodeUnknown = -1;

// The key code of a letter 'A'..'Z' (either case); kKeyCodeUnknown for anything else.
int keyCodeForLetter(char letter);

// The upper-case letter whose key has this key code; 0 when it is not a letter key.
char letterForKeyCode(int keyCode);
