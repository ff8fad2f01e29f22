// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_secure_input.h"

#include <QGuiApplication>
#include <cstdlib>

#include "platform/x11/x11_keymap.h"

// Detects a keyboard grab by attempting one on a private connection, opened at the first probe and
// reused until it breaks; a failed connection or missing reply reads as no grab.
X11SecureInput::X11SecureInput(std::function<bool()> ownGrab) : ownGrab_(std::move(ownGrab)) {}

X11SecureInput::~X11SecureInput() {
    if (connection_) xcb_disconnect(connection_);
}

bool X11SecureInput::probeKeyboardGrab() {
    last_ = false;
    // Let the server act on what Qt's connection already asked (an ungrab when a menu closed).
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        x11 && x11->connection()) {
        xcb_connection_t* qt = x11->connection();
        std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    }
    if (!connection_ || xcb_connection_has_error(connection_)) {
        if (connection_) xcb_disconnect(connection_);
        // xcb_connect never returns null, so failure shows only in the error check; the failed
        // connection is kept until the next probe or the destructor releases it.
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return false;
    }
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        connection_,
        xcb_grab_keyboard(connection_, 0, rootWindow(connection_), XCB_CURRENT_TIME,
                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    if (!reply) return false;
    const uint8_t status = reply->status;
    std::free(reply);
    if (status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        // Nothing here waits for a reply, so without the flush the ungrab could stay buffered and
        // the keyboard remain taken.
        xcb_flush(connection_);
        return false;
    }
    const bool held = status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
    // With no callback set, a held keyboard always counts as another client's.
    last_ = held && !(ownGrab_ && ownGrab_());
    return last_;
}
