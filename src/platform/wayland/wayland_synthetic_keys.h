// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <memory>

#include "platform/synthetic_keys.h"

// A keystroke as evdev codes: its modifiers in the order they are pressed, and its key.
struct EvdevChord {
    QList<quint32> modifiers;
    quint32 key = 0;
};
EvdevChord evdevChord(Keystroke keystroke);

class VirtualKeyboard;
class Workspace;

// Synthetic keystrokes on a wlroots compositor through a virtual keyboard of our own
// (zwp_virtual_keyboard_v1, standard keymap, evdev codes of the left Control key and the
// letter). The application in front is the workspace's.
// On Wayland a client sees the keyboard only while one of its windows has the focus, so the
// keys the user holds cannot be known or waited for; the compositor sends our keystroke with
// the modifiers of our own keyboard, so held modifiers do not change it.
// Main thread only.
class WaylandSyntheticKeys : public SyntheticKeys {
  public:
    // workspace tells the application in front; it outlives this object.
    explicit WaylandSyntheticKeys(Workspace& workspace);
    ~WaylandSyntheticKeys() override;

    // False, with nothing sent, for pid <= 0, when another process is in front (or the
    // workspace cannot tell the process), or when the compositor offers no virtual keyboard.
    bool post(Keystroke keystroke, qint64 pid) override;

  private:
    Workspace& workspace_;
    std::unique_ptr<VirtualKeyboard> keyboard_;  // made on first use, again after a break
};
