// Launching the application again while it runs: the second copy asks the running one, through
// the socket beside the single-instance lock, to reopen, and leaves.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "app/reopen_port.h"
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

// Sends raw bytes to the socket in `folder`, as any local process could.
bool sendRaw(const QString& folder, const QByteArray& bytes) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(ReopenPort::socketPath(folder));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool sent =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    ::close(fd);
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

    // The second copy: the same folders, but the lock is taken.
    FakePlatform second;
    second.instance = FakeSingleInstance(false);
    Tarnel again(PlatformServices{
        second.pasteboards, second.workspace, second.settings, first.paths, second.instance,
        second.clock, second.timers, second.statusItem, second.hotKeys, second.keyObserver,
        second.mouseObserver, second.syntheticKeys, second.secureInput, second.accessibility});
    EXPECT_FALSE(again.applicationDidFinishLaunching());
    EXPECT_FALSE(second.statusItem.shown_);

    EXPECT_TRUE(processUntil([&] { return running.panelVisible(); }));
}

TEST(ReopenPort, OnlyTheReopenRequestIsHeard) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ReopenPort port;
    int reopened = 0;
    ASSERT_TRUE(port.listen(folder.path(), [&] { ++reopened; }));
    for (const QByteArray& bytes : {QByteArray("open\n"), QByteArray("reopen\nreopen\n"),
                                    QByteArray(200, 'r'), QByteArray("reopen")})
        ASSERT_TRUE(sendRaw(folder.path(), bytes)) << bytes.constData();
    ASSERT_TRUE(ReopenPort::request(folder.path()));
    ASSERT_TRUE(processUntil([&] { return reopened > 0; }));
    // Every connection has been read by now; none but the request counted.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(reopened, 1);
}

TEST(ReopenPort, NothingListensWithoutAFolderAndALeftoverSocketIsReplaced) {
    ReopenPort port;
    EXPECT_FALSE(port.listen(QString(), [] {}));
    EXPECT_FALSE(ReopenPort::request(QString()));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_FALSE(ReopenPort::request(folder.path()));
    // A socket file left by a copy that crashed.
    {
        ReopenPort crashed;
        ASSERT_TRUE(crashed.listen(folder.path(), [] {}));
        ASSERT_EQ(::link(QFile::encodeName(ReopenPort::socketPath(folder.path())).constData(),
                         QFile::encodeName(folder.filePath("kept")).constData()),
                  0);
    }
    ASSERT_EQ(::rename(QFile::encodeName(folder.filePath("kept")).constData(),
                       QFile::encodeName(ReopenPort::socketPath(folder.path())).constData()),
              0);
    int reopened = 0;
    ASSERT_TRUE(port.listen(folder.path(), [&] { ++reopened; }));
    EXPECT_TRUE(ReopenPort::request(folder.path()));
    EXPECT_TRUE(processUntil([&] { return reopened == 1; }));
}

}  // namespace
