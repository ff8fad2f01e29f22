// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/socket_message_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <deque>

namespace {

constexpr char kPortFolder[] = "tarnel";
constexpr int kIdBytes = int(sizeof(qint32));
constexpr size_t kMaxConnections = 32;
constexpr size_t kMaxWaiting = 256;
// Work done in one turn of the event loop before the loop gets its turn again.
constexpr int kAcceptsPerTurn = 64;
constexpr int kPacketsPerTurn = 64;

bool fillAddress(const QString& path, sockaddr_un& address) {
    const QByteArray native = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}

// The port folder, made private when it is new; an existing one must be ours and a real
// folder, and is closed to others when it is not yet.
bool makePortFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(native.constData(), 0700) == 0;
}

// True when a process accepts connections on the socket at `address`.
bool isServed(const sockaddr_un& address) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;  // cannot tell: never take it over
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    // A full backlog (EAGAIN) still means someone listens.
    return result == 0 || (error != ECONNREFUSED && error != ENOENT);
}

// One accepted connection; its descriptor closes when the last reference goes, so a sender
// waiting for the close learns that its messages were handled, not only read.
struct Connection {
    explicit Connection(int descriptor) : fd(descriptor) {}
    ~Connection() { ::close(fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int fd;
    std::unique_ptr<QSocketNotifier> notifier;
};

struct Waiting {
    std::shared_ptr<Connection> from;
    qint32 id;
    QByteArray data;
};

class SocketPort : public MessagePort {
  public:
    SocketPort(int fd, QString path, ino_t inode, MessageHandler handler,
               std::function<qint64(qint32)> translate)
        : fd_(fd),
          path_(std::move(path)),
          inode_(inode),
          handler_(std::move(handler)),
          translate_(std::move(translate)),
          notifier_(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read)) {
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { acceptSome(); });
    }

    ~SocketPort() override {
        // A handler may close the port from inside a notifier's own signal.
        retire(std::move(notifier_));
        for (const auto& connection : open_) retire(std::move(connection->notifier));
        open_.clear();
        waiting_.clear();
        ::close(fd_);
        // Only our own socket is removed: a later server may already own the path.
        struct stat st {};
        const QByteArray native = QFile::encodeName(path_);
        if (::lstat(native.constData(), &st) == 0 && st.st_ino == inode_)
            ::unlink(native.constData());
    }

  private:
    // A notifier may be in the middle of its own signal: it stops at once and goes later.
    static void retire(std::unique_ptr<QSocketNotifier> notifier) {
        if (!notifier) return;
        notifier->setEnabled(false);
        notifier.release()->deleteLater();
    }

