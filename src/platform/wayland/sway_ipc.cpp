// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/sway_ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Talks to the compositor over its i3-style IPC socket and searches the window tree it answers
// with. Each request opens a connection of its own, sends one message, reads the fixed-size header
// and then the body it announces, and closes the socket; one deadline is shared by all these
// steps. A failure on the way gives std::nullopt without a reason. The tree searches work on
// parsed JSON alone, so they can be used on a tree fetched earlier.
constexpr char kMagic[] = "i3-ipc";
constexpr int kMagicSize = 6;
constexpr int kHeaderSize = kMagicSize + 8;

// Waits until fd is ready for events, at most until the deadline.
bool ready(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(deadline.remainingTime()));
        // poll also answers for a hang-up or an error on the socket; the send or read that follows
        // then reports it.
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

bool writeAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    for (qsizetype done = 0; done < bytes.size();) {
        if (!ready(fd, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // could end the process.
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool readExactly(int fd, QByteArray& into, qint64 size, const QDeadlineTimer& deadline) {
    into.resize(qsizetype(size));
    for (qint64 done = 0; done < size;) {
        if (!ready(fd, POLLIN, deadline)) return false;
        const ssize_t n = ::read(fd, into.data() + done, size_t(size - done));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero means the other side closed before size bytes came, so a partial answer is never
        // passed on. A size of 0 skips the loop and succeeds with an empty array.
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

SwayIpc::SwayIpc(QString socketPath, int timeoutMs)
    : path_(std::move(socketPath)), timeoutMs_(timeoutMs) {}

std::optional<QByteArray> SwayIpc::request(Type type, const QByteArray& payload) const {
    const QByteArray path = path_.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero byte, which the zeroed address supplies:
    // with a sun_path of 108 bytes, 107 are the longest accepted.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs_);
    std::optional<QByteArray> answer;
    // A local socket connects at once or not at all.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        QByteArray message(kMagic, kMagicSize);
        // Length and type go out in the machine's own byte order, as the protocol has it. The
        // length counts the payload only, not the 14 bytes of magic and header.
        const quint32 header[2] = {quint32(payload.size()), quint32(type)};
        message.append(reinterpret_cast<const char*>(header), sizeof header);
        message += payload;
        QByteArray head, body;
        quint32 got[2] = {0, 0};
        if (writeAll(fd, message, deadline) && readExactly(fd, head, kHeaderSize, deadline)) {
            std::memcpy(got, head.constData() + kMagicSize, sizeof got);
            // The order of the tests matters: readExactly allocates the announced length up front,
            // so that length is checked against kMaxAnswer first.
            if (head.startsWith(kMagic) && got[1] == quint32(type) && got[0] <= kMaxAnswer &&
                readExactly(fd, body, got[0], deadline)) {
                answer = body;
            }
        }
    }
    ::close(fd);
    return answer;
}

std::optional<QJsonObject> SwayIpc::focusedWindow() const {
    const auto tree = request(GetTree);
    if (!tree) return std::nullopt;
    // An answer that is not valid JSON becomes an empty object, in which no node is focused, so it
    // too ends in std::nullopt.
    return focusedWindowOf(QJsonDocument::fromJson(*tree).object());
}

namespace {

// The first node, depth first over tiled and floating children, that `stop` accepts; the tree
// is as deep as the nesting of containers, a handful of levels.
std::optional<QJsonObject> findNode(const QJsonObject& tree,
                                    const std::function<bool(const QJsonObject&)>& stop) {
    QList<QJsonObject> stack{tree};
    while (!stack.isEmpty()) {
        // Taking from the end visits later children first: with tiled a, b and floating c, the
        // order is c, b, a, each followed by its own children before the next.
        const QJsonObject node = stack.takeLast();
        if (stop(node)) return node;
        for (const char* key : {"nodes", "floating_nodes"}) {
            for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
                stack.append(child.toObject());
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QJsonObject> focusedWindowOf(const QJsonObject& tree) {
    const auto node = findNode(
        tree, [](const QJsonObject& n) { return n.value(QLatin1String("focused")).toBool(); });
    // The focus can rest on a node that is no window, such as an empty workspace. It has no pid,
    // which reads as 0, and the answer is then std::nullopt.
    if (node && node->value(QLatin1String("pid")).toInteger(0) > 0) return node;
    return std::nullopt;
}

std::optional<qint64> windowOf(const QJsonObject& tree, qint64 pid, const QString& title) {
    // One process can own several windows, so the pid alone does not settle it; the title must
    // match exactly and the window must be visible. If several nodes match, the first one findNode
    // reaches wins.
    const auto node = findNode(tree, [&](const QJsonObject& n) {
        return n.value(QLatin1String("pid")).toInteger(0) == pid &&
               n.value(QLatin1String("name")).toString() == title &&
               n.value(QLatin1String("visible")).toBool();
    });
    if (!node) return std::nullopt;
    return node->value(QLatin1String("id")).toInteger();
}
