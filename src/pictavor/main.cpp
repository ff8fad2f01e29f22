// SPDX-License-Identifier: GPL-3.0-or-later
// pictavor: hands one picture to Tarnel's history and puts it on the clipboard, so that any
// screenshot tool can save its captures there (`maim -s | pictavor`, `pictavor FILE.png`,
// or `pictavor` alone for the whole screen).
//
// The command forks at once, before it starts any thread: the child does the work, reports
// one line back through a pipe and then keeps serving the clipboard, as clipboard tools do,
// until another application takes it; the parent prints the report and exits with it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLockFile>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "pictavor/picture.h"
#include "platform/named_pasteboard.h"
#include "platform/pasteboard_types.h"
#include "platform/socket_message_port.h"
#include "platform/wayland/grim_capture.h"
#include "platform/x11/screen_grab.h"
#include "platform/x11/x11_pasteboard.h"
#include "platform/xdg_paths.h"
#include "screenshot/shots.h"
#include "store/image.h"
#include "store/memory.h"

namespace {

// How long the history may take to save a picture before the command stops waiting.
constexpr int kDeliveryWaitMs = 10000;
// How long a screen capture through grim may take.
constexpr int kCaptureWaitMs = 5000;

constexpr char kUsage[] =
    "Cách dùng: pictavor [TỆP | -]\n"
    "Đưa một ảnh vào lịch sử clipboard của Tarnel và đặt ảnh lên clipboard.\n"
    "\n"
    "  pictavor ảnh.png     lấy ảnh từ tệp\n"
    "  maim -s | pictavor   lấy ảnh từ đầu vào chuẩn (cũng là khi TỆP là -)\n"
    "  pictavor             không có đầu vào: chụp toàn màn hình\n"
    "\n"
    "Ảnh PNG được giữ nguyên; JPEG, TIFF, WebP, GIF, HEIC và AVIF được đổi sang PNG.\n"
    "Ảnh tối đa 16 MB và 40 triệu điểm ảnh. Ảnh nằm trên clipboard cho tới khi một\n"
    "ứng dụng khác chép nội dung mới, kể cả khi Tarnel không nhận được ảnh.\n"
    "\n"
    "Mã thoát: 0 Tarnel đã nhận ảnh; 1 Tarnel chưa chạy, đã tắt nhận ảnh từ Pictavor,\n"
    "hoặc ảnh không dùng được; 2 sai cách dùng.\n"
    "\n"
    "  -h, --help           in hướng dẫn này\n";

enum Status { kDelivered = 0, kNotDelivered = 1, kUsageError = 2 };

int usageError(const QString& message) {
    std::fprintf(stderr, "pictavor: %s (xem pictavor --help)\n", message.toUtf8().constData());
    return kUsageError;
}

// True when standard input brings data: a pipe, a file or a socket. A terminal, /dev/null or
// a closed descriptor means there is no input, and the screen is captured instead.
bool standardInputHasData() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) return false;
    return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode);
}

