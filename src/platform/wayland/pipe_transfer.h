// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <list>
#include <memory>
#include <optional>

#include "platform/pasteboard.h"

// The two ends of a Wayland clipboard transfer, each bounded in time: the content of a Wayland
// selection comes through a pipe the owner writes and the requestor reads, and neither side
// may trust the other to write, read or close in time.

struct TransferDeadlines {
    int dataMs = 2000;       // without a single byte moving
    int transferMs = 10000;  // for a whole transfer, from the request on
};

// Reads the non-blocking fd to its end on the calling thread, at most maxBytes: the bytes, or
// std::nullopt with the reason in *error (TooLarge as soon as one byte more than maxBytes has
// come; Failed when a deadline passed or the read broke). *timedOut tells a deadline apart.
// The fd stays open; the caller closes it.
std::optional<QByteArray> readPipe(int fd, qint64 maxBytes, const TransferDeadlines& deadlines,
                                   PasteboardError* error, bool* timedOut);

// Serves content to requestors, each through its own pipe, from the main thread's event loop:
// non-blocking writes driven by a socket notifier, so the thread never waits on a requestor.
// Every transfer ends, whatever the requestor does: when all is written, when the requestor
// closes its end, or at a deadline (no progress for dataMs, or transferMs in all). At most
// kMaxTransfers run at once; a request beyond them is closed at once (the requestor reads
// nothing). The broken-pipe signal never reaches the process.
class PipeWriters {
  public:
    static constexpr int kMaxTransfers = 64;

    explicit PipeWriters(TransferDeadlines deadlines);
    ~PipeWriters();
    PipeWriters(const PipeWriters&) = delete;
    PipeWriters& operator=(const PipeWriters&) = delete;

    // Takes fd (closed by this object in every case) and writes bytes to it.
    void serve(int fd, const QByteArray& bytes);

    // Transfers not yet ended.
    int running() const;

  private:
    struct Transfer;
    void step(Transfer& transfer);
    void finish(Transfer& transfer);
    void prune();

    TransferDeadlines deadlines_;
    std::list<std::unique_ptr<Transfer>> transfers_;
    QObject context_;  // receiver of the deferred clean-up
    bool pruneQueued_ = false;
};
