// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// A running application as the workspace sees it.
struct RunningApplication {
    qint64 processIdentifier = -1;
    QString bundleIdentifier;  // stable reverse-DNS or desktop-file id; empty when unknown
    QString localizedName;     // display name; empty when unknown
    // The window that was active when the workspace found this application in front; 0 when
    // unknown. It says which of the application's windows, not which application, so
    // equality ignores it.
    quint32 window = 0;
    // That window's class names (on X11 the WM_CLASS instance and class names), as the window
    // gives them; empty when unknown. Like `window`, equality ignores them.
    QStringList windowClasses = {};

    bool operator==(const RunningApplication& other) const {
        return processIdentifier == other.processIdentifier &&
               bundleIdentifier == other.bundleIdentifier && localizedName == other.localizedName;
    }
};

// This application's own bundle identifier.
inline constexpr char kOwnBundleIdentifier[] = "com.dovrane.tarnel.lite";

// The desktop's applications: which one is in front, and settings addresses.
// All methods run on the main thread.
class Workspace {
  public:
    virtual ~Workspace() = default;

    // The application owning the active window. std::nullopt when no window is active,
    // the window manager does not say, or the window's process cannot be identified.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;

    // This process: its pid, kOwnBundleIdentifier and "Tarnel". Never fails.
    virtual RunningApplication currentApplication() = 0;

    // True when the process no longer exists (also for pid <= 0).
    virtual bool isTerminated(qint64 pid) = 0;

    // Opens a system settings address (accessibility, input monitoring). False when the
    // desktop has nothing to open for it; nothing happens then.
    virtual bool openSettingsAddress(const QString& address) = 0;

    // Calls handler on the main thread whenever another application becomes frontmost
    // (the active window moves to a different application). One handler; an empty function
    // removes it.
    virtual void setActivationHandler(std::function<void()> handler) = 0;

    // Asks the desktop to bring app's window to the front: the window recorded in app when it
    // was in front, else the application's topmost window. False when app has no window left or
    // the desktop cannot be asked. The window manager may still refuse or take its time, so a
    // caller waits for frontmostApplication() to name app.
    virtual bool bringToFront(const RunningApplication& app) = 0;

    // True when a compositing manager draws the screen, so windows can be translucent; without
    // one, translucent pixels show black. True when the desktop does not say.
    virtual bool hasCompositingManager() { return true; }
    // Places a window of this process, about to be shown, with its top-left corner at topLeft
    // (Qt's screen coordinates) and keeps it floating above the others. Where clients cannot
    // place their windows (Wayland), the desktop is asked once the window is mapped.
    virtual void placeWindow(QWidget& window, const QPoint& topLeft);
};
