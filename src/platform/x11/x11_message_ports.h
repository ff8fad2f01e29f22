// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <limits>

#include "platform/socket_message_port.h"
#include "platform/x11/x11_pasteboard.h"

// Message ports whose message id is the X server time at which the sender set CLIPBOARD (its
// selection timestamp). Each message is delivered with the change count of the latest
// clipboard change whose selection time is not later, so a receiver compares it with the
// change counts it already knows. A time older than every change still remembered is
// delivered as kOlderThanAnyChange.
class X11MessagePorts : public SocketMessagePorts {
  public:
    static constexpr qint64 kOlderThanAnyChange = std::numeric_limits<qint64>::min();

    // `clipboard` must outlive the ports.
    X11MessagePorts(QString runtimeDirectory, X11Pasteboard& clipboard)
        : SocketMessagePorts(std::move(runtimeDirectory), [&clipboard](qint32 time) {
              return clipboard.changeCountAt(quint32(time)).value_or(kOlderThanAnyChange);
          }) {}
};
