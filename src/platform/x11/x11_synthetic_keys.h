#pragma once

#include <xcb/xcb.h>

#include "platform/synthetic_keys.h"

// Copy and paste keystrokes (Ctrl+C, Ctrl+V) through the XTEST extension, on a private
// connection. XTest input is indistinguishable from the keyboard, so it reaches whatever
// window has the focus; the keystroke is therefore sent only while the active window
// (_NET_ACTIVE_WINDOW) belongs to the target process. Modifier keys still held are released
// first and pressed again after. Under Xwayland the keystroke reaches X11 windows only; a
// native Wayland window in front is never the active X11 window, so post() refuses.
// Main thread only.
class X11SyntheticKeys : public SyntheticKeys {
  public:
    X11SyntheticKeys() = default;
    ~X11SyntheticKeys() override;
    X11SyntheticKeys(const X11SyntheticKeys&) = delete;
    X11SyntheticKeys& operator=(const X11SyntheticKeys&) = delete;

    bool post(Keystroke keystroke, qint64 pid) override;

  private:
    bool connect();
    qint64 activeWindowPid();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};
