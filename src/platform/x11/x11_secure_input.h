// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <xcb/xcb.h>

#include "platform/secure_input.h"

// The keyboard-grab probe: a private connection tries to grab the keyboard and lets go at
// once. "Already grabbed" means some client holds the keyboard, which password prompts do.
// The X server does not say which client holds a grab, so the caller says when the holder
// may be this process (ownGrab: a hot key still down, an open popup menu); such a grab does
// not count. Before probing, Qt's own connection is synchronised, so a grab this process has
// just released is gone. Each probe briefly takes the keyboard: a key typed during that
// instant is lost, so probe only when the user acts. Under Xwayland a Wayland client's grab is
// invisible here. Main thread only.
class X11SecureInput : public SecureInput {
  public:
    explicit X11SecureInput(std::function<bool()> ownGrab = {});
    ~X11SecureInput() override;
    X11SecureInput(const X11SecureInput&) = delete;
    X11SecureInput& operator=(const X11SecureInput&) = delete;

    bool probeKeyboardGrab() override;
    bool lastKeyboardGrab() const override { return last_; }

  private:
    std::function<bool()> ownGrab_;
    xcb_connection_t* connection_ = nullptr;
    bool last_ = false;
};
