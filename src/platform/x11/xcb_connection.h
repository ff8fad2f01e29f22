// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdlib>
#include <memory>
#include <optional>

// A private xcb connection with atom and property helpers. Failures are empty answers.
// One thread at a time.
// An xcb reply, freed when it goes out of scope.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* raw) {
    return Reply<T>(raw, &std::free);
}

// The process that created a window, through the X-Resource extension; -1 when unknown
// (no extension, or a client the server cannot trace to a local process).
qint64 windowProcess(xcb_connection_t* c, xcb_window_t window);

// The process behind a window: the server's answer (windowProcess), and only when the server
// cannot tell, the window's own _NET_WM_PID (netWmPid: that atom), which any window may set
// to any number. -1 when unknown.
qint64 windowOwnerProcess(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netWmPid);

class XcbConnection {
  public:
    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    // False when the display could not be opened or the connection broke.
    bool isValid() const;
    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }

    // The atom of a name, interned once; XCB_NONE on failure.
    xcb_atom_t atom(const char* name);

    struct Property {
        xcb_atom_t type = XCB_NONE;
        int format = 0;
        QByteArray bytes;
    };
    // A window's property, at most maxBytes of it; std::nullopt when absent or on error.
    std::optional<Property> property(xcb_window_t window, xcb_atom_t property,
                                     qint64 maxBytes = 65536);

  private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    QHash<QByteArray, xcb_atom_t> atoms_;
};
