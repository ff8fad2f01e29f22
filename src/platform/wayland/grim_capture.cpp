// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/grim_capture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>

#include "platform/wayland/pipe_transfer.h"

// Runs grim as a child process with its standard output on a pipe, reads the picture from that
// pipe under a size and a time limit, and judges the result by the bytes and the exit status
// together. The order is pipe, spawn, read, kill if the read gave nothing, then wait, so a child
// that was started is also reaped. The program is looked up afresh for each capture and no state
// is kept in between.
extern char** environ;

namespace {

QString grimPath() {
    return QStandardPaths::findExecutable(QStringLiteral("grim"));
}

}  // namespace

bool grimCaptureAvailable() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !grimPath().isEmpty();
}

std::optional<QByteArray> captureScreenWithGrim(qint64 maxBytes, int timeoutMs, QString* error) {
    auto fail = [error](const QString& reason) -> std::optional<QByteArray> {
        if (error) *error = reason;
        return std::nullopt;
    };
    const QByteArray program = grimPath().toLocal8Bit();
    if (program.isEmpty()) return fail(QStringLiteral("không tìm thấy grim"));
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return fail(QStringLiteral("không tạo được ống dẫn"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends are close-on-exec, but the copy made on standard output is not, so grim keeps
    // just that one.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // PNG to standard output; the whole layout of outputs.
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("-t"),
                    const_cast<char*>("png"), const_cast<char*>("-"), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Our write end has to be closed by now: while it stayed open, readPipe would never see the
    // end of the output.
    if (spawned != 0) {
        ::close(out[0]);
        return fail(QStringLiteral("không chạy được grim"));
    }
    std::optional<QByteArray> png;
    PasteboardError readError = PasteboardError::None;
    bool timedOut = false;
    // With both deadlines equal, a grim that is silent while it works still gets the full
    // timeoutMs before its first byte.
    if (::fcntl(out[0], F_SETFL, O_NONBLOCK) == 0)
        png = readPipe(out[0], maxBytes, {timeoutMs, timeoutMs}, &readError, &timedOut);
    ::close(out[0]);
    // Ended whatever it is doing once we stopped reading; it is done already when all came.
    if (!png) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The reasons from the read come first, since after SIGKILL the exit status tells only that
    // grim was killed.
    if (!png && readError == PasteboardError::TooLarge)
        return fail(QStringLiteral("ảnh chụp màn hình lớn hơn giới hạn"));
    if (!png && timedOut) return fail(QStringLiteral("grim không trả lời kịp"));
    // Bytes alone do not count as success: grim may write part of a picture and then exit with an
    // error.
    if (!png || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || png->isEmpty())
        return fail(QStringLiteral("grim không chụp được màn hình"));
    return png;
}
