// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <memory>

#include "platform/wayland/wayland_connection.h"

struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

// The standard keymap (evdev rules, pc105, US layout, no options) as xkbcommon writes it, with
// its terminating zero; empty when xkbcommon cannot compile it.
QByteArray standardKeymap();

// A keyboard of our own on the seat, through zwp_virtual_keyboard_v1, on a Wayland connection
// of its own. It carries the standard keymap, uploaded once, so that its evdev key codes mean
// the same keys to every client (a keymap per keystroke would move the codes of X11 clients
// under Xwayland). The compositor sends the focused window our keys with our keyboard's
// modifiers: keys the user holds on another keyboard do not change them.
// Main thread only.
class VirtualKeyboard {
  public:
    explicit VirtualKeyboard(int syncMs = 300);
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // False without a display, without the protocol, or once the connection broke.
    bool isValid() const;
    // Presses the modifiers (evdev codes of Control, Shift, Alt or Super keys) in order, presses
    // key and lets it go after holdMs, then lets the modifiers go in reverse order; waits until
    // the compositor has taken all of it. False when the connection broke on the way.
    bool sendChord(const QList<quint32>& modifiers, quint32 key, int holdMs);
    // The connection, for a program that only keeps the keyboard on the seat.
    WaylandConnection* connection() const { return connection_.get(); }

  private:
    void key(quint32 code, bool down);
    void modifiers(const QList<quint32>& held);

    std::unique_ptr<WaylandConnection> connection_;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    struct Masks {
        quint32 control = 0, shift = 0, alt = 0, super = 0;
    } masks_;
};
