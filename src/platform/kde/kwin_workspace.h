// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusVirtualObject>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

#include "platform/kde/kwin_script.h"
#include "platform/workspace.h"
#include "platform/x11/app_identity.h"

// The workspace on KWin (KDE Plasma 5.27 and 6, on Wayland), through a KWin script that Tarnel
// loads over D-Bus (org.kde.kwin.Scripting) and that calls back into Tarnel on the session bus:
// - the script reports every activation: the frontmost application is the active window's
//   owner, its identifier the window's desktop file name (else its resource class), its name the
//   desktop file's, its process the window's;
// - a window of this process that KWin maps while a placement is due (placeWindow) is moved to
//   the screen under the pointer, kept above the others, left out of the taskbar, the pager and
//   the window switcher, and activated;
// - bringing to the front activates the recorded window through a one-time script;
// - only calls from KWin itself (the owner of org.kde.KWin), on Tarnel's own object and
//   interface, with arguments of the expected types and sizes, are believed;
// - settings addresses open the desktop's accessibility settings as on X11.
// Main thread only.
class KWinWorkspace : public QDBusVirtualObject, public Workspace {
    Q_OBJECT
  public:
    // The scripts are written to `directory` (private to the user) for KWin to read. Waits
    // half a second at most for the script to tell the window in front.
    explicit KWinWorkspace(const QString& directory);
    ~KWinWorkspace() override;

    // False when KWin's scripting service is not on the session bus or refused the script.
    bool isValid() const { return valid_; }

    std::optional<RunningApplication> frontmostApplication() override;
    RunningApplication currentApplication() override;
    bool isTerminated(qint64 pid) override;
    bool openSettingsAddress(const QString& address) override;
    void setActivationHandler(std::function<void()> handler) override;
    bool bringToFront(const RunningApplication& app) override;
    void placeWindow(QWidget& window, const QPoint& topLeft) override;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

  private:
    bool fromKWin(const QDBusMessage& message);
    void activated(const KWinWindowReport& report);
    void scheduleNotify();
    bool loadScript(const QString& name, const QString& file, const QString& text);

    QString directory_;
    QString kwinOwner_;  // the unique bus name of org.kde.KWin's owner
    bool valid_ = false;
    std::optional<KWinWindowReport> front_;
    QHash<QString, quint32> numbers_;  // KWin's window ids as the workspace's window numbers
    quint32 nextNumber_ = 1;
    struct Placement {
        QString title;
        QPoint topLeft;
        QRect planned;
    };
    std::optional<Placement> placement_;
    DesktopFiles desktop_;
    std::function<void()> handler_;
    std::optional<RunningApplication> last_;
    bool notifyQueued_ = false;
    bool frontScript_ = false;
    std::function<void()> firstReport_;  // while the constructor waits for the first report
};
