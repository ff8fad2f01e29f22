#pragma once
// The reopen request between two copies of the application. Starting Tarnel while it already
// runs is how a user reopens it: the second copy cannot take the single-instance lock, asks the
// running copy to reopen through a local socket beside that lock, and exits.
//
// The socket is a Unix stream socket named "tarnel.reopen" in the private runtime folder (the
// folder of the single-instance lock, closed to other users). The running copy accepts a
// connection only from a peer of its own user (SO_PEERCRED), reads one line and acts on
// exactly "reopen"; anything else is dropped. Nothing is ever answered, so a peer learns
// nothing. Main thread only.

#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

class ReopenPort {
  public:
    ReopenPort();
    ~ReopenPort();
    ReopenPort(const ReopenPort&) = delete;
    ReopenPort& operator=(const ReopenPort&) = delete;

    // Serves the socket in `folder`, replacing one a crashed copy left behind; `reopen` runs on
    // the main thread for every request of our own user. Call only while holding the instance
    // lock. False when the folder is empty or the socket cannot be made; the application then
    // runs without it.
    bool listen(const QString& folder, std::function<void()> reopen);

    // Asks the copy serving `folder` to reopen. False when none answers; never waits for long
    // (the socket is local and the running copy reads it from its main loop).
    static bool request(const QString& folder);

    // The socket's path in `folder`.
    static QString socketPath(const QString& folder);

  private:
    void acceptOne();

    int fd_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> reopen_;
};
