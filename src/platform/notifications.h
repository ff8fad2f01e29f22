// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Short messages the desktop shows outside the panel (the freedesktop notification service):
// a failure or a hint while the panel is closed, where the tray icon's brief change may go
// unseen or there is no tray at all. Messages are the product's own sentences; clipboard
// content never goes into one.

#include <QString>

class Notifications {
  public:
    virtual ~Notifications() = default;

    // Shows `body`, replacing the message shown before (there is at most one of Tarnel's on
    // screen), to go away by itself after a few seconds. Returns at once; false when no
    // notification service can be reached, and the message is then not shown anywhere.
    // Main thread only.
    virtual bool notify(const QString& body) = 0;
};
