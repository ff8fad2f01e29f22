// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the Wayland pasteboard on headless sway (tests/e2e/wayland.sh), with
// wl-copy and wl-paste as the other clients and a misbehaving owner of our own
// (data_control_owner). The test program itself runs on Qt's Wayland platform, with a window of
// its own, so that the keyboard focus can come and go while it owns the clipboard.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>

#include "platform/wayland/wayland_pasteboard.h"

namespace {

constexpr qint64 k16MiB = 16 * 1024 * 1024;
// Short deadlines keep the hostile cases quick; the code paths are those of the defaults.
constexpr TransferDeadlines kDeadlines{500, 3000};

// Lets the event loop run until done() holds or the deadline passes.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// A client process in a process group of its own, which is ended by its id when the test ends
// (a clipboard owner stays until replaced otherwise, and a pipeline's commands with it).
class Client {
  public:
    ~Client() { stop(); }
    void start(const QString& program, const QStringList& args, const QString& inputFile = {}) {
        process_.setProgram(program);
        process_.setArguments(args);
        if (!inputFile.isEmpty()) process_.setStandardInputFile(inputFile);
        process_.setChildProcessModifier([] { ::setpgid(0, 0); });
        process_.start();
        ASSERT_TRUE(process_.waitForStarted(5000)) << program.toStdString();
    }
    void waitReady() {
        ASSERT_TRUE(waitUntil([&] { return process_.readAllStandardOutput().contains("ready"); }))
            << "owner did not start";
    }
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(-pid_t(process_.processId()), SIGKILL);
            process_.waitForFinished(5000);
        }
    }

  private:
    QProcess process_;
};

// What wl-paste reads, run while our event loop keeps serving (a blocking wait would starve
// the transfer it waits for). std::nullopt when it failed or did not end within 5 s.
std::optional<QByteArray> wlPaste(const QStringList& args) {
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), args);
    if (!paste.waitForStarted(5000)) return std::nullopt;
    QByteArray out;
    const bool ended = waitUntil([&] {
        out += paste.readAllStandardOutput();
        return paste.state() == QProcess::NotRunning;
    });
    out += paste.readAllStandardOutput();
    if (!ended) {
        paste.kill();
        paste.waitForFinished(5000);
        return std::nullopt;
    }
    if (paste.exitStatus() != QProcess::NormalExit || paste.exitCode() != 0) return std::nullopt;
    return out;
}

QByteArray picture(qint64 size) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.resize(size);
    for (qsizetype i = 8; i < png.size(); ++i) png[i] = char(i * 7 % 251);
    return png;
}

class WaylandClipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(boards_.isValid())
            << "no data control on " << qgetenv("WAYLAND_DISPLAY").data();
        ASSERT_TRUE(dir_.isValid());
    }
    // Starts wl-copy (in the foreground, so that it can be ended) and waits for the change.
    void copy(Client& client, const QStringList& args, const QString& inputFile,
              Pasteboard& board) {
        const qint64 before = board.changeCount();
        client.start(QStringLiteral("wl-copy"), QStringList{"--foreground"} + args, inputFile);
        ASSERT_TRUE(waitUntil([&] { return board.changeCount() != before; }))
            << "wl-copy did not take the clipboard";
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    Pasteboard& board() { return boards_.general(); }

    WaylandPasteboards boards_{QString(), kDeadlines};
    QTemporaryDir dir_;
};

TEST_F(WaylandClipboard, ReadsTextOfWlCopyAndCountsItOnce) {
    const QString text = QStringLiteral("Xin chào, thế giới");
    const qint64 before = board().changeCount();
    Client client;
    copy(client, {}, file("text", text.toUtf8()), board());
    EXPECT_EQ(board().changeCount(), before + 1);
    const QStringList types = board().types();
    EXPECT_TRUE(types.contains(NSPasteboardTypeString)) << types.join(',').toStdString();
    EXPECT_EQ(board().items(), QList<QStringList>{types});
    EXPECT_EQ(board().string(NSPasteboardTypeString, 1 << 20), text);
    EXPECT_FALSE(board().ownsIt());
    PasteboardError error = PasteboardError::None;
    EXPECT_FALSE(board().data(NSPasteboardTypePNG, k16MiB, &error));
    EXPECT_EQ(error, PasteboardError::Missing);
    // Reads never move the count.
    EXPECT_EQ(board().changeCount(), before + 1);
}

struct Offered {
    const char* name;
    const char* mime;       // what wl-copy offers
    QByteArray bytes;       // what it holds
    const char* type;       // the pasteboard type read
    qint64 limit;           // the caller's limit
    PasteboardError error;  // None: the bytes come back whole
};

