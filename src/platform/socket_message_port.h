// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

#include "platform/message_port.h"

// Message ports as Unix sockets of type SOCK_SEQPACKET. The port NAME is the socket
// RUNTIME/tarnel/NAME, in a folder of mode 0700 with the socket itself 0600. One packet is one
// message: a signed 32-bit id in host byte order, then the data (at most kMaxPortData bytes).
// A sender may send several packets on one connection; it learns that the receiver is done
// with them when the receiver closes the connection after the sender's end of input.
//
// What the receiver refuses, without reading anything further of it:
// - a connection whose peer runs under another user id (SO_PEERCRED), closed at once;
// - a packet shorter than the id, or longer than the largest message (seen with MSG_TRUNC);
// - connections beyond the 32 most recent that are still open (the oldest is closed);
// - packets beyond 256 waiting to be delivered (only while a handler runs a nested loop).
// The socket is served on the main thread through socket notifiers, a bounded number of
// connections and packets per turn of the event loop, so a flood never starves the rest.

// The largest data of one message, in bytes.
inline constexpr int kMaxPortData = 4096;

// The socket of a port; empty when the runtime folder is empty or the name is not one plain
// file name (empty, ".", "..", a '/', a NUL, over 100 bytes).
QString portSocketPath(const QString& runtimeDirectory, const QString& name);

class SocketMessagePorts : public MessagePorts {
  public:
    // `translate` maps a packet's 32-bit id to the delivered id, on the main thread, when the
    // message is delivered; without it the id is widened with its sign.
    explicit SocketMessagePorts(QString runtimeDirectory,
                                std::function<qint64(qint32)> translate = {});

    // A socket file left by a process that ended is replaced; one that a live process still
    // serves is left alone (nullptr), and so is anything at that path that is not a socket.
    std::unique_ptr<MessagePort> listen(const QString& name, MessageHandler handler) override;

  private:
    QString runtime_;
    std::function<qint64(qint32)> translate_;
};

// The outcome of sending one message.
enum class PortDelivery {
    Finished,    // sent, and the receiver closed the connection: it has handled the message
    Sent,        // sent, but the receiver did not finish within the wait
    NoListener,  // nobody serves the port (no socket, or a socket left by a process that ended)
    Failed,      // no runtime folder, an invalid name, or the socket refused the packet
};

// Sends one message to the port `name` and waits up to `waitMs` milliseconds for the receiver
// to finish with it. Blocks the calling thread; any thread.
PortDelivery sendPortMessage(const QString& runtimeDirectory, const QString& name, qint32 id,
                             const QByteArray& data, int waitMs);
