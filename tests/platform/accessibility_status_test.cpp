// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's accessibility switch, asked of a stand-in launcher (fake_a11y_status.py) on a
// private session bus: the answer is asked once and then follows the change signal.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "platform/x11/accessibility_status.h"

namespace {

constexpr int kDeadlineMs = 10000;

// Runs the main loop until `done` holds or the deadline passes.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kDeadlineMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class AccessibilityStatusTest : public ::testing::Test {
  protected:
    // One private bus for the whole suite, as the session bus of this process: a bus that can
    // start nothing, where only the stand-in answers for the launcher.
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        daemon = new QProcess;
        ASSERT_TRUE(folder->isValid());
        QFile config(folder->filePath(QStringLiteral("session.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                "<busconfig><type>session</type><keep_umask/><listen>unix:dir=%1</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/>"
                "</policy></busconfig>")
                .arg(folder->path())
                .toUtf8());
        config.close();
        daemon->start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config.fileName(),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon->waitForStarted(kDeadlineMs));
        ASSERT_TRUE(waitFor([] { return daemon->canReadLine(); }));
        address = QString::fromUtf8(daemon->readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }

    static void TearDownTestSuite() {
        daemon->terminate();
        EXPECT_TRUE(daemon->waitForFinished(kDeadlineMs));
        EXPECT_EQ(daemon->state(), QProcess::NotRunning);
        delete daemon;
        delete folder;
    }

    void TearDown() override { stopLauncher(); }

    void startLauncher(bool on) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        launcher.setProcessEnvironment(environment);
        launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher.start(QStringLiteral(FAKE_A11Y_STATUS),
                       {on ? QStringLiteral("on") : QStringLiteral("off")});
        ASSERT_TRUE(launcher.waitForStarted(kDeadlineMs));
        ASSERT_TRUE(waitFor([this] { return launcher.canReadLine(); }));
        ASSERT_EQ(launcher.readLine().trimmed(), "ready");
    }

    void stopLauncher() {
        if (launcher.state() == QProcess::NotRunning) return;
        launcher.closeWriteChannel();  // the stand-in ends with its input
        if (!launcher.waitForFinished(kDeadlineMs)) launcher.kill();
        EXPECT_TRUE(launcher.waitForFinished(kDeadlineMs) ||
                    launcher.state() == QProcess::NotRunning);
    }

    void tell(const char* line) {
        launcher.write(line);
        launcher.write("\n");
        ASSERT_TRUE(launcher.waitForBytesWritten(kDeadlineMs));
    }

    // How many times the stand-in was asked for the property.
    int questions() {
        tell("count");
        if (!waitFor([this] { return launcher.canReadLine(); })) return -1;
        return launcher.readLine().trimmed().toInt();
    }

    static inline QTemporaryDir* folder = nullptr;
    static inline QProcess* daemon = nullptr;
    static inline QString address;
    QProcess launcher;
};

TEST_F(AccessibilityStatusTest, AskedOnceThenFollowsTheChangeSignal) {
    startLauncher(false);
    AccessibilityStatus status;
    EXPECT_FALSE(status.enabled());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(status.enabled());
    EXPECT_EQ(questions(), 1);

    // The desktop's switch, each way: the answer follows without a question.
    for (const bool on : {true, false, true}) {
        tell(on ? "on" : "off");
        EXPECT_TRUE(waitFor([&] { return status.enabled() == on; })) << on;
    }
    EXPECT_EQ(questions(), 1);

    // Switched on by Tarnel itself: the next answer is asked afresh, and then kept again.
    tell("off");
    EXPECT_TRUE(waitFor([&] { return !status.enabled(); }));
    status.setEnabled(true);
    EXPECT_TRUE(status.enabled());
    EXPECT_TRUE(status.enabled());
    EXPECT_EQ(questions(), 2);
}

TEST_F(AccessibilityStatusTest, ALauncherThatStartsOrEndsIsAskedAgain) {
    AccessibilityStatus status;
    // Nothing answers: off, and the missing launcher is not asked again and again.
    EXPECT_FALSE(status.enabled());
    EXPECT_FALSE(status.enabled());

    startLauncher(true);
    EXPECT_TRUE(waitFor([&] { return status.enabled(); }));
    EXPECT_TRUE(status.enabled());
    EXPECT_EQ(questions(), 1);
    // Its change signal is heard from the launcher that started after the first question.
    tell("off");
    EXPECT_TRUE(waitFor([&] { return !status.enabled(); }));
    EXPECT_EQ(questions(), 1);
    tell("on");
    EXPECT_TRUE(waitFor([&] { return status.enabled(); }));

    stopLauncher();
    EXPECT_TRUE(waitFor([&] { return !status.enabled(); }));
}

}  // namespace
