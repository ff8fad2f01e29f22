#include "app/reopen_port.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QSocketNotifier>

namespace {

constexpr char kSocketName[] = "tarnel.reopen";
constexpr char kRequest[] = "reopen\n";
// More than one request line is never needed; anything longer is not ours.
constexpr int kMaxRequest = 64;
// Connections accepted but not yet read; further ones are dropped at once.
constexpr int kMaxPending = 8;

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

// One accepted connection, read when its request line has arrived.
class Pending : public QObject {
  public:
    Pending(int fd, std::function<void()> reopen, QObject* parent)
        : QObject(parent),
          fd_(fd),
          notifier_(fd, QSocketNotifier::Read),
          reopen_(std::move(reopen)) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { read(); });
    }
    ~Pending() override {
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
        const bool asked = received_ == kRequest;
        // Finished before acting: the reopen may take a while and must not see this again.
        notifier_.setEnabled(false);
        deleteLater();
        if (asked && reopen_) reopen_();
    }

    int fd_;
    QSocketNotifier notifier_;
    QByteArray received_;
    std::function<void()> reopen_;
};

}  // namespace

ReopenPort::ReopenPort() = default;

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

bool ReopenPort::listen(const QString& folder, std::function<void()> reopen) {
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
    reopen_ = std::move(reopen);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { acceptOne(); });
    return true;
}

void ReopenPort::acceptOne() {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) return;
    const int pending = int(notifier_->children().size());
    if (!peerIsOwnUser(client) || pending >= kMaxPending) {
        ::close(client);
        return;
    }
    // The connection deletes itself once read; the listening notifier's lifetime bounds it.
    new Pending(client, reopen_, notifier_.get());
}

bool ReopenPort::request(const QString& folder) {
    sockaddr_un address;
    if (folder.isEmpty() || !fillAddress(socketPath(folder), &address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A Unix socket connects or fails at once; the request fits the socket buffer, so the
    // write never waits for the running copy.
    bool sent =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        peerIsOwnUser(fd) &&
        ::send(fd, kRequest, sizeof(kRequest) - 1, MSG_NOSIGNAL) == ssize_t(sizeof(kRequest) - 1);
    ::close(fd);
    return sent;
}
