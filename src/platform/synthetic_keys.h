#pragma once

#include <QtGlobal>

// The two keystrokes the product sends to another application.
enum class Keystroke {
    Copy,   // ⌘C, Ctrl+C on Linux
    Paste,  // ⌘V, Ctrl+V on Linux
};

// Synthetic keystrokes delivered to the frontmost application only.
// Main thread only.
class SyntheticKeys {
  public:
    virtual ~SyntheticKeys() = default;

    // Sends the keystroke when the application in front belongs to process pid. Modifiers the
    // user is still holding are released for the keystroke and pressed again after it, so the
    // application sees exactly the copy or paste combination.
    // False, with nothing sent, for pid <= 0, when another process is in front, or when the
    // desktop cannot send synthetic keys.
    virtual bool post(Keystroke keystroke, qint64 pid) = 0;
};
