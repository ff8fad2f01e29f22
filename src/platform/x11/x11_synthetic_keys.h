// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <xcb/xcb.h>

#include "platform/synthetic_keys.h"

// Copy and paste keystrokes (Ctrl+C, Ctrl+V) through the XTEST extension, on a private
// connection. XTest input is indistinguishable from the keyboard, so it reaches whatever
// window has the focus; the keystroke is therefore sent only while the active window
// (_NET_ACTIVE_WINDOW, its process told by the X-Resource extension) belongs to the target
// process. The user's own keys are never touched: modifiers still held are waited for (up to
// about two seconds, listening to XInput2 raw key events), and a key that is no modifier being
// down, or our own hot key still held (hotKeyHeld, when given), refuses at once. Each XTest
// request is checked. Under Xwayland the keystroke reaches X11 windows only; a native Wayland
// window in front is never the active X11 window, so post() refuses.
// Main thread only; post() may block the thread while it waits.
class X11SyntheticKeys : public SyntheticKeys {
  public:
    // hotKeyHeld: whether one of this process's hot keys is down now (its grab then takes
    // every key, and the target would get only the modifiers).
    explicit X11SyntheticKeys(std::function<bool()> hotKeyHeld = {});
    ~X11SyntheticKeys() override;
    X11SyntheticKeys(const X11SyntheticKeys&) = delete;
    X11SyntheticKeys& operator=(const X11SyntheticKeys&) = delete;

    bool post(Keystroke keystroke, qint64 pid) override;

    // How long post() waits for held modifiers to be let go.
    static constexpr int kReleaseWaitMs = 2000;

  private:
    enum class Keys { Up, ModifiersHeld, OtherHeld, Unknown };
    bool connect();
    qint64 activeWindowPid();
    Keys keysDown();
    // Waits until no key is down; false when a modifier stays down past the wait, another key
    // is down, or the server does not answer.
    bool waitForKeysUp();

    std::function<bool()> hotKeyHeld_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    bool rawEvents_ = false;  // raw key events are selected on the connection
};