// True while a Tarnel of this user runs: its single-instance lock names a live process.
bool historyRuns(const QString& runtimeDirectory) {
    if (runtimeDirectory.isEmpty()) return false;
    qint64 pid = 0;
    QString host, application;
    QLockFile lock(runtimeDirectory + QStringLiteral("/tarnel.lock"));
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The child's report to the parent: a status byte, then the message.
void report(int pipe, Status status, const QString& message) {
    QByteArray line(1, char('0' + status));
    line += message.toUtf8();
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(pipe, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    ::close(pipe);
}

// The child: everything but the report's printing. `input` is std::nullopt for a screen
// capture. Returns the child's exit status.
int handOver(const std::optional<QByteArray>& input, int pipe, char* program) {
    QString error;
    std::optional<QByteArray> png;
    if (input) {
        png = pictureAsPNG(*input, &error);
        if (!png) {
            report(pipe, kNotDelivered, error);
            return 1;
        }
    } else if (grimCaptureAvailable()) {
        // On Wayland an X11 grab would see only the windows of Xwayland: grim reads the
        // compositor's own picture of the screen.
        std::optional<QByteArray> shot =
            captureScreenWithGrim(kMaxImageBytes, kCaptureWaitMs, &error);
        if (shot) png = pictureAsPNG(*shot, &error);
        if (!png) {
            report(pipe, kNotDelivered, QStringLiteral("Không chụp được màn hình: ") + error);
            return 1;
        }
    }
    if (!displayReachable()) {
        report(pipe, kNotDelivered,
               QStringLiteral("Không kết nối được màn hình X (kiểm tra biến DISPLAY)"));
        return 1;
    }
    // The clipboard is served through Qt's X11 connection.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int argc = 1;
    char* argv[] = {program, nullptr};
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("pictavor"));

    if (!png) {
        png = imageAsPNG(grabWholeScreen(), &error);
        if (!png) {
            report(pipe, kNotDelivered, QStringLiteral("Không chụp được màn hình: ") + error);
            return 1;
        }
    }

    XdgPaths paths;
    const QString runtime = paths.runtimeDirectory();
    X11Pasteboard clipboard;
    const QString pngType = QString::fromLatin1(NSPasteboardTypePNG);
    std::optional<quint32> copied;
    if (clipboard.isValid() && clipboard.clearAndWrite({{pngType, *png}}))
        copied = clipboard.selectionTime();
    if (!copied) {
        report(pipe, kNotDelivered, QStringLiteral("Không đặt được ảnh lên clipboard"));
        return 1;
    }

    // From here on the picture is on the clipboard, whatever becomes of the hand-over. The
    // message is sent on a thread of its own, so that the clipboard is served while the
    // history saves the picture.
    const QUuid uuid = QUuid::createUuid();
    std::unique_ptr<DirectoryPasteboard> capture =
        DirectoryPasteboard::open(runtime, shotPasteboardName(uuid));
    bool reported = false;
    auto settle = [&](PortDelivery delivery) {
        // The history has read the capture once it closes the connection; when it did not
        // finish in time, the capture stays until the clipboard is given up.
        if (capture && delivery != PortDelivery::Sent) {
            capture->remove();
            capture.reset();
        }
        const QString kept = QStringLiteral("; ảnh vẫn nằm trên clipboard");
        switch (delivery) {
            case PortDelivery::Finished:
            case PortDelivery::Sent:
                report(pipe, kDelivered, {});
                break;
            case PortDelivery::NoListener:
                report(
                    pipe, kNotDelivered,
                    (historyRuns(runtime)
                         ? QStringLiteral("Tarnel đã tắt nhận ảnh từ Pictavor (mục “Lưu "
                                          "từng ảnh từ Pictavor” trong menu của Tarnel)")
                         : QStringLiteral("Tarnel chưa chạy nên ảnh chưa được lưu vào lịch sử")) +
                        kept);
                break;
            case PortDelivery::Failed:
                report(pipe, kNotDelivered, QStringLiteral("Không gửi được ảnh cho Tarnel") + kept);
                break;
        }
        reported = true;
        if (!clipboard.ownsIt()) QCoreApplication::quit();
    };

    // Serve the picture until another application copies something, and the report is out.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &app,
                     [&](QClipboard::Mode mode) {
                         if (mode == QClipboard::Clipboard && reported && !clipboard.ownsIt())
                             QCoreApplication::quit();
                     });
    std::thread sender;
    if (capture && capture->clearAndWrite({{pngType, *png}})) {
        // The id is the clipboard change of this very copy, so the history counts it handled.
        sender = std::thread([&app, &settle, runtime, uuid, time = *copied] {
            const PortDelivery delivery =
                sendPortMessage(runtime, QString::fromLatin1(kShotPortName), qint32(time),
                                shotMessage(uuid), kDeliveryWaitMs);
            QMetaObject::invokeMethod(
                &app, [&settle, delivery] { settle(delivery); }, Qt::QueuedConnection);
        });
    } else {
        QMetaObject::invokeMethod(
            &app, [&settle] { settle(PortDelivery::Failed); }, Qt::QueuedConnection);
    }
    app.exec();
    if (sender.joinable()) sender.join();
    if (capture) capture->remove();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The picture and the named pasteboard are private to the user.
    umask(077);
    skipUnusedImageModules();

    std::optional<QString> path;
    bool fromInput = false;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (options && (arg == QStringLiteral("-h") || arg == QStringLiteral("--help"))) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options && arg == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (options && arg.startsWith(u'-') && arg != QStringLiteral("-"))
            return usageError(QStringLiteral("không hiểu tùy chọn “%1”").arg(arg));
        if (path || fromInput) return usageError(QStringLiteral("mỗi lần chỉ nhận một ảnh"));
        if (arg == QStringLiteral("-") && options)
            fromInput = true;
        else
            path = arg;
    }

    // The input is read before the fork, while the process has a single thread.
    std::optional<QByteArray> input;
    QString error;
    if (path) {
        const int fd = ::open(QFile::encodeName(*path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "pictavor: không mở được tệp “%s”: %s\n",
                         QFile::encodeName(*path).constData(), std::strerror(errno));
            return kNotDelivered;
        }
        input = readPicture(fd, &error);
        ::close(fd);
        if (!input) {
            std::fprintf(stderr, "pictavor: %s\n", error.toUtf8().constData());
            return kNotDelivered;
        }
    } else if (fromInput || standardInputHasData()) {
        input = readPicture(STDIN_FILENO, &error);
        if (!input) {
            std::fprintf(stderr, "pictavor: %s\n", error.toUtf8().constData());
            return kNotDelivered;
        }
    }

    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "pictavor: %s\n", std::strerror(errno));
        return kNotDelivered;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::fprintf(stderr, "pictavor: %s\n", std::strerror(errno));
        return kNotDelivered;
    }
    if (child == 0) {
        ::close(channel[0]);
        // Detached from the terminal and from whatever reads the command's output, so that
        // `$(pictavor ...)` or a pipeline ends when the parent does.
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
        if (null > STDERR_FILENO) ::close(null);
        // A parent that is gone must not end the clipboard's server with it.
        ::signal(SIGPIPE, SIG_IGN);
        // Keeps no folder busy while it serves in the background.
        [[maybe_unused]] const int moved = ::chdir("/");
        ::_exit(handOver(input, channel[1], argv[0]));
    }

    ::close(channel[1]);
    QByteArray line;
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(channel[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        line.append(chunk, n);
    }
    ::close(channel[0]);
    if (line.isEmpty()) {
        std::fputs("pictavor: tiến trình gửi ảnh dừng bất ngờ\n", stderr);
        return kNotDelivered;
    }
    const int status = line[0] - '0';
    if (status != kDelivered) std::fprintf(stderr, "pictavor: %s\n", line.constData() + 1);
    return status == kDelivered ? kDelivered : kNotDelivered;
}
