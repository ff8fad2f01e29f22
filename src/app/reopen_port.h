// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Requests from another start of the program to the running copy. Starting Tarnel while it
// already runs is how a user reopens it: the second copy cannot take the single-instance lock,
// asks the running copy to reopen, and exits. The command-line actions (`tarnel --open`,
// `--save`, `--copy-selection`) reach the running copy the same way, so that any desktop can
// bind them to keys.
//
// The socket is a Unix stream socket named "tarnel.reopen" in the private runtime folder (the
// folder of the single-instance lock, closed to other users). The running copy accepts a
// connection only from a peer of its own user (SO_PEERCRED), reads one line naming a request,
// answers "ok" to a known one and then acts on it; anything else is dropped unanswered. A
// connection that sends nothing is closed after a short deadline, so idle connections cannot
// fill the queue. Main thread only.

#include <QString>
#include <functional>
#include <memory>

#include "platform/clock.h"

class QSocketNotifier;

enum class RemoteRequest {
    Reopen,         // the program was started again
    Open,           // open the panel, as its shortcut does
    Save,           // save the clipboard, as its shortcut does
    CopySelection,  // copy and save the highlighted text, as its shortcut does
};

class ReopenPort {
  public:
    // What became of a request.
    enum class Delivery {
        Taken,       // the running copy has it
        NotRunning,  // no copy of ours listens
        NoAnswer,    // a copy listens but did not take it in time (busy or hung)
    };

    // A connection that has not sent its request line by then is closed.
    static constexpr qint64 kPendingDeadlineMs = 2000;
    // Connections accepted but not yet read; further ones are closed at once.
    static constexpr int kMaxPending = 8;

    // `timers` must outlive the port.
    explicit ReopenPort(Timers& timers);
    ~ReopenPort();
    ReopenPort(const ReopenPort&) = delete;
    ReopenPort& operator=(const ReopenPort&) = delete;

    // Serves the socket in `folder`, replacing one a crashed copy left behind; `handler` runs
    // on the main thread for every request of our own user. Call only while holding the
    // instance lock. False when the folder is empty or the socket cannot be made; the
    // application then runs without it.
    bool listen(const QString& folder, std::function<void(RemoteRequest)> handler);

    // Sends `request` to the copy serving `folder`. The connection is tried for at most a
    // second while the running copy's queue is full. With `answerWaitMs` > 0 the request is
    // Taken only once the running copy answered within that time; with 0, once it is sent.
    // Blocks the calling thread for at most about a second plus `answerWaitMs`.
    static Delivery request(const QString& folder, RemoteRequest request, int answerWaitMs);

    // The socket's path in `folder`.
    static QString socketPath(const QString& folder);

  private:
    void acceptOne();

    Timers& timers_;
    int fd_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(RemoteRequest)> handler_;
};
