// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

namespace {

// The running copy answers as soon as its main loop reads the request.
constexpr int kAnswerWaitMs = 3000;

// One accepted spelling and what it selects. `action` matters only in rows whose mode is Action;
// the others fill it with Open.
struct Option {
    const char* name;
    CommandLine::Mode mode;
    RemoteRequest action;
};
// Two spellings of one option are two rows, as with --help and -h. RemoteRequest::Reopen has no
// row: a second start without options sends it from the launch sequence.
constexpr Option kOptions[] = {
    {"--ocr", CommandLine::Mode::Worker, RemoteRequest::Open},
    {"--fast", CommandLine::Mode::FastWorker, RemoteRequest::Open},
    {"--bench", CommandLine::Mode::Benchmark, RemoteRequest::Open},
    {"--help", CommandLine::Mode::Help, RemoteRequest::Open},
    {"-h", CommandLine::Mode::Help, RemoteRequest::Open},
    {"--version", CommandLine::Mode::Version, RemoteRequest::Open},
    {"--open", CommandLine::Mode::Action, RemoteRequest::Open},
    {"--save", CommandLine::Mode::Action, RemoteRequest::Save},
    {"--copy-selection", CommandLine::Mode::Action, RemoteRequest::CopySelection},
};

}  // namespace

// Does no output and never exits; the caller acts on the returned mode and prints `problem` if it
// wants to.
CommandLine parseCommandLine(const QStringList& arguments) {
    CommandLine line;
    if (arguments.isEmpty()) return line;
    // Set before the checks, so each path that does not match a row ends as Invalid with a problem
    // text.
    line.mode = CommandLine::Mode::Invalid;
    // Options cannot be combined: "--open --save" is refused even though both are known.
    if (arguments.size() > 1) {
        line.problem = QStringLiteral("chỉ nhận một tùy chọn");
        return line;
    }
    for (const Option& option : kOptions) {
        // The whole argument must match, including case, so "--Open" or "--open=1" falls through
        // to the unknown-option message.
        if (arguments.first() == QLatin1String(option.name)) {
            line.mode = option.mode;
            line.action = option.action;
            return line;
        }
    }
    line.problem = QStringLiteral("tùy chọn không rõ “%1”").arg(arguments.first());
    return line;
}

// The statuses 0, 1 and 2 in this text repeat kActionTaken, kActionNotTaken and kUsageError by
// hand, so a change there has to be made here too.
QString usageText() {
    return QStringLiteral(
        "Cách dùng: tarnel [TÙY CHỌN]\n"
        "Lịch sử clipboard trong khay hệ thống. Không có tùy chọn: chạy Tarnel, hoặc mở bảng\n"
        "lịch sử của Tarnel đang chạy.\n"
        "\n"
        "Gửi lệnh tới Tarnel đang chạy (để gán vào phím tắt của máy tính):\n"
        "  --open             mở bảng lịch sử\n"
        "  --save             lưu nội dung clipboard hiện tại\n"
        "  --copy-selection   chép và lưu văn bản đang bôi đen trong cửa sổ phía trước\n"
        "\n"
        "  -h, --help         in hướng dẫn này\n"
        "  --version          in phiên bản\n"
        "\n"
        "Mã thoát của các lệnh gửi: 0 Tarnel đã nhận lệnh; 1 Tarnel chưa chạy hoặc không\n"
        "trả lời. Mã thoát 2: sai cách dùng.\n");
}

QString versionText() {
    // TARNEL_VERSION must be a string literal, because it is joined to its neighbours at compile
    // time.
    return QStringLiteral("Tarnel " TARNEL_VERSION "\n");
}

// `failure` must not be null: it is written without a check when the action is not taken, and left
// untouched on success.
int forwardAction(const QString& runtimeDirectory, RemoteRequest action, QString* failure) {
    switch (ReopenPort::request(runtimeDirectory, action, kAnswerWaitMs)) {
        case ReopenPort::Delivery::Taken:
            return kActionTaken;
        case ReopenPort::Delivery::NotRunning:
            *failure = QStringLiteral("Tarnel chưa chạy; hãy mở Tarnel trước.");
            // Both failures leave the switch for the same status 1; only the message tells them
            // apart.
            break;
        case ReopenPort::Delivery::NoAnswer:
            *failure = QStringLiteral("Tarnel đang chạy nhưng không trả lời, hãy thử lại sau.");
            break;
    }
    return kActionNotTaken;
}
