// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/reopen_port.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <poll.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

namespace {

constexpr char kSocketName[] = "tarnel.reopen";
constexpr char kAnswer[] = "ok\n";
// More than one request line is never needed; anything longer is not ours.
constexpr int kMaxRequest = 64;
// How long a sender retries while the running copy's queue of connections is full.
constexpr int kConnectWaitMs = 1000;

struct RequestName {
    RemoteRequest request;
    const char* line;
};
constexpr RequestName kRequests[] = {
    {RemoteRequest::Reopen, "reopen\n"},
    {RemoteRequest::Open, "open\n"},
    {RemoteRequest::Save, "save\n"},
    {RemoteRequest::CopySelection, "copy-selection\n"},
};

QByteArray lineOf(RemoteRequest request) {
    for (const RequestName& known : kRequests)
        if (known.request == request) return known.line;
    return {};
}

std::optional<RemoteRequest> requestOf(const QByteArray& line) {
    for (const RequestName& known : kRequests)
        if (line == known.line) return known.request;
    return std::nullopt;
}

bool fillAddress(const QString& path, sockaddr_un* address) {
    const QByteArray native = QFile::encodeName(path);
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, native.constData(), size_t(native.size()));
    return true;
}

// True when the process at the other end of a connected Unix socket runs as this user.
bool peerIsOwnUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return length == sizeof(credentials) && credentials.uid == ::getuid();
}

// One accepted connection, read when its request line has arrived, closed at its deadline
// if it never does.
class Pending : public QObject {
  public:
    Pending(int fd, Timers& timers, std::function<void(RemoteRequest)> handler, QObject* parent)
        : QObject(parent),
          fd_(fd),
          notifier_(fd, QSocketNotifier::Read),
          timers_(timers),
          handler_(std::move(handler)) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { read(); });
        deadline_ = timers_.start(ReopenPort::kPendingDeadlineMs, false, 0, [this] { finish(); });
    }
    ~Pending() override {
        if (finished_) return;
        timers_.cancel(deadline_);
        notifier_.setEnabled(false);
        ::close(fd_);
    }

  private:
    void read() {
        char chunk[kMaxRequest];
        const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (got > 0) received_.append(chunk, got);
        const bool complete = received_.contains('\n');
        if (got > 0 && !complete && received_.size() < kMaxRequest) return;
        const std::optional<RemoteRequest> request = requestOf(received_);
        // The answer fits the socket's buffer; a sender that left no longer needs it.
        if (request) ::send(fd_, kAnswer, sizeof(kAnswer) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        // Finished before acting: the action may take a while and must not see this again.
        finish();
        if (request && handler_) handler_(*request);
    }

  public:
    // True once read or past its deadline; it is deleted at the next turn of the main loop.
    bool finished() const { return finished_; }

  private:
    // Closes the connection at once; the object goes at the next turn of the main loop.
    void finish() {
        if (finished_) return;
        finished_ = true;
        notifier_.setEnabled(false);
        timers_.cancel(deadline_);
        ::close(fd_);
        deleteLater();
    }

    int fd_;
    QSocketNotifier notifier_;
    Timers& timers_;
    TimerId deadline_ = 0;
    bool finished_ = false;
    QByteArray received_;
    std::function<void(RemoteRequest)> handler_;
};

}  // namespace

ReopenPort::ReopenPort(Timers& timers) : timers_(timers) {}

ReopenPort::~ReopenPort() {
    if (notifier_) notifier_->setEnabled(false);
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(QFile::encodeName(path_).constData());
    }
}

QString ReopenPort::socketPath(const QString& folder) {
    return folder + QLatin1Char('/') + QLatin1String(kSocketName);
}

bool ReopenPort::listen(const QString& folder, std::function<void(RemoteRequest)> handler) {
    if (fd_ >= 0 || folder.isEmpty()) return false;
    sockaddr_un address;
    const QString path = socketPath(folder);
    if (!fillAddress(path, &address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Only the holder of the instance lock gets here, so a socket already in place was left
    // by a copy that ended without removing it.
    ::unlink(address.sun_path);
    const mode_t previous = ::umask(077);
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::umask(previous);
    if (!bound || ::listen(fd, kMaxPending) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    handler_ = std::move(handler);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { acceptOne(); });
    return true;
}

void ReopenPort::acceptOne() {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) return;
    int pending = 0;
    for (const QObject* child : notifier_->children())
        pending += !static_cast<const Pending*>(child)->finished();
    if (!peerIsOwnUser(client) || pending >= kMaxPending) {
        ::close(client);
        return;
    }
    // The connection deletes itself once read; the listening notifier's lifetime bounds it.
    new Pending(client, timers_, handler_, notifier_.get());
}

ReopenPort::Delivery ReopenPort::request(const QString& folder, RemoteRequest request,
                                         int answerWaitMs) {
    sockaddr_un address;
    if (folder.isEmpty() || !fillAddress(socketPath(folder), &address)) return Delivery::NotRunning;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Delivery::NotRunning;
    // A Unix socket connects at once while the listener's queue has room and is refused at
    // once when nobody listens; a full queue (a busy or hung copy) is retried until the deadline.
    const QDeadlineTimer connectDeadline(kConnectWaitMs);
    int connected;
    while ((connected =
                ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address))) != 0 &&
           (errno == EAGAIN || errno == EINTR) && !connectDeadline.hasExpired())
        ::poll(nullptr, 0, 10);
    Delivery delivery = Delivery::NotRunning;
    if (connected != 0) {
        if (errno == EAGAIN || errno == EINTR) delivery = Delivery::NoAnswer;
    } else if (peerIsOwnUser(fd)) {
        // The request fits the socket's buffer, so sending never waits for the running copy.
        const QByteArray line = lineOf(request);
        const bool sent = ::send(fd, line.constData(), size_t(line.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT) == line.size();
        delivery = sent && answerWaitMs <= 0 ? Delivery::Taken : Delivery::NoAnswer;
        if (sent && answerWaitMs > 0) {
            const QDeadlineTimer answerDeadline(answerWaitMs);
            QByteArray answer;
            while (!answer.contains('\n') && !answerDeadline.hasExpired()) {
                pollfd wait{fd, POLLIN, 0};
                if (::poll(&wait, 1, int(answerDeadline.remainingTime())) <= 0) continue;
                char chunk[16];
                const ssize_t got = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
                if (got > 0) answer.append(chunk, got);
            }
            if (answer == kAnswer) delivery = Delivery::Taken;
        }
    }
    ::close(fd);
    return delivery;
}