    void acceptSome() {
        const std::weak_ptr<int> alive = alive_;
        for (int i = 0; i < kAcceptsPerTurn; ++i) {
            const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) break;
            ucred peer{};
            socklen_t length = sizeof peer;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
                length != sizeof peer || peer.uid != ::geteuid()) {
                ::close(fd);
                continue;
            }
            auto connection = std::make_shared<Connection>(fd);
            // What the sender already wrote is taken at once, so messages are handled in the
            // order their senders connected.
            if (readSome(connection)) keepOpen(connection);
            deliver();
            if (alive.expired()) return;
        }
    }

    void keepOpen(const std::shared_ptr<Connection>& connection) {
        if (open_.size() >= kMaxConnections) {
            retire(std::move(open_.front()->notifier));
            open_.pop_front();
        }
        Connection* raw = connection.get();
        connection->notifier = std::make_unique<QSocketNotifier>(raw->fd, QSocketNotifier::Read);
        QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, raw->notifier.get(),
                         [this, raw] { connectionReadable(raw); });
        open_.push_back(connection);
    }

    void connectionReadable(Connection* raw) {
        for (auto it = open_.begin(); it != open_.end(); ++it) {
            if (it->get() != raw) continue;
            std::shared_ptr<Connection> connection = *it;
            if (!readSome(connection)) {
                retire(std::move(connection->notifier));
                open_.erase(it);
            }
            deliver();
            return;
        }
    }

    // Reads the packets waiting on the connection; false once it is finished (end of input or
    // an error), true while more may come.
    bool readSome(const std::shared_ptr<Connection>& connection) {
        char buffer[kIdBytes + kMaxPortData];
        for (int i = 0; i < kPacketsPerTurn; ++i) {
            const ssize_t n =
                ::recv(connection->fd, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            if (n == 0) return false;
            // Too short to hold an id, or cut short by the buffer: not a message of ours.
            if (n < kIdBytes || size_t(n) > sizeof buffer) continue;
            if (waiting_.size() >= kMaxWaiting) continue;
            qint32 id = 0;
            std::memcpy(&id, buffer, sizeof id);
            waiting_.push_back({connection, id, QByteArray(buffer + kIdBytes, n - kIdBytes)});
        }
        return true;
    }

    void deliver() {
        // A handler that runs a nested event loop may bring more packets; they wait in line.
        if (delivering_) return;
        delivering_ = true;
        const std::weak_ptr<int> alive = alive_;
        while (!waiting_.empty()) {
            Waiting next = std::move(waiting_.front());
            waiting_.pop_front();
            const qint64 id = translate_ ? translate_(next.id) : qint64(next.id);
            handler_(id, next.data);
            if (alive.expired()) return;
        }
        delivering_ = false;
    }

    int fd_;
    QString path_;
    ino_t inode_;
    MessageHandler handler_;
    std::function<qint64(qint32)> translate_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::deque<std::shared_ptr<Connection>> open_;  // oldest first
    std::deque<Waiting> waiting_;
    bool delivering_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace

QString portSocketPath(const QString& runtimeDirectory, const QString& name) {
    if (runtimeDirectory.isEmpty() || name.isEmpty() || name == QStringLiteral(".") ||
        name == QStringLiteral("..") || name.contains(u'/') || name.contains(QChar(0)) ||
        name.toUtf8().size() > 100)
        return {};
    return runtimeDirectory + u'/' + QLatin1String(kPortFolder) + u'/' + name;
}

SocketMessagePorts::SocketMessagePorts(QString runtimeDirectory,
                                       std::function<qint64(qint32)> translate)
    : runtime_(std::move(runtimeDirectory)), translate_(std::move(translate)) {}

std::unique_ptr<MessagePort> SocketMessagePorts::listen(const QString& name,
                                                        MessageHandler handler) {
    const QString path = portSocketPath(runtime_, name);
    sockaddr_un address{};
    if (path.isEmpty() || !fillAddress(path, address) ||
        !makePortFolder(runtime_ + u'/' + QLatin1String(kPortFolder)))
        return nullptr;

    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || isServed(address)) return nullptr;
        // Left by a process that ended.
        ::unlink(native.constData());
    }

    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(native.constData(), 0600) != 0 || ::lstat(native.constData(), &st) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<SocketPort>(fd, path, st.st_ino, std::move(handler), translate_);
}

PortDelivery sendPortMessage(const QString& runtimeDirectory, const QString& name, qint32 id,
                             const QByteArray& data, int waitMs) {
    const QString path = portSocketPath(runtimeDirectory, name);
    sockaddr_un address{};
    if (path.isEmpty() || !fillAddress(path, address) || data.size() > kMaxPortData)
        return PortDelivery::Failed;
    QElapsedTimer clock;
    clock.start();

    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return PortDelivery::Failed;
    // Bounds a connect that waits on a full backlog, and the send.
    timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        return error == ENOENT || error == ECONNREFUSED ? PortDelivery::NoListener
                                                        : PortDelivery::Failed;
    }
    QByteArray packet(reinterpret_cast<const char*>(&id), kIdBytes);
    packet += data;
    ssize_t sent = -1;
    do {
        sent = ::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != packet.size()) {
        ::close(fd);
        return PortDelivery::Failed;
    }
    ::shutdown(fd, SHUT_WR);

    // The receiver sends nothing back: its close is the only answer.
    PortDelivery outcome = PortDelivery::Sent;
    for (;;) {
        const qint64 left = waitMs - clock.elapsed();
        if (left <= 0) break;
        pollfd watch{fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char byte;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) outcome = PortDelivery::Finished;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        break;
    }
    ::close(fd);
    return outcome;
}
