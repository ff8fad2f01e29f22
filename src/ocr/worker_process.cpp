// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ocr/recognizer.h"
#include "ocr/worker.h"
#include "store/modules.h"

extern char** environ;

namespace {

// The worker's own limit is 2 s (accurate) or 5 s (fast); past this much more it is stuck.
constexpr qint64 kGraceMs = 5000;
// Far more than the worker ever writes (about 8,192 characters); more is not a worker's answer.
constexpr qsizetype kMaxOutput = 1 << 20;

// Closes a descriptor once.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

bool makePipe(Descriptor& readEnd, Descriptor& writeEnd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    readEnd.fd = ends[0];
    writeEnd.fd = ends[1];
    return true;
}

// Whether `entry` sets the variable that `setting` ("NAME=value") sets.
bool setsSameVariable(const char* entry, const std::string& setting) {
    const size_t name = setting.find('=') + 1;
    return std::strncmp(entry, setting.c_str(), name) == 0;
}

// The parent's environment with the one-thread variable and the inherited modules set.
std::vector<std::string> workerEnvironment(const ModuleInheritance& modules) {
    const std::string oneThread = std::string(kOneThreadVariable) + '=' + kOneThreadValue;
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (!setsSameVariable(*entry, oneThread) &&
            !setsSameVariable(*entry, modules.environmentEntry))
            entries.emplace_back(*entry);
    }
    entries.push_back(oneThread);
    entries.push_back(modules.environmentEntry);
    return entries;
}

// Starts the worker with its standard input and output on the given pipe ends, standard
// error on the null device and this process's module files open under the same numbers;
// -1 when it cannot be started.
pid_t spawnWorker(const QByteArray& path, bool fast, int input, int output) {
    const ModuleInheritance modules = moduleInheritance();
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&files, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A descriptor duplicated onto itself loses its close-on-exec flag in the child only.
    for (const int fd : modules.descriptors) posix_spawn_file_actions_adddup2(&files, fd, fd);
    // The worker relies on the default action of its alarm, and starts with no signal blocked
    // whatever this thread blocks.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGALRM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> environment = workerEnvironment(modules);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = path.toStdString();
    std::string mode = fast ? "--fast" : "--ocr";
    char* const argv[] = {program.data(), mode.data(), nullptr};

    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &files, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

// Milliseconds left before `deadline` on `clock`, at least 0.
int remaining(const QElapsedTimer& clock, qint64 deadline) {
    return int(std::max<qint64>(0, deadline - clock.elapsed()));
}

// Writes all of `bytes` to the non-blocking `fd` before the deadline. With the broken-pipe
// signal blocked on this thread, a worker gone early makes the write fail with EPIPE; the
// signal that write left pending is taken back so it never reaches the process.
bool writeAll(int fd, const QByteArray& bytes, const QElapsedTimer& clock, qint64 deadline) {
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);

    bool ok = true;
    bool broken = false;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put >= 0) {
            done += put;
        } else if (errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            const int left = remaining(clock, deadline);
            ok = left > 0 && ::poll(&ready, 1, left) >= 0;
        } else if (errno != EINTR) {
            broken = errno == EPIPE;
            ok = false;
        }
    }
    if (broken) {
        const timespec now{0, 0};
        while (sigtimedwait(&brokenPipe, nullptr, &now) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

// Reads `fd` to its end before the deadline, at most kMaxOutput bytes; false otherwise.
bool readAll(int fd, QByteArray& out, const QElapsedTimer& clock, qint64 deadline) {
    char buffer[16384];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int left = remaining(clock, deadline);
        if (left == 0) return false;
        const int polled = ::poll(&ready, 1, left);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        out.append(buffer, qsizetype(got));
        if (out.size() > kMaxOutput) return false;
    }
}

// Waits for the worker's end; its exit status, or -1 when a signal ended it.
int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<QString> WorkerProcess::recognize(const QByteArray& picture, bool fast) {
    Descriptor inputRead, inputWrite, outputRead, outputWrite;
    if (!makePipe(inputRead, inputWrite) || !makePipe(outputRead, outputWrite)) return std::nullopt;
    const pid_t pid =
        spawnWorker(QFile::encodeName(executable), fast, inputRead.fd, outputWrite.fd);
    inputRead.reset();
    outputWrite.reset();
    if (pid < 0) return std::nullopt;

    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = (fast ? 5000 : 2000) + kGraceMs;
    ::fcntl(inputWrite.fd, F_SETFL, ::fcntl(inputWrite.fd, F_GETFL) | O_NONBLOCK);
    const bool written = writeAll(inputWrite.fd, picture, clock, deadline);
    inputWrite.reset();
    QByteArray output;
    const bool read = readAll(outputRead.fd, output, clock, deadline);
    outputRead.reset();
    // A worker that is still there now is stuck or ignores its limits.
    if (!read) ::kill(pid, SIGKILL);
    const int status = reap(pid);
    if (!written || !read || status != 0) return std::nullopt;

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(output);
    if (utf8.hasError()) return std::nullopt;
    return text;
}
