// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Secure keyboard input, keyboard half: another application holding the whole keyboard to
// itself (password prompts do). Probing can cost the user a keystroke typed at that very
// moment, so probe only when a user action asks (a copy seen, a hot key after its release, a
// menu command, the panel opening), never from a timer; timed checks read the last answer.
// Grabs held by this process itself never count. Main thread only.
class SecureInput {
  public:
    virtual ~SecureInput() = default;

    // Probes now: true while another application holds the keyboard. False when none does or
    // the desktop cannot be asked. The answer is kept for lastKeyboardGrab().
    virtual bool probeKeyboardGrab() = 0;

    // The last probe's answer, without probing; false before the first probe.
    virtual bool lastKeyboardGrab() const = 0;
};

// Where no application can hold the whole keyboard in a way others could see (Wayland), the
// keyboard half never answers true; a focused password field is the accessibility half's.
class NoKeyboardGrab : public SecureInput {
  public:
    bool probeKeyboardGrab() override { return false; }
    bool lastKeyboardGrab() const override { return false; }
};
