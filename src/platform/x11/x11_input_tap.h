// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/x11/x11_keymap.h"

class QSocketNotifier;

// The shared machinery of the key and mouse observers: a private X connection that listens
// to XInput2 raw events on the root window (they arrive whatever window has the focus, even
// for keys another client grabbed) and follows the modifier state through XKB state
// notifications, which the server sends before the key they accompany. Listen-only: raw
// events cannot be changed or swallowed. Events are read on the main thread through a
// QSocketNotifier on the connection.
class X11InputTap {
  public:
    struct Raw {
        uint16_t type;    // XCB_INPUT_RAW_KEY_PRESS, _RELEASE or XCB_INPUT_RAW_BUTTON_PRESS
        uint32_t detail;  // X keycode or button number
        bool repeatFlag;  // the server marked the event as an auto-repeat
    };
    using Sink = std::function<void(const Raw&)>;

    // xiMask: the XCB_INPUT_XI_EVENT_MASK_RAW_* bits to listen to.
    X11InputTap(uint32_t xiMask, Sink sink);
    ~X11InputTap();
    X11InputTap(const X11InputTap&) = delete;
    X11InputTap& operator=(const X11InputTap&) = delete;

    // Whether the display offers XInput2 (2.2) and XKB. Opens and closes a connection.
    static bool available();

    // Connects and starts listening; true on success or when already open.
    bool open();
    void close();
    // Open and the connection still alive.
    bool isOpen();

    // The modifier flags (kFlagShift, ...) in effect now.
    quint64 flags() const { return eventFlags(mods_, map_); }
    // The product's key code of an X keycode, following the current keyboard mapping.
    int keyCodeFor(xcb_keycode_t keycode);

  private:
    void read();
    void refreshKeyboard();

    uint32_t xiMask_;
    Sink sink_;
    xcb_connection_t* connection_ = nullptr;
    xcb_key_symbols_t* symbols_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    X11ModifierMap map_;
    uint8_t xiOpcode_ = 0;
    uint8_t xkbFirstEvent_ = 0;
    uint16_t mods_ = 0;
};