class WaylandOffered : public WaylandClipboard, public ::testing::WithParamInterface<Offered> {};

TEST_P(WaylandOffered, ReadsExactBytesWithinTheLimitOnly) {
    const Offered& c = GetParam();
    Client client;
    copy(client, {"--type", c.mime}, file("content", c.bytes), board());
    EXPECT_TRUE(board().types().contains(c.type)) << c.name;
    PasteboardError error = PasteboardError::None;
    auto bytes = board().data(c.type, c.limit, &error);
    EXPECT_EQ(error, c.error) << c.name;
    if (c.error == PasteboardError::None) {
        ASSERT_TRUE(bytes) << c.name;
        EXPECT_TRUE(*bytes == c.bytes) << c.name << ": " << bytes->size() << " bytes";
    } else {
        EXPECT_FALSE(bytes) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaylandOffered,
    ::testing::Values(Offered{"png", "image/png", picture(3 << 20), NSPasteboardTypePNG, k16MiB,
                              PasteboardError::None},
                      Offered{"png at the limit", "image/png", picture(1 << 20),
                              NSPasteboardTypePNG, 1 << 20, PasteboardError::None},
                      Offered{"png over the limit", "image/png", picture(1 << 20),
                              NSPasteboardTypePNG, (1 << 20) - 1, PasteboardError::TooLarge},
                      Offered{"password hint", kPasswordManagerHint, "secret", kPasswordManagerHint,
                              100, PasteboardError::None}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST_F(WaylandClipboard, CountMovesOncePerChangeAndOncePerOwnWrite) {
    Client first, second;
    copy(first, {}, file("a", "same"), board());
    const qint64 a = board().changeCount();
    board().types();
    board().string(NSPasteboardTypeString, 100);
    EXPECT_EQ(board().changeCount(), a) << "a read moved the count";
    // The same text again, from another client: still a change, counted once.
    copy(second, {}, file("b", "same"), board());
    EXPECT_EQ(board().changeCount(), a + 1);

    // Our own write counts when it is made, and its echo from the compositor does not.
    ASSERT_TRUE(board().clearAndWrite({{NSPasteboardTypeString, "ours"}}));
    EXPECT_EQ(board().changeCount(), a + 2);
    EXPECT_TRUE(board().ownsIt());
    EXPECT_EQ(wlPaste({"--no-newline"}), QByteArray("ours"));
    EXPECT_EQ(board().changeCount(), a + 2);
    EXPECT_EQ(board().string(NSPasteboardTypeString, 100), QStringLiteral("ours"));

    // Two writes in a row: two changes, and the second is what others read.
    ASSERT_TRUE(board().clearAndWrite({{NSPasteboardTypeString, "one"}}));
    ASSERT_TRUE(board().clearAndWrite({{NSPasteboardTypeString, "two"}}));
    EXPECT_EQ(board().changeCount(), a + 4);
    EXPECT_EQ(wlPaste({"--no-newline"}), QByteArray("two"));
    EXPECT_EQ(board().changeCount(), a + 4);

    // Another client takes it back: one change, and it is no longer ours.
    Client third;
    copy(third, {}, file("c", "theirs"), board());
    EXPECT_EQ(board().changeCount(), a + 5);
    EXPECT_FALSE(board().ownsIt());
    EXPECT_EQ(board().string(NSPasteboardTypeString, 100), QStringLiteral("theirs"));
    // The owner going away empties the clipboard: a change too.
    third.stop();
    EXPECT_TRUE(waitUntil([&] { return board().changeCount() == a + 6; }));
    EXPECT_TRUE(board().types().isEmpty());
}

// Our content is served by the event loop, without the keyboard focus: while our window has
// it, once an X11 window (through Xwayland) has taken it, and to several requestors at once.
TEST_F(WaylandClipboard, OwnWritesAreServedWhereverTheFocusIs) {
    QRasterWindow window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isActive(); })) << "our window never got the focus";

    const QByteArray png = picture(2 << 20);
    ASSERT_TRUE(
        board().clearAndWrite({{NSPasteboardTypeString, "Xin chào"}, {NSPasteboardTypePNG, png}}));
    const qint64 written = board().changeCount();
    EXPECT_EQ(wlPaste({"--no-newline"}), QString("Xin chào").toUtf8());
    auto types = wlPaste({"--list-types"});
    ASSERT_TRUE(types);
    for (const char* mime : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "image/png"})
        EXPECT_TRUE(types->split('\n').contains(mime)) << mime << " not in " << types->data();

    Client xterm;
    xterm.start(QStringLiteral("xterm"), {});
    ASSERT_TRUE(waitUntil([&] { return !window.isActive(); })) << "xterm never took the focus";
    EXPECT_EQ(wlPaste({"--type", "image/png"}), png);
    EXPECT_EQ(wlPaste({"--no-newline"}), QString("Xin chào").toUtf8());
    xterm.stop();
    window.hide();
    EXPECT_TRUE(board().ownsIt());
    EXPECT_EQ(board().changeCount(), written) << "serving or the focus moved the count";
}

