// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_observers.h"

#include <xcb/xinput.h>

// Turns the raw events of an input tap into key-down and left or right mouse-down events for a
// handler. The tap calls in from its read loop, and its current mapping and modifier state
// complete each event. Key presses and releases also maintain a set of held keys, which exposes
// repeats the server did not mark.
X11KeyObserver::X11KeyObserver()
    : tap_(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE,
           [this](const X11InputTap::Raw& r) { raw(r); }) {}

bool X11KeyObserver::enable() {
    // Returning before the reset matters: forgetting held keys while running would make their next
    // repeat look like a new press.
    if (tap_.isOpen()) return true;
    down_.reset();  // releases were missed while not listening
    return tap_.open();
}

void X11KeyObserver::raw(const X11InputTap::Raw& r) {
    // The mask keeps the index within the 256 bits of down_.
    const size_t key = r.detail & 0xff;
    if (r.type == XCB_INPUT_RAW_KEY_RELEASE) {
        down_.reset(key);
        return;
    }
    const bool repeat = r.repeatFlag || down_.test(key);
    down_.set(key);
    if (handler_) handler_(KeyEvent{tap_.keyCodeFor(xcb_keycode_t(key)), tap_.flags(), repeat});
}

X11MouseObserver::X11MouseObserver()
    : tap_(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS, [this](const X11InputTap::Raw& r) {
          if (r.detail != 1 && r.detail != 3) return;  // middle button and wheel
          const MouseButton button = r.detail == 1 ? MouseButton::Left : MouseButton::Right;
          if (handler_) handler_(MouseEvent{button, tap_.flags()});
      }) {}
