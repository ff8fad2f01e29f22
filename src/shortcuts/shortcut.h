// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The encoding of the three global shortcuts and the helpers around it.
//
// A shortcut value is one integer: 0 to 181 is modifier index × 26 + letter index (A is 0,
// Z is 25; the modifier index selects a row of kShortcutModifiers), and 182
// (kSharedCopyShortcut) means the save shortcut is the user's own Ctrl+C, which only the save
// shortcut may hold. The letter's key code is keyCodeForLetter (platform/key_codes.h).
//
// Modifier glyphs are kept as the product writes them (⌘ ⌃ ⌥ ⇧); every label shown to the
// user goes through keyNames, so ⌃⇧V reads "Super+Shift+V" and ⌘C reads "Ctrl+C".

#include <QString>
#include <array>

#include "platform/hot_keys.h"
#include "platform/key_codes.h"

class Settings;

// One row of the modifier table: the glyphs and the hot-key modifier mask.
struct ShortcutModifier {
    const char* glyphs;
    quint32 mask;
};

inline constexpr std::array<ShortcutModifier, 7> kShortcutModifiers = {{
    {"⇧⌘", kShiftKey | kCommandKey},                // 768
    {"⌃⌥", kControlKey | kOptionKey},               // 6144
    {"⌥⌘", kOptionKey | kCommandKey},               // 2304
    {"⌃⌘", kControlKey | kCommandKey},              // 4352
    {"⇧⌥", kShiftKey | kOptionKey},                 // 2560
    {"⌃⇧", kControlKey | kShiftKey},                // 4608
    {"⇧⌥⌘", kShiftKey | kOptionKey | kCommandKey},  // 2816
}};

// Highest value that names a letter with a modifier row.
inline constexpr int kLastShortcut = 181;

// Defaults: Super+Shift+V opens the panel, Super+Alt+C saves, Super+Shift+C copies the selection.
inline constexpr int kDefaultShowShortcut = 151;
inline constexpr int kDefaultSaveShortcut = 28;
inline constexpr int kDefaultSelectionShortcut = 132;

// Hot-key ids under the signature kHotKeySignature.
inline constexpr quint32 kShowHotKey = 1;
inline constexpr quint32 kSaveHotKey = 2;
inline constexpr quint32 kSelectionHotKey = 3;

// The stored value under key, when one is stored and is 0 to 181, or is 182 while fallback is
// the save shortcut's default (only "saveKey" may hold the shared Ctrl+C); fallback otherwise
// (missing, negative, out of range or not an integer).
int storedShortcut(Settings& settings, const QString& key, int fallback);

// Registers the value's combination under {kHotKeySignature, id} and keeps the registration in
// *ref. A value outside 0…181 (182 included) registers nothing and answers false; so does a
// combination the desktop refuses or one already registered here. *ref is 0 after a failure.
bool registerHotKey(HotKeys& hotKeys, int value, quint32 id, HotKeyRef* ref);

// The shortcut as the user reads it: "Super+Shift+V" for 151, "Ctrl+C" for 182. Empty for a
// value that is neither.
QString shortcutLabel(int value);
