// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class QDBusConnection;
class QDBusServiceWatcher;

// Whether the desktop has accessibility switched on (org.a11y.Status.IsEnabled of the
// accessibility bus launcher, org.a11y.Bus on the session bus), asked once and then kept:
// the launcher tells every change with the property's change signal, and a launcher that
// starts, ends or is replaced makes the answer unknown again. So a question asked on every
// panel opening costs a D-Bus round trip only the first time and after a change.
// Main thread only; the signals arrive through the main loop.
class AccessibilityStatus : public QObject {
    Q_OBJECT

  public:
    // On the session bus, or on `bus`.
    AccessibilityStatus();
    explicit AccessibilityStatus(const QDBusConnection& bus);
    ~AccessibilityStatus() override;
    AccessibilityStatus(const AccessibilityStatus&) = delete;
    AccessibilityStatus& operator=(const AccessibilityStatus&) = delete;

    // IsEnabled; false when nothing answers (until a launcher appears).
    bool enabled();
    // Asks the launcher to switch accessibility on or off; the next answer is asked afresh.
    void setEnabled(bool on);

  private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
    void launcherChanged();

  private:
    void watch();

    std::unique_ptr<QDBusConnection> bus_;
    bool watching_ = false;
    QDBusServiceWatcher* launcher_ = nullptr;
    std::optional<bool> known_;
};
