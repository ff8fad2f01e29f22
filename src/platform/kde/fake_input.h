// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <memory>

#include "platform/wayland/wayland_connection.h"

struct org_kde_kwin_fake_input;

// KWin's fake input (org_kde_kwin_fake_input, version 4 for keys), on a Wayland connection of
// its own. KWin offers it to a client whose desktop entry lists it in X-KDE-Wayland-Interfaces.
// Keys are evdev codes that KWin reads through the seat's own keymap, as from a real keyboard,
// so the focused window receives them with the modifiers they press.
// Main thread only.
class FakeInput {
  public:
    explicit FakeInput(int syncMs = 300);
    ~FakeInput();
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    // False without a display, without the protocol (or an older version without keys), or
    // once the connection broke.
    bool isValid() const;
    // Presses the modifiers (evdev codes) in order, presses key and lets it go after holdMs,
    // then lets the modifiers go in reverse order; waits until KWin has taken all of it.
    // False when the connection broke on the way.
    bool sendChord(const QList<quint32>& modifiers, quint32 key, int holdMs);
    // Moves the pointer to (x, y) in the compositor's global coordinates.
    bool movePointer(double x, double y);

  private:
    std::unique_ptr<WaylandConnection> connection_;
    org_kde_kwin_fake_input* input_ = nullptr;
};
