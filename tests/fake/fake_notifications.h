// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include "platform/notifications.h"

// Records every message; `reachable` false plays a desktop without a notification service.
class FakeNotifications : public Notifications {
  public:
    bool notify(const QString& body) override {
        if (!reachable) return false;
        shown.append(body);
        return true;
    }

    bool reachable = true;
    QStringList shown;
};
