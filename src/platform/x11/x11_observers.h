// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bitset>

#include "platform/key_observer.h"
#include "platform/mouse_observer.h"
#include "platform/x11/x11_input_tap.h"

// Key-downs of every application from XInput2 raw key events. A press of a key that is
// already down is an auto-repeat (synthetic keys from XTest carry no repeat of their own).
// permitted() means the display offers XInput2 2.2 and XKB. The observer stops when its
// connection to the display drops; enable() reconnects. Under Xwayland only keys typed into
// X11 windows are seen, and nothing says so. Main thread only.
class X11KeyObserver : public KeyObserver {
  public:
    X11KeyObserver();

    bool permitted() override { return X11InputTap::available(); }
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool enable() override;
    void disable() override { tap_.close(); }
    bool isRunning() override { return tap_.isOpen(); }

  private:
    void raw(const X11InputTap::Raw& raw);

    X11InputTap tap_;
    std::bitset<256> down_;
    Handler handler_;
};

// Left and right mouse-downs of every application from XInput2 raw button events, with the
// modifier flags from XKB. Under Xwayland only clicks on X11 windows are seen. Main thread only.
class X11MouseObserver : public MouseObserver {
  public:
    X11MouseObserver();

    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool enable() override { return tap_.open(); }
    void disable() override { tap_.close(); }
    bool isRunning() override { return tap_.isOpen(); }

  private:
    X11InputTap tap_;
    Handler handler_;
};