// A requestor that stops reading holds one transfer until its deadline, and nothing else: the
// event loop keeps running and others are served meanwhile.
TEST_F(WaylandClipboard, ARequestorThatNeverReadsCostsOnlyItsOwnTransfer) {
    const QByteArray png = picture(4 << 20);
    ASSERT_TRUE(board().clearAndWrite({{NSPasteboardTypePNG, png}}));
    // wl-paste writes into a pipe nobody reads: once that is full, it stops reading ours.
    Client stuck;
    stuck.start(QStringLiteral("sh"), {"-c", "wl-paste --type image/png | sleep 60"});
    auto& control = boards_.control();
    ASSERT_TRUE(waitUntil([&] { return control.serving() == 1; }));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    EXPECT_EQ(wlPaste({"--type", "image/png"}), png);
    ASSERT_TRUE(waitUntil([&] { return control.serving() == 0; }))
        << "the stalled transfer never ended";
    EXPECT_GT(ticks, 10) << "the event loop was held";
    EXPECT_TRUE(board().ownsIt());
}

TEST_F(WaylandClipboard, PrimarySelectionIsReadCountedAndWrittenApart) {
    Pasteboard* primary = boards_.primary();
    ASSERT_NE(primary, nullptr) << "sway offers the primary selection";
    const qint64 general = board().changeCount();
    Client client;
    copy(client, {"--primary"}, file("p", "bôi đen"), *primary);
    EXPECT_EQ(primary->string(NSPasteboardTypeString, 100), QStringLiteral("bôi đen"));
    const qint64 count = primary->changeCount();
    ASSERT_TRUE(primary->clearAndWrite({{NSPasteboardTypeString, "của ta"}}));
    EXPECT_EQ(primary->changeCount(), count + 1);
    EXPECT_EQ(wlPaste({"--primary", "--no-newline"}), QString("của ta").toUtf8());
    EXPECT_EQ(primary->changeCount(), count + 1);
    EXPECT_EQ(board().changeCount(), general) << "the clipboard moved with the primary selection";
}

struct Hostile {
    const char* name;
    const char* mode;  // data_control_owner's
    qint64 limit;
    PasteboardError expected;
};

class WaylandHostileOwner : public WaylandClipboard,
                            public ::testing::WithParamInterface<Hostile> {};

// An owner that never sends its data costs one data deadline for the change, however many
// types a caller tries; one that never stops is cut at the caller's limit.
TEST_P(WaylandHostileOwner, IsBoundedByTheDeadlineAndTheLimit) {
    const Hostile& c = GetParam();
    Client owner;
    const qint64 before = board().changeCount();
    owner.start(DATA_CONTROL_OWNER, {c.mode, "image/png"});
    owner.waitReady();
    ASSERT_TRUE(waitUntil([&] { return board().changeCount() != before; }));
    EXPECT_EQ(board().types(), QStringList{NSPasteboardTypePNG});

    QElapsedTimer timer;
    timer.start();
    PasteboardError error = PasteboardError::None;
    EXPECT_FALSE(board().data(NSPasteboardTypePNG, c.limit, &error)) << c.name;
    EXPECT_EQ(error, c.expected) << c.name;
    if (c.expected == PasteboardError::Failed) {
        error = PasteboardError::None;
        EXPECT_FALSE(board().data(NSPasteboardTypePNG, c.limit, &error)) << c.name;
        EXPECT_EQ(error, PasteboardError::Failed) << c.name;
    }
    // One data deadline (500 ms here) plus slack; two would be 1 s.
    EXPECT_LT(timer.elapsed(), 900) << c.name;

    // The next owner is read again.
    owner.stop();
    Client next;
    copy(next, {}, file("after", "after"), board());
    EXPECT_EQ(board().string(NSPasteboardTypeString, 100), QStringLiteral("after")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaylandHostileOwner,
    ::testing::Values(Hostile{"silent", "silent", k16MiB, PasteboardError::Failed},
                      Hostile{"endless", "endless", 1 << 20, PasteboardError::TooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
