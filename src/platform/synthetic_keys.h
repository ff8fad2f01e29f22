// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The keystrokes the product sends to another application.
enum class Keystroke {
    Copy,           // ⌘C, Ctrl+C on Linux
    Paste,          // ⌘V, Ctrl+V on Linux
    TerminalPaste,  // Ctrl+Shift+V: a terminal's paste of the clipboard
    InsertPaste,    // Shift+Insert: xterm's paste of the primary selection
};

// Synthetic keystrokes delivered to the frontmost application only.
// Main thread only.
class SyntheticKeys {
  public:
    virtual ~SyntheticKeys() = default;

    // Sends the keystroke when the application in front belongs to process pid, so that the
    // application sees exactly the copy or paste combination. The user's keys are never
    // released or pressed for them: when the user still holds modifiers, post() waits (up to
    // about two seconds, blocking the caller) for them to be let go.
    // False, with nothing sent, for pid <= 0, when another process is in front (also after
    // the wait), when modifiers stay held past the wait, when a key that is no modifier is
    // down or one of this application's hot keys is still held, or when the desktop cannot
    // send synthetic keys or refuses them.
    virtual bool post(Keystroke keystroke, qint64 pid) = 0;
};

// Where the desktop lets no application send keys to another (GNOME on Wayland): nothing is
// ever sent; pasting goes through accessibility alone.
class NoSyntheticKeys : public SyntheticKeys {
  public:
    bool post(Keystroke, qint64) override { return false; }
};
