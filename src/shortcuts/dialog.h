// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shortcuts dialog: three rows (open, copy selection, save), each a modifier combination
// and a letter, and the choice to save on the user's own Ctrl+C instead. Its rules are plain
// functions so they can be checked without a window.

#include <QString>
#include <optional>

class Tarnel;

// What the dialog's rows and checkbox say. `save` is kSharedCopyShortcut (182) when the
// shared Ctrl+C is chosen.
struct ShortcutChoice {
    int open = 0;
    int selection = 0;
    int save = 0;
};

// The save shortcut that is really registered: Super+Alt+C stands in for the shared Ctrl+C.
int effectiveSaveShortcut(int save);

// The message refusing a choice whose three shortcuts are not all different (the shared
// Ctrl+C counting as Super+Alt+C); std::nullopt when the choice can be applied.
std::optional<QString> shortcutConflict(const ShortcutChoice& choice);

// Applies a choice: stores it and registers it again. A conflict is refused with its message
// and nothing is stored. When a combination is taken, the previous values are stored and
// registered again and the user is told. Shows the outcome in the panel's status line.
void applyShortcuts(Tarnel& tarnel, const ShortcutChoice& choice);

// The row values the dialog starts with for a stored shortcut value: its modifier index and
// letter index; the shared Ctrl+C shows as Super+Alt+C.
struct ShortcutRow {
    int modifier = 0;
    int letter = 0;
};
ShortcutRow shortcutRow(int value);
