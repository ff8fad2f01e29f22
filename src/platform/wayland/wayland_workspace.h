// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <list>
#include <memory>

#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/workspace.h"
#include "platform/x11/app_identity.h"

struct wl_seat;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

// The workspace on a wlroots compositor (sway, Hyprland, river, labwc), through the foreign
// toplevel protocol (zwlr_foreign_toplevel_manager_v1) on a Wayland connection of its own:
// - the frontmost application is the owner of the activated toplevel window: its identifier is
//   the window's app_id (for an X11 window under Xwayland, its class), its name the desktop
//   file's of that id, else the app_id. The protocol does not tell the process: it comes from
//   sway's IPC (SWAYSOCK) as the pid of the focused window, when that window is the activated
//   one; elsewhere it stays -1. A window of this process is this application;
// - activation is followed through the toplevels' state events; a change of title, or another
//   window of the same application, is no new activation;
// - bringing to the front asks the compositor to activate the recorded window while it is
//   open, else the application's most recently activated window;
// - settings addresses open the desktop's accessibility settings as on X11;
// - Wayland always composites;
// - this process's windows are floated and placed through sway's IPC, where sway runs.
// Main thread only.
class WaylandWorkspace : public Workspace {
  public:
    explicit WaylandWorkspace(SwayIpc ipc = SwayIpc());
    ~WaylandWorkspace() override;

    // False without a Wayland display or without the foreign toplevel protocol (GNOME, KDE):
    // nothing is then ever in front.
    bool isValid() const;

    std::optional<RunningApplication> frontmostApplication() override;
    RunningApplication currentApplication() override;
    bool isTerminated(qint64 pid) override;
    bool openSettingsAddress(const QString& address) override;
    void setActivationHandler(std::function<void()> handler) override;
    bool bringToFront(const RunningApplication& app) override;

    // The title of the activated window; empty when none is. Titles change with the document
    // shown, so they are no part of the application.
    QString frontmostTitle() const;
    // Takes in what the compositor sent before now (waiting a moment at most).
    void sync();
    // On sway: once the window is mapped (looked for every few milliseconds, for a second at
    // most), asks sway to float it at topLeft. Elsewhere the compositor places it.
    void placeWindow(QWidget& window, const QPoint& topLeft) override;

  private:
    struct Toplevel;
    static void onGlobal(WaylandWorkspace* self, struct wl_registry* registry, uint32_t name,
                         const char* interface, uint32_t version);
    void added(zwlr_foreign_toplevel_handle_v1* handle);
    void changed(Toplevel* toplevel);
    void closed(Toplevel* toplevel);
    Toplevel* front() const;
    // The process of the front window from sway, once per window.
    qint64 processOf(Toplevel* toplevel);
    // Tells the handler once the events that came together are all in: a window let go and
    // another activated are one change, not two.
    void scheduleNotify();
    void notify();

    std::unique_ptr<WaylandConnection> connection_;
    wl_seat* seat_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::list<std::unique_ptr<Toplevel>> toplevels_;
    quint32 nextNumber_ = 1;
    quint64 activations_ = 0;  // orders the windows by their last activation
    SwayIpc ipc_;
    DesktopFiles desktop_;
    std::function<void()> handler_;
    std::optional<RunningApplication> last_;
    QObject context_;                  // receiver of the deferred notification
    std::unique_ptr<QTimer> placing_;  // looks for the window being placed until it is mapped
    bool notifyQueued_ = false;
};
