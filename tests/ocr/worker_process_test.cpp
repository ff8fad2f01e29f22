// SPDX-License-Identifier: GPL-3.0-or-later
// The worker process runner against small stand-in programs: what it hands over, what it
// accepts back, and that every child is waited for, whatever the child does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <future>

#include "ocr/recognizer.h"

namespace {

class WorkerProcessTest : public ::testing::Test {
  protected:
    // An executable shell script standing in for the worker.
    QString script(const QString& name, const QByteArray& body) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        return path;
    }
    // True when this process has no child left, running or unreaped.
    static bool noChildren() {
        int status = 0;
        return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
    }

    QTemporaryDir folder;
    const QByteArray picture = QByteArray(300'000, 'p');
};

TEST_F(WorkerProcessTest, HandsThePictureOverAndReadsTheWords) {
    // The stand-in answers with what it was given: mode, thread limit and input size.
    WorkerProcess worker(
        script(QStringLiteral("echo-worker"),
               "size=$(wc -c | tr -d ' ')\n"
               "printf 'Hóa đơn %s %s %s ' \"$1\" \"$OMP_THREAD_LIMIT\" \"$size\""));
    EXPECT_EQ(worker.recognize(picture, false), QStringLiteral("Hóa đơn --ocr 1 300000 "));
    EXPECT_EQ(worker.recognize(picture, true), QStringLiteral("Hóa đơn --fast 1 300000 "));
    EXPECT_TRUE(noChildren());
}

TEST_F(WorkerProcessTest, TheWorkerInheritsTheModuleFilesOpenedAtLaunch) {
    // Whatever an upgrade puts at the modules' paths later, the worker loads these files.
    WorkerProcess worker(script(QStringLiteral("module-worker"),
                                "cat >/dev/null\n"
                                "for fd in $(echo \"$TARNEL_MODULE_FILES\" | tr , ' '); do\n"
                                "  printf '%s ' \"$(readlink /proc/$$/fd/$fd)\"\n"
                                "done"));
    const QString folder = QStringLiteral(TARNEL_MODULE_BUILD_DIR "/");
    EXPECT_EQ(worker.recognize(picture, false), folder + QStringLiteral("libtarnel-image.so ") +
                                                    folder + QStringLiteral("libtarnel-text.so "));
}

TEST_F(WorkerProcessTest, EmptyOutputIsAnEmptyTextNotAFailure) {
    WorkerProcess worker(script(QStringLiteral("quiet-worker"), "cat >/dev/null"));
    const std::optional<QString> text = worker.recognize(picture, false);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->isEmpty());
}

TEST_F(WorkerProcessTest, EveryFaultIsAFailureAndLeavesNoChild) {
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"exit status 1", "cat >/dev/null; printf 'Hóa đơn '; exit 1"},
        {"crash", "cat >/dev/null; printf 'Hóa đơn '; kill -SEGV $$"},
        {"ended by its alarm", "cat >/dev/null; kill -ALRM $$"},
        {"invalid UTF-8", "cat >/dev/null; printf 'H\\303a \\377\\376 '"},
        {"cut UTF-8 sequence", "cat >/dev/null; printf 'H\\303'"},
        // Exits before reading: the write fails, and no broken-pipe signal ends this test.
        {"gone before reading", "exit 0"},
        {"endless output", "cat >/dev/null; yes 'Hóa đơn tháng Mười Hai'"},
    };
    for (const auto& c : cases) {
        WorkerProcess worker(script(QStringLiteral("worker"), c.body));
        EXPECT_EQ(worker.recognize(QByteArray(4'000'000, 'p'), false), std::nullopt) << c.name;
        EXPECT_TRUE(noChildren()) << c.name;
    }
    WorkerProcess missing(folder.filePath(QStringLiteral("no-such-worker")));
    EXPECT_EQ(missing.recognize(picture, false), std::nullopt);
    EXPECT_TRUE(noChildren());
}

TEST_F(WorkerProcessTest, AWorkerKilledFromOutsideIsAFailure) {
    const QString pidFile = folder.filePath(QStringLiteral("pid"));
    WorkerProcess worker(script(QStringLiteral("waiting-worker"),
                                "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 600"));
    auto result = std::async(std::launch::async, [&] { return worker.recognize(picture, false); });
    QDeadlineTimer deadline(30000);
    qint64 pid = 0;
    while (pid <= 0 && !deadline.hasExpired()) {
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly)) pid = file.readAll().trimmed().toLongLong();
        if (pid <= 0) QThread::yieldCurrentThread();
    }
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    EXPECT_EQ(result.get(), std::nullopt);
    EXPECT_TRUE(noChildren());
}

TEST_F(WorkerProcessTest, AStuckWorkerIsKilledAfterItsLimit) {
    // Stopped, the stand-in would never end on its own; the runner's deadline ends it.
    WorkerProcess worker(script(QStringLiteral("stuck-worker"), "kill -STOP $$"));
    EXPECT_EQ(worker.recognize(picture, false), std::nullopt);
    EXPECT_TRUE(noChildren());
}

}  // namespace
