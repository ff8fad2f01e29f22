// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "platform/workspace.h"
#include "platform/x11/app_identity.h"
#include "platform/x11/xcb_connection.h"

class QSocketNotifier;

// The workspace on X11 with an EWMH window manager:
// - the frontmost application is the owner of _NET_ACTIVE_WINDOW: its process from the
//   X-Resource extension (else _NET_WM_PID, for clients the server cannot trace), its
//   identifier and name from the window's properties and the desktop files (see
//   identifyApplication); a window of this process is this application;
// - activation is followed through property changes of _NET_ACTIVE_WINDOW on the root window,
//   reported by the server (a sent notification is ignored), on a connection that is replaced
//   when it breaks;
// - bringing to the front sends _NET_ACTIVE_WINDOW to the root window as a pager would
//   (source 2), with the server's current time, for the recorded window while it still
//   belongs to the process and is managed, else for the process's topmost managed window;
// - settings addresses open the desktop's accessibility settings when one is installed
//   (GNOME's or KDE's); input monitoring has no settings page on X11.
// Main thread only.
class X11Workspace : public Workspace {
  public:
    X11Workspace();
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    RunningApplication currentApplication() override;
    bool isTerminated(qint64 pid) override;
    bool openSettingsAddress(const QString& address) override;
    void setActivationHandler(std::function<void()> handler) override;
    bool bringToFront(const RunningApplication& app) override;
    // The owner of _NET_WM_CM_Sn for our screen (x11_compositing.cpp).
    bool hasCompositingManager() override;

    // The application of one window (exposed for tests); std::nullopt when unidentifiable.
    std::optional<RunningApplication> applicationOf(quint32 window);

  private:
    // Listens to activations on a connection of its own; false when none can be made.
    bool watch();
    void takeEvents();
    // The managed window bringToFront() asks for; XCB_NONE when app has none.
    xcb_window_t windowOf(const RunningApplication& app);
    // The server's time now, read from a property change on a window of our own;
    // XCB_CURRENT_TIME when the server does not answer.
    xcb_timestamp_t serverTime();

    XcbConnection x_;
    // Only events arrive here, so its socket shows every one of them to the notifier.
    std::unique_ptr<XcbConnection> events_;
    DesktopFiles desktop_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> handler_;
    std::optional<RunningApplication> last_;
    xcb_atom_t active_ = XCB_NONE;
    xcb_window_t clock_ = XCB_NONE;  // unmapped, on x_, created on first use
};
