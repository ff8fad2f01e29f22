// SPDX-License-Identifier: GPL-3.0-or-later
// The message port on a real Unix socket in a private temporary runtime folder: delivery in
// order with the sender told when its message was handled, malformed packets dropped, a stale
// socket replaced, a served one never taken over, and the socket gone once the port closes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <future>

#include "platform/socket_message_port.h"

namespace {

using Message = std::pair<qint64, QByteArray>;

class SocketPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        runtime = root.path();
        path = portSocketPath(runtime, QStringLiteral("port"));
    }

    std::unique_ptr<MessagePort> open(SocketMessagePorts& ports) {
        return ports.listen(QStringLiteral("port"), [this](qint64 id, const QByteArray& data) {
            got.push_back({id, data});
        });
    }

    // Sends on another thread while this one runs the event loop, as the application would.
    PortDelivery send(qint32 id, const QByteArray& data) {
        auto result = std::async(std::launch::async, [&] {
            return sendPortMessage(runtime, QStringLiteral("port"), id, data, 5000);
        });
        const QDeadlineTimer deadline(10000);
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return result.get();
    }

    // Runs the event loop until `count` messages arrived, or the deadline.
    void waitFor(size_t count) {
        const QDeadlineTimer deadline(10000);
        while (got.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // A raw connection that sends each packet as it is, then closes.
    void sendRaw(const QList<QByteArray>& packets) {
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        for (const QByteArray& packet : packets)
            EXPECT_EQ(::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL),
                      packet.size());
        ::close(fd);
    }
    static QByteArray packet(qint32 id, const QByteArray& data) {
        return QByteArray(reinterpret_cast<const char*>(&id), sizeof id) + data;
    }

    QTemporaryDir root;
    QString runtime;
    QString path;
    std::vector<Message> got;
};

mode_t modeOf(const QString& file) {
    struct stat st {};
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(SocketPortTest, DeliversInOrderAndTheSenderLearnsOnceItsMessageWasHandled) {
    SocketMessagePorts ports(runtime, [](qint32 id) { return qint64(id) * 10; });
    auto port = open(ports);
    ASSERT_TRUE(port);
    EXPECT_EQ(modeOf(runtime + QStringLiteral("/tarnel")), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);

    EXPECT_EQ(send(-5, "first"), PortDelivery::Finished);
    // Handled before the sender was told.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(send(7, QByteArray(kMaxPortData, 'x')), PortDelivery::Finished);
    EXPECT_EQ(send(8, QByteArray()), PortDelivery::Finished);
    const std::vector<Message> want{{-50, "first"}, {70, QByteArray(kMaxPortData, 'x')}, {80, ""}};
    EXPECT_EQ(got, want);
}

TEST_F(SocketPortTest, PacketsTooShortOrTooLongAreDroppedAndTheRestStillArrives) {
    SocketMessagePorts ports(runtime);
    auto port = open(ports);
    ASSERT_TRUE(port);
    sendRaw({QByteArray("ab"), packet(1, QByteArray(kMaxPortData + 1, 'y')), packet(2, "ok")});
    sendRaw({packet(3, "next")});
    waitFor(2);
    const std::vector<Message> want{{2, "ok"}, {3, "next"}};
    EXPECT_EQ(got, want);
    // Too long to send at all from this side.
    EXPECT_EQ(sendPortMessage(runtime, QStringLiteral("port"), 4, QByteArray(kMaxPortData + 1, 'z'),
                              1000),
              PortDelivery::Failed);
}

TEST_F(SocketPortTest, AStaleSocketIsReplacedAServedOneIsNotTakenOver) {
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime + QStringLiteral("/tarnel")).constData(), 0700), 0);
    {
        // A socket left by a process that ended: bound, never served again.
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    SocketMessagePorts ports(runtime);
    auto first = open(ports);
    ASSERT_TRUE(first);
    EXPECT_FALSE(open(ports));
    EXPECT_EQ(send(1, "still here"), PortDelivery::Finished);
    EXPECT_EQ(got.size(), 1u);

    first.reset();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(sendPortMessage(runtime, QStringLiteral("port"), 2, "gone", 1000),
              PortDelivery::NoListener);

    // Something other than a socket at the path is left alone.
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep");
    other.close();
    EXPECT_FALSE(open(ports));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(SocketPortTest, AHandlerMayCloseItsOwnPort) {
    SocketMessagePorts ports(runtime);
    std::unique_ptr<MessagePort> port;
    int calls = 0;
    port = ports.listen(QStringLiteral("port"), [&](qint64, const QByteArray&) {
        ++calls;
        port.reset();
    });
    ASSERT_TRUE(port);
    sendRaw({packet(1, "a"), packet(2, "b")});
    const QDeadlineTimer deadline(10000);
    while (port && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
