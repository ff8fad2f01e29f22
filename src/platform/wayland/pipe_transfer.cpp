// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/pipe_transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>

namespace {

// Moves clipboard content through pipes in both directions without waiting on the other side past
// a deadline. The reading side blocks its caller in poll and collects the bytes until end of file,
// the size limit or a deadline. The writing side keeps a list of transfers: serve writes what the
// pipe takes at once, and just for the rest sets up a notifier that calls step again and a timer
// that checks the deadlines. Each way a transfer ends goes through finish, which closes the fd,
// while prune frees the entry later from the event loop.
void setError(PasteboardError* error, PasteboardError value) {
    if (error) *error = value;
}

constexpr qint64 kChunk = 64 * 1024;

// Writes what the pipe takes now, with the broken-pipe signal blocked on this thread; the
// signal a write to a closed pipe leaves pending is taken back so it never reaches the process.
// The bytes written, or -1 when the requestor is gone or the pipe broke.
qint64 writeSome(int fd, const char* data, qint64 size) {
    // A write to a pipe without a reader raises SIGPIPE for the writing thread. It must be blocked
    // before the first write and taken back before the old mask returns, or it would be delivered
    // at that moment.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
    qint64 done = 0;
    bool broken = false;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size_t(std::min(size - done, kChunk)));
        if (put > 0) {
            done += put;
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN means the pipe is full, which is no failure: the bytes written so far are
            // returned and the caller goes on later.
            broken = !(put < 0 && errno == EAGAIN);
            break;
        }
    }
    if (broken) {
        const timespec now{0, 0};
        while (sigtimedwait(&brokenPipe, nullptr, &now) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return broken ? -1 : done;
}

}  // namespace

std::optional<QByteArray> readPipe(int fd, qint64 maxBytes, const TransferDeadlines& deadlines,
                                   PasteboardError* error, bool* timedOut) {
    if (timedOut) *timedOut = false;
    const QDeadlineTimer whole(deadlines.transferMs);
    QByteArray out;
    char buffer[kChunk];
    for (;;) {
        QDeadlineTimer step(deadlines.dataMs);
        // The wait for data starts anew each round but never outlasts the whole transfer: with
        // 2000 and 10000 ms, a round that starts after 9000 ms waits 1000 ms at most.
        if (whole.deadline() < step.deadline()) step = whole;
        pollfd ready{fd, POLLIN, 0};
        const qint64 left = step.remainingTime();
        const int polled = left == 0 ? 0 : ::poll(&ready, 1, int(left));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) {
            if (timedOut) *timedOut = true;
            setError(error, PasteboardError::Failed);
            return std::nullopt;
        }
        if (polled < 0) {
            setError(error, PasteboardError::Failed);
            return std::nullopt;
        }
        // Never more than one byte past the limit, so a huge offer costs maxBytes at most.
        const qint64 room =
            std::min<qint64>(kChunk, std::max<qint64>(0, maxBytes) - out.size() + 1);
        // With maxBytes 10 and 10 bytes held, room is 1: end of file here means the content fits
        // exactly, while one more byte makes 11 and ends in TooLarge.
        const ssize_t got = ::read(fd, buffer, size_t(room));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            setError(error, PasteboardError::Failed);
            return std::nullopt;
        }
        if (out.size() + got > maxBytes) {
            setError(error, PasteboardError::TooLarge);
            return std::nullopt;
        }
        out.append(buffer, got);
    }
    setError(error, PasteboardError::None);
    return out;
}

// An fd of -1 marks a transfer that has ended; running() and prune() go by it. The object lives on
// the heap, so the references the callbacks hold stay valid until prune() drops it.
struct PipeWriters::Transfer {
    int fd = -1;
    QByteArray bytes;
    qint64 done = 0;
    QDeadlineTimer whole;
    QDeadlineTimer stall;
    std::unique_ptr<QSocketNotifier> writable;
    std::unique_ptr<QTimer> timer;
};

PipeWriters::PipeWriters(TransferDeadlines deadlines) : deadlines_(deadlines) {}

PipeWriters::~PipeWriters() {
    for (auto& transfer : transfers_) {
        if (transfer->fd >= 0) ::close(transfer->fd);
    }
}

// Ended transfers stay in the list until prune() runs, so the list's size would count them against
// kMaxTransfers.
int PipeWriters::running() const {
    return int(std::count_if(transfers_.begin(), transfers_.end(),
                             [](const auto& t) { return t->fd >= 0; }));
}

void PipeWriters::serve(int fd, const QByteArray& bytes) {
    if (fd < 0) return;
    if (running() >= kMaxTransfers) {
        ::close(fd);
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->fd = fd;
    transfer->bytes = bytes;
    transfer->whole = QDeadlineTimer(deadlines_.transferMs);
    transfer->stall = QDeadlineTimer(deadlines_.dataMs);
    Transfer& t = *transfer;
    transfers_.push_back(std::move(transfer));
    // Most content fits the pipe at once: then no notifier is needed at all.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        finish(t);
        return;
    }
    // Empty content also ends here: nothing is written, the fd is closed, and the requestor reads
    // end of file.
    step(t);
    if (t.fd < 0) return;
    t.writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(t.writable.get(), &QSocketNotifier::activated, &context_,
                     [this, &t] { step(t); });
    t.timer = std::make_unique<QTimer>();
    t.timer->setSingleShot(true);
    // Progress moves the stall deadline but does not restart the timer, which corrects itself when
    // it fires. With dataMs 2000 and a last write at 1500 ms, it fires at 2000 ms, finds 1500 ms
    // left and starts again for those.
    QObject::connect(t.timer.get(), &QTimer::timeout, &context_, [this, &t] {
        if (t.fd < 0) return;
        if (t.stall.hasExpired() || t.whole.hasExpired()) {
            finish(t);
        } else {
            t.timer->start(int(std::min(t.stall.remainingTime(), t.whole.remainingTime())));
        }
    });
    t.timer->start(int(std::min(t.stall.remainingTime(), t.whole.remainingTime())));
}

void PipeWriters::step(Transfer& t) {
    if (t.fd < 0) return;
    const qint64 put = writeSome(t.fd, t.bytes.constData() + t.done, t.bytes.size() - t.done);
    if (put < 0) {
        finish(t);
        return;
    }
    // Only bytes that moved renew the stall deadline; the one for the whole transfer stays fixed,
    // so a slow but steady requestor is cut off too.
    if (put > 0) t.stall = QDeadlineTimer(deadlines_.dataMs);
    t.done += put;
    if (t.done >= t.bytes.size()) finish(t);
}

void PipeWriters::finish(Transfer& t) {
    if (t.fd < 0) return;
    ::close(t.fd);
    t.fd = -1;
    if (t.writable) t.writable->setEnabled(false);
    if (t.timer) t.timer->stop();
    // The notifier or timer of this transfer may be the one calling now: the transfer goes
    // once control is back in the event loop.
    if (!pruneQueued_) {
        // One queued prune() removes all transfers ended by the time it runs, so further ones need
        // not queue their own.
        pruneQueued_ = true;
        QTimer::singleShot(0, &context_, [this] { prune(); });
    }
}

void PipeWriters::prune() {
    pruneQueued_ = false;
    transfers_.remove_if([](const auto& t) { return t->fd < 0; });
}
