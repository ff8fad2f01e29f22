// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// A local message port: a named endpoint on which other processes of the same user on this
// machine send one-way messages. A message is a signed message id and a few bytes of data;
// the sender never gets reply data. What the id means is agreed between the two sides; the
// port delivers it widened to 64 bits (an implementation may translate it first, and says so).

// Receives one message: its id and its data (possibly empty). Runs on the main thread.
using MessageHandler = std::function<void(qint64 messageId, const QByteArray& data)>;

// An open port. Destroying it closes it: no message is delivered afterwards, including from
// inside a handler that destroys it.
class MessagePort {
  public:
    virtual ~MessagePort() = default;
};

// Opens message ports. Main thread only.
class MessagePorts {
  public:
    virtual ~MessagePorts() = default;

    // Opens the port `name` and delivers each message to `handler`, in arrival order, one at a
    // time. nullptr when the port cannot be registered: an invalid name, no private runtime
    // folder, or another live process already serving that name.
    virtual std::unique_ptr<MessagePort> listen(const QString& name, MessageHandler handler) = 0;
};
