// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Notifications through the desktop's org.freedesktop.Notifications service on the session
// bus. Calls are asynchronous, so a service that is slow or gone never holds up the main
// thread; each message replaces the previous one by the id the service gave it, and a message
// given while the previous call is unanswered waits for that answer (only the latest waits).

#include <QObject>
#include <optional>

#include "platform/notifications.h"

class QDBusPendingCallWatcher;

class DesktopNotifications : public Notifications {
  public:
    DesktopNotifications();
    ~DesktopNotifications() override;
    bool notify(const QString& body) override;

    // How long a message stays, in milliseconds.
    static constexpr int kExpireMs = 6000;

  private:
    void send(const QString& body);
    void answered(QDBusPendingCallWatcher* call);

    QObject context_;
    quint32 shown_ = 0;  // the service's id of our last message; 0 before the first
    bool waiting_ = false;
    std::optional<QString> next_;  // the message to send once the call in flight is answered
};
