// SPDX-License-Identifier: GPL-3.0-or-later
// Launching the application again while it runs: the second copy asks the running one, through
// the socket beside the single-instance lock, to reopen, and leaves.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "app/reopen_port.h"
#include "fake/fake_clock.h"
#include "fake/fake_platform.h"

namespace {

// Runs the event loop until `done` or a generous deadline (the socket is local).
template <typename Condition>
bool processUntil(Condition done) {
    QDeadlineTimer deadline(10'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// A connection to the socket in `folder`, as any local process could make; -1 when refused.
int connectRaw(const QString& folder, int flags = 0) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(ReopenPort::socketPath(folder));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | flags, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
    ::close(fd);
    return -1;
}

// Sends raw bytes to the socket in `folder` and hangs up.
bool sendRaw(const QString& folder, const QByteArray& bytes) {
    const int fd = connectRaw(folder);
    const bool sent = fd >= 0 && ::send(fd, bytes.constData(), size_t(bytes.size()),
                                        MSG_NOSIGNAL) == bytes.size();
    if (fd >= 0) ::close(fd);
    return sent;
}

class ReopenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(first.paths.runtimeDirectory()));
        ASSERT_TRUE(QFile::setPermissions(
            first.paths.runtimeDirectory(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    // A second copy: the same folders, but the lock is taken.
    std::unique_ptr<Tarnel> secondCopy(FakePlatform& second) {
        second.instance = FakeSingleInstance(false);
        return std::make_unique<Tarnel>(PlatformServices{
            second.pasteboards, second.workspace, second.settings, first.paths, second.instance,
            second.clock, second.timers, second.statusItem, second.hotKeys, second.keyObserver,
            second.mouseObserver, second.syntheticKeys, second.secureInput, second.accessibility,
            second.messagePorts, second.notifications});
    }

    FakePlatform first;
    Tarnel running{first.services()};
};

TEST_F(ReopenTest, ASecondLaunchReopensTheRunningCopyAndLeaves) {
    ASSERT_TRUE(running.applicationDidFinishLaunching());
    ASSERT_FALSE(running.panelVisible());
    const QString socket = ReopenPort::socketPath(first.paths.runtimeDirectory());
    struct stat info;
    ASSERT_EQ(::lstat(QFile::encodeName(socket).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);

    FakePlatform second;
    const std::unique_ptr<Tarnel> again = secondCopy(second);
    EXPECT_FALSE(again->applicationDidFinishLaunching());
    EXPECT_FALSE(second.statusItem.shown_);
    EXPECT_EQ(again->life.reopenFailure, QString());

    EXPECT_TRUE(processUntil([&] { return running.panelVisible(); }));
}

TEST_F(ReopenTest, ASecondLaunchThatCannotReachTheRunningCopySaysSo) {
    // The lock is held, but nothing serves the socket.
    FakePlatform second;
    const std::unique_ptr<Tarnel> again = secondCopy(second);
    EXPECT_FALSE(again->applicationDidFinishLaunching());
    EXPECT_FALSE(second.statusItem.shown_);
    EXPECT_EQ(again->life.reopenFailure, "Tarnel đang chạy nhưng không trả lời, hãy thử lại sau.");
}

TEST_F(ReopenTest, CommandLineActionsDoWhatTheirShortcutsDo) {
    ASSERT_TRUE(running.applicationDidFinishLaunching());
    first.workspace.setFrontmost(RunningApplication{51, "org.gnome.TextEditor", "Soạn thảo"});
    first.pasteboards.fakeGeneral().setItem(
        {{QString::fromLatin1(NSPasteboardTypeString), QByteArray("ghi chú")}});
    running.handleRemoteRequest(RemoteRequest::Save);
    ASSERT_TRUE(running.store);
    EXPECT_EQ(running.store->number("SELECT count(*) FROM clip"), 1);
    EXPECT_EQ(first.statusItem.toolTip_, "Đã lưu trên máy");
    running.handleRemoteRequest(RemoteRequest::Open);
    EXPECT_TRUE(running.panelVisible());
}

// A port on a folder of its own, its deadlines moved by hand.
class PortTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    bool listen() {
        return port.listen(folder.path(), [this](RemoteRequest request) { heard.append(request); });
    }
    // A request sent from another thread, as another process would, while this one serves.
    ReopenPort::Delivery requestServed(RemoteRequest request, int answerWaitMs) {
        auto sent = std::async(std::launch::async, [&] {
            return ReopenPort::request(folder.path(), request, answerWaitMs);
        });
        processUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return sent.get();
    }

    QTemporaryDir folder;
    FakeClock clock;
    FakeTimers timers{clock};
    ReopenPort port{timers};
    QList<RemoteRequest> heard;
};

TEST_F(PortTest, OnlyKnownRequestLinesAreHeard) {
    ASSERT_TRUE(listen());
    for (const QByteArray& bytes :
         {QByteArray("opn\n"), QByteArray("reopen\nreopen\n"), QByteArray(200, 'r'),
          QByteArray("reopen"), QByteArray("save \n")})
        ASSERT_TRUE(sendRaw(folder.path(), bytes)) << bytes.constData();
    EXPECT_EQ(ReopenPort::request(folder.path(), RemoteRequest::Save, 0),
              ReopenPort::Delivery::Taken);
    ASSERT_TRUE(processUntil([&] { return !heard.isEmpty(); }));
    // Every connection has been read by now; none but the request counted.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(heard, QList<RemoteRequest>{RemoteRequest::Save});
}

TEST_F(PortTest, EveryRequestIsAnsweredBeforeItIsCarriedOut) {
    ASSERT_TRUE(listen());
    const QList<RemoteRequest> all = {RemoteRequest::Open, RemoteRequest::Save,
                                      RemoteRequest::CopySelection, RemoteRequest::Reopen};
    for (RemoteRequest request : all)
        EXPECT_EQ(requestServed(request, 3000), ReopenPort::Delivery::Taken);
    EXPECT_TRUE(processUntil([&] { return heard.size() == all.size(); }));
    EXPECT_EQ(heard, all);
}

TEST_F(PortTest, IdleConnectionsAreClosedAtTheirDeadline) {
    ASSERT_TRUE(listen());
    std::vector<int> idle;
    for (int i = 0; i < ReopenPort::kMaxPending; ++i) idle.push_back(connectRaw(folder.path()));
    // Accepted and held: a request now finds no room and is not answered.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(requestServed(RemoteRequest::Open, 3000), ReopenPort::Delivery::NoAnswer);
    EXPECT_TRUE(heard.isEmpty());

    timers.advance(ReopenPort::kPendingDeadlineMs);
    EXPECT_EQ(requestServed(RemoteRequest::Open, 3000), ReopenPort::Delivery::Taken);
    EXPECT_TRUE(processUntil([&] { return heard.size() == 1; }));
    // The idle peers see their connections closed.
    for (int fd : idle) {
        pollfd closed{fd, POLLIN, 0};
        char byte;
        EXPECT_EQ(::poll(&closed, 1, 5000), 1);
        EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), 0);
        ::close(fd);
    }
}

TEST_F(PortTest, ASenderGivesUpWhenTheRunningCopyDoesNotRead) {
    ASSERT_TRUE(listen());
    // The running copy is stuck: nothing is accepted and its queue fills up.
    std::vector<int> queued;
    for (int i = 0; i < 4 * ReopenPort::kMaxPending; ++i) {
        const int fd = connectRaw(folder.path(), SOCK_NONBLOCK);
        if (fd < 0) break;
        queued.push_back(fd);
    }
    ASSERT_LT(int(queued.size()), 4 * ReopenPort::kMaxPending) << "the queue never filled";
    EXPECT_EQ(ReopenPort::request(folder.path(), RemoteRequest::Reopen, 0),
              ReopenPort::Delivery::NoAnswer);
    EXPECT_EQ(ReopenPort::request(folder.path(), RemoteRequest::Open, 500),
              ReopenPort::Delivery::NoAnswer);
    for (int fd : queued) ::close(fd);
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(PortTest, NothingListensWithoutAFolderAndALeftoverSocketIsReplaced) {
    EXPECT_FALSE(port.listen(QString(), [](RemoteRequest) {}));
    EXPECT_EQ(ReopenPort::request(QString(), RemoteRequest::Reopen, 0),
              ReopenPort::Delivery::NotRunning);
    EXPECT_EQ(ReopenPort::request(folder.path(), RemoteRequest::Open, 3000),
              ReopenPort::Delivery::NotRunning);
    // A socket file left by a copy that crashed: nothing listens on it any more.
    {
        ReopenPort crashed(timers);
        ASSERT_TRUE(crashed.listen(folder.path(), [](RemoteRequest) {}));
        ASSERT_EQ(::link(QFile::encodeName(ReopenPort::socketPath(folder.path())).constData(),
                         QFile::encodeName(folder.filePath("kept")).constData()),
                  0);
    }
    ASSERT_EQ(::rename(QFile::encodeName(folder.filePath("kept")).constData(),
                       QFile::encodeName(ReopenPort::socketPath(folder.path())).constData()),
              0);
    EXPECT_EQ(ReopenPort::request(folder.path(), RemoteRequest::Open, 3000),
              ReopenPort::Delivery::NotRunning);
    ASSERT_TRUE(listen());
    EXPECT_EQ(ReopenPort::request(folder.path(), RemoteRequest::Reopen, 0),
              ReopenPort::Delivery::Taken);
    EXPECT_TRUE(processUntil([&] { return heard.size() == 1; }));
}

}  // namespace
