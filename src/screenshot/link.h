// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controller's side of the screenshot link: the port it listens on and the hand-overs it
// saved. Held by value as `Tarnel::shots`; its methods are the controller's
// (src/screenshot/port.cpp).

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "platform/message_port.h"

struct ShotLink {
    std::unique_ptr<MessagePort> shotPort;     // null while closed
    QList<QPair<QString, qint64>> savedShots;  // the latest hand-overs saved: pasteboard, change
};
