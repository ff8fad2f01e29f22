// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/workspace.h"
#include "platform/x11/app_identity.h"
#include "platform/x11/atspi_accessibility.h"

// The workspace of a desktop that tells no application which window is in front (GNOME on
// Wayland), seen through accessibility:
// - the frontmost application is this one while one of its windows has the keyboard focus,
//   else the one whose top-level window has the ACTIVE state: its process from the
//   accessibility bus, its identifier and name from the name its toolkit gives it and the
//   desktop files (as a window's class names are on X11). Without accessibility nothing else
//   is in front;
// - activation is not reported: the handler is kept and never called;
// - no window can be brought to the front: the desktop gives the focus back to the window the
//   panel came from when the panel closes;
// - settings addresses open the desktop's accessibility settings as on X11;
// - Wayland always composites.
// Main thread only.
class AccessibleWorkspace : public Workspace {
  public:
    explicit AccessibleWorkspace(AtspiAccessibility& accessibility);

    std::optional<RunningApplication> frontmostApplication() override;
    RunningApplication currentApplication() override;
    bool isTerminated(qint64 pid) override;
    bool openSettingsAddress(const QString& address) override;
    void setActivationHandler(std::function<void()> handler) override {
        handler_ = std::move(handler);
    }
    bool bringToFront(const RunningApplication&) override { return false; }

  private:
    AtspiAccessibility& accessibility_;
    DesktopFiles desktop_;
    std::function<void()> handler_;
};
