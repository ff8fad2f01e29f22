// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the X11 pasteboard on a real X server, with xclip and xsel as owners
// and a misbehaving owner of our own (selection_owner).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <algorithm>
#include <vector>

#include "platform/x11/x11_pasteboard.h"
#include "platform/x11/xcb_connection.h"

namespace {

constexpr qint64 k16MiB = 16 * 1024 * 1024;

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

// A clipboard owner process, ended by its own id when the test ends.
class Owner {
  public:
    ~Owner() { stop(); }
    void start(const QString& program, const QStringList& args, const QByteArray& input = {},
               const QString& selection = QStringLiteral("CLIPBOARD")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNEL_SELECTION"), selection);
        process_.setProcessEnvironment(environment);
        process_.setProgram(program);
        process_.setArguments(args);
        process_.start();
        ASSERT_TRUE(process_.waitForStarted(5000)) << program.toStdString();
        if (!input.isNull()) {
            process_.write(input);
            process_.closeWriteChannel();
        }
    }
    qint64 pid() const { return process_.processId(); }
    // For selection_owner: waits for its "ready" line.
    void waitReady() {
        ASSERT_TRUE(waitUntil([&] { return process_.readAllStandardOutput().contains("ready"); }))
            << "owner did not start";
    }
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

  private:
    QProcess process_;
};

// The X server's time now: the time stamp of a property change of our own.
quint32 serverTime() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(c);
    quint32 time = 0;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (property) time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        free(event);
        if (property) break;
    }
    xcb_disconnect(c);
    return time;
}

// This process's anonymous memory (RssAnon), in bytes.
qint64 anonymousMemory() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ')[0].toLongLong() * 1024;
    }
    return -1;
}

// The resource bases of the X clients connected now, as X-Resource lists them.
std::vector<uint32_t> clients(xcb_connection_t* c) {
    std::vector<uint32_t> out;
    xcb_res_query_clients_reply_t* r =
        xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr);
    if (!r) return out;
    for (auto it = xcb_res_query_clients_clients_iterator(r); it.rem; xcb_res_client_next(&it))
        out.push_back(it.data->resource_base);
    free(r);
    std::sort(out.begin(), out.end());
    return out;
}

// The clients in after that are not in before.
std::vector<uint32_t> newClients(const std::vector<uint32_t>& before,
                                 const std::vector<uint32_t>& after) {
    std::vector<uint32_t> out;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(out));
    return out;
}

// Waits until the server has handled everything c sent.
void sync(xcb_connection_t* c) {
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

class X11Clipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(board_.isValid());
        ASSERT_TRUE(dir_.isValid());
    }
    // Starts an owner and waits until the pasteboard sees the change.
    void own(Owner& owner, const QString& program, const QStringList& args,
             const QByteArray& input = {}) {
        const qint64 before = board_.changeCount();
        owner.start(program, args, input);
        ASSERT_TRUE(waitUntil([&] { return board_.changeCount() != before; }))
            << program.toStdString() << " did not take the clipboard";
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QStringList xclip(const QString& target) {
        return {QStringLiteral("-quiet"),
                QStringLiteral("-selection"),
                QStringLiteral("clipboard"),
                QStringLiteral("-t"),
                target,
                QStringLiteral("-i")};
    }

    X11Pasteboard board_;
    QTemporaryDir dir_;
};

TEST_F(X11Clipboard, ReadsTextOfXclipAndXsel) {
    const QString text = QStringLiteral("Xin chào, thế giới");
    {
        Owner owner;
        own(owner, "xclip", xclip("UTF8_STRING"), text.toUtf8());
        EXPECT_TRUE(board_.types().contains(NSPasteboardTypeString));
        EXPECT_EQ(board_.items().size(), 1);
        EXPECT_EQ(board_.string(NSPasteboardTypeString, 1 << 20), text);
        EXPECT_FALSE(board_.ownsIt());
    }
    Owner owner;
    own(owner, "xsel", {"--clipboard", "--input", "--nodetach"}, text.toUtf8());
    const QStringList types = board_.types();
    EXPECT_TRUE(types.contains(NSPasteboardTypeString)) << types.join(',').toStdString();
    EXPECT_EQ(board_.string(NSPasteboardTypeString, 1 << 20), text);
    PasteboardError error = PasteboardError::None;
    EXPECT_FALSE(board_.data(NSPasteboardTypePNG, k16MiB, &error));
    EXPECT_EQ(error, PasteboardError::Missing);
}

TEST_F(X11Clipboard, ReadsA16MiBImageThroughIncrWithinTheLimitOnly) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.resize(k16MiB);
    for (qsizetype i = 8; i < png.size(); ++i) png[i] = char(i * 7 % 251);
    Owner owner;
    own(owner, "xclip", xclip("image/png") << file("big.png", png));
    EXPECT_TRUE(board_.types().contains(NSPasteboardTypePNG));

    PasteboardError error = PasteboardError::None;
    auto bytes = board_.data(NSPasteboardTypePNG, k16MiB, &error);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(error, PasteboardError::None);
    EXPECT_TRUE(*bytes == png);
    // One byte less is refused. (xclip then stays busy with the abandoned transfer.)
    EXPECT_FALSE(board_.data(NSPasteboardTypePNG, k16MiB - 1, &error));
    EXPECT_EQ(error, PasteboardError::TooLarge);
}

TEST_F(X11Clipboard, ReadsSeveralFilesOfAUriList) {
    const QList<QUrl> urls{QUrl::fromLocalFile(file("một.txt", "1")),
                           QUrl::fromLocalFile(file("two words.txt", "2")),
                           QUrl::fromLocalFile(file("three.png", "3"))};
    QByteArray list;
    for (const QUrl& url : urls) list += url.toEncoded() + "\r\n";
    Owner owner;
    own(owner, "xclip", xclip("text/uri-list") << file("list", list));
    // Whether the list names files is not known before it is read.
    EXPECT_EQ(board_.types(), QStringList{"text/uri-list"});
    EXPECT_EQ(board_.fileURLs(1 << 20), urls);
    EXPECT_EQ(board_.data(NSPasteboardTypeFileURL, 1 << 20), urls.first().toEncoded());
}

TEST_F(X11Clipboard, AWebAddressListIsNotAFileList) {
    Owner owner;
    own(owner, "xclip", xclip("text/uri-list") << file("list", "https://example.com/\r\n"));
    EXPECT_FALSE(board_.types().contains(NSPasteboardTypeFileURL));
    EXPECT_FALSE(board_.fileURLs(1 << 20));
}

// The process holding the clipboard is the one the server knows as the owner window's client:
// the copying program, this process after its own write, nobody once the owner is gone.
TEST_F(X11Clipboard, TellsTheProcessHoldingTheClipboard) {
    {
        Owner owner;
        own(owner, "xclip", xclip("UTF8_STRING"), "của xclip");
        EXPECT_EQ(board_.ownerProcess(), owner.pid());
        ASSERT_TRUE(board_.clearAndWrite({{NSPasteboardTypeString, "ours"}}));
        EXPECT_EQ(board_.ownerProcess(), qint64(QCoreApplication::applicationPid()));
    }
    Owner owner;
    own(owner, "xsel", {"--clipboard", "--input", "--nodetach"}, "của xsel");
    EXPECT_EQ(board_.ownerProcess(), owner.pid());
    const qint64 before = board_.changeCount();
    owner.stop();
    ASSERT_TRUE(waitUntil([&] { return board_.changeCount() != before; }));
    EXPECT_EQ(board_.ownerProcess(), -1);
}

TEST_F(X11Clipboard, PasswordManagerHintIsOfferedAsAType) {
    Owner owner;
    own(owner, "xclip", xclip(kPasswordManagerHint) << file("hint", "secret"));
    EXPECT_TRUE(board_.types().contains(kPasswordManagerHint));
}

TEST_F(X11Clipboard, CountMovesOncePerWriteAndNeverOnRead) {
    Owner first, second, third;
    own(first, "xclip", xclip("UTF8_STRING"), "same");
    const qint64 a = board_.changeCount();
    board_.types();
    board_.string(NSPasteboardTypeString, 100);
    EXPECT_EQ(board_.changeCount(), a) << "a read moved the count";

    // The same text again, from another program: still a change, counted once.
    own(second, "xsel", {"--clipboard", "--input", "--nodetach"}, "same");
    EXPECT_EQ(board_.changeCount(), a + 1);
    own(third, "xsel", {"--clipboard", "--input", "--nodetach"}, "same");
    EXPECT_EQ(board_.changeCount(), a + 2);

    // Our own write counts when it is made, and its notification does not count again.
    ASSERT_TRUE(board_.clearAndWrite({{NSPasteboardTypeString, "ours"}}));
    const qint64 written = board_.changeCount();
    EXPECT_EQ(written, a + 3);
    EXPECT_TRUE(board_.ownsIt());
    EXPECT_TRUE(waitUntil([&] { return third.stop(), true; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(board_.changeCount(), written);
    EXPECT_EQ(board_.string(NSPasteboardTypeString, 100), QStringLiteral("ours"));

    // A second own write of the same content is a change as well.
    ASSERT_TRUE(board_.clearAndWrite({{NSPasteboardTypeString, "ours"}}));
    EXPECT_EQ(board_.changeCount(), written + 1);
}

// A write made right after another program copied, before Qt has seen that copy, has to
// bring Qt's time forward and try again; meanwhile no timer of the caller may run inside it.
TEST_F(X11Clipboard, AWriteRightAfterAForeignCopyRunsNoTimerInside) {
    Owner owner;
    const qint64 before = board_.changeCount();
    owner.start("xclip", xclip("UTF8_STRING") << file("theirs.txt", "theirs"));
    // Waits without running the event loop, so Qt does not learn of the copy.
    QElapsedTimer waited;
    waited.start();
    while (board_.changeCount() == before && waited.elapsed() < 5000) QThread::msleep(2);
    ASSERT_NE(board_.changeCount(), before) << "xclip did not take the clipboard";

    bool fired = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { fired = true; });
    timer.start(0);
    ASSERT_TRUE(board_.clearAndWrite({{NSPasteboardTypeString, "ours"}}));
    EXPECT_FALSE(fired) << "a timer ran inside the write";
    EXPECT_TRUE(board_.ownsIt());
    EXPECT_TRUE(waitUntil([&] { return fired; }));
}

// A copy made elsewhere in this process (a text field) goes through Qt's clipboard directly.
// It is a change, it is answered from Qt's data, never from what we wrote before, and never by
// a read on the private connection, which would wait on this very thread.
TEST_F(X11Clipboard, AFieldCopyOfThisProcessIsAnsweredFromQt) {
    ASSERT_TRUE(board_.clearAndWrite({{NSPasteboardTypeString, "written before"}}));
    const qint64 before = board_.changeCount();
    QGuiApplication::clipboard()->setText(QStringLiteral("từ ô tìm kiếm"));
    ASSERT_TRUE(waitUntil([&] { return board_.changeCount() == before + 1; }));
    EXPECT_TRUE(board_.ownsIt());
    EXPECT_EQ(board_.types(), QStringList{NSPasteboardTypeString});
    EXPECT_EQ(board_.string(NSPasteboardTypeString, 100), QStringLiteral("từ ô tìm kiếm"));

    // A pasteboard that never wrote knows it by the owner's process.
    X11Pasteboard fresh;
    ASSERT_TRUE(fresh.isValid());
    EXPECT_TRUE(fresh.ownsIt());
    EXPECT_EQ(fresh.string(NSPasteboardTypeString, 100), QStringLiteral("từ ô tìm kiếm"));

    // Another program taking it over ends that.
    Owner owner;
    own(owner, "xclip", xclip("UTF8_STRING"), "theirs");
    EXPECT_FALSE(board_.ownsIt());
    EXPECT_EQ(board_.string(NSPasteboardTypeString, 100), QStringLiteral("theirs"));
}

TEST_F(X11Clipboard, SelectionTimesMapToTheirChangeCounts) {
    Owner first, second;
    own(first, "xclip", xclip("UTF8_STRING"), "one");
    const qint64 one = board_.changeCount();
    const quint32 between = serverTime();
    own(second, "xsel", {"--clipboard", "--input", "--nodetach"}, "two");
    const qint64 two = board_.changeCount();
    EXPECT_EQ(board_.changeCountAt(between), one);
    EXPECT_EQ(board_.changeCountAt(serverTime()), two);
    // A time before every remembered change has no count.
    EXPECT_EQ(board_.changeCountAt(between - 0x10000000u), std::nullopt);
}

TEST_F(X11Clipboard, OwnerGoingAwayIsAChange) {
    Owner owner;
    own(owner, "xclip", xclip("UTF8_STRING"), "short-lived");
    const qint64 before = board_.changeCount();
    owner.stop();
    EXPECT_TRUE(waitUntil([&] { return board_.changeCount() == before + 1; }));
    EXPECT_TRUE(board_.types().isEmpty());
}

TEST_F(X11Clipboard, OwnWritesAreServedToOthers) {
    const QString text = QStringLiteral("Đã sao chép");
    ASSERT_TRUE(board_.clearAndWrite({{NSPasteboardTypeString, text.toUtf8()}}));
    QProcess reader;
    reader.start("xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    ASSERT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }));
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()), text);

    QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
    ASSERT_TRUE(board_.clearAndWrite({{NSPasteboardTypePNG, png}}));
    EXPECT_EQ(board_.types(), QStringList{NSPasteboardTypePNG});
    EXPECT_EQ(board_.data(NSPasteboardTypePNG, 100), png);
    reader.start("xclip", {"-o", "-selection", "clipboard", "-t", "image/png"});
    ASSERT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }));
    EXPECT_EQ(reader.readAllStandardOutput(), png);

    const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a b"), QUrl::fromLocalFile("/tmp/c")};
    ASSERT_TRUE(board_.clearAndWriteFileURLs(urls));
    EXPECT_EQ(board_.fileURLs(1000), urls);
    reader.start("xclip", {"-o", "-selection", "clipboard", "-t", "text/uri-list"});
    ASSERT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }));
    EXPECT_EQ(reader.readAllStandardOutput(), "file:///tmp/a%20b\r\nfile:///tmp/c\r\n");

    // A refused write leaves nothing of ours behind.
    const qint64 count = board_.changeCount();
    EXPECT_FALSE(board_.clearAndWrite({{NSPasteboardTypeString, QByteArray("\xff\xfe", 2)}}));
    EXPECT_FALSE(board_.clearAndWriteFileURLs({QUrl("https://example.com/")}));
    EXPECT_EQ(board_.changeCount(), count);
}

// Target names of tens of kilobytes are no content types: they are left out, the rest is read.
TEST_F(X11Clipboard, TargetNamesOverOneKilobyteAreLeftOut) {
    Owner owner;
    const qint64 before = board_.changeCount();
    owner.start(SELECTION_OWNER, {"long-targets", "50"});
    owner.waitReady();
    ASSERT_TRUE(waitUntil([&] { return board_.changeCount() != before; }));
    EXPECT_EQ(board_.types(), QStringList{NSPasteboardTypeString});
}

// An owner that repeats one new name through its whole list of targets, and changes the
// clipboard after every answer: each name is asked once, and no answer is left behind.
TEST_F(X11Clipboard, RepeatedTargetsAreAskedOnceAndLeaveNothingBehind) {
    Owner owner;
    const qint64 start = board_.changeCount();
    owner.start(SELECTION_OWNER, {"repeated-targets"});
    owner.waitReady();
    ASSERT_TRUE(waitUntil([&] { return board_.changeCount() != start; }));
    const qint64 before = anonymousMemory();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 40; ++i) {
        const qint64 count = board_.changeCount();
        const QStringList types = board_.types();
        ASSERT_EQ(types.size(), 1) << "read " << i;
        EXPECT_TRUE(types[0].startsWith("x-tarnel-fresh-")) << "read " << i;
        ASSERT_TRUE(waitUntil([&] { return board_.changeCount() != count; })) << "read " << i;
    }
    // Each read would leave a megabyte of unread answers (1022 names of 1000 bytes).
    EXPECT_LT(anonymousMemory() - before, 8 << 20);
}

// ICCCM's STRING is Latin-1; in UTF-8 each byte above 127 takes two. The caller's limit is on
// what it gets.
TEST_F(X11Clipboard, ALatin1AnswerIsLimitedAfterItsConversion) {
    Owner owner;
    own(owner, "xclip", xclip("STRING") << file("latin1", QByteArray(60, '\xe9')));
    PasteboardError error = PasteboardError::None;
    EXPECT_FALSE(board_.data(kPlainText, 100, &error));
    EXPECT_EQ(error, PasteboardError::TooLarge);
    EXPECT_EQ(board_.string(kPlainText, 120), QString(60, QChar(0xe9)));
}

// Any client can send an XFixes owner notification to any window; only the server's count.
TEST_F(X11Clipboard, OwnerNotificationsSentByOtherClientsAreIgnored) {
    Owner owner;
    own(owner, "xclip", xclip("UTF8_STRING"), "thật");
    const qint64 before = board_.changeCount();

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    ASSERT_TRUE(xfixes && xfixes->present);
    xcb_intern_atom_reply_t* clipboard =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
    ASSERT_TRUE(clipboard);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    ASSERT_TRUE(tree);
    // Every top-level window of this process gets the forgery, the watch among them. (Other
    // programs on the display, a tray among them, are left alone: not all of them survive it.)
    const xcb_window_t* windows = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (windowProcess(c, windows[i]) != QCoreApplication::applicationPid()) continue;
        xcb_xfixes_selection_notify_event_t forged{};
        forged.response_type = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        forged.subtype = XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
        forged.window = windows[i];
        forged.owner = windows[i];
        forged.selection = clipboard->atom;
        for (int n = 0; n < 10; ++n) {
            xcb_send_event(c, 0, windows[i], XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&forged));
        }
    }
    free(tree);
    free(clipboard);
    sync(c);
    xcb_disconnect(c);
    // Our answer comes after every event the server queued for us before it.
    EXPECT_EQ(board_.changeCount(), before);
    EXPECT_EQ(board_.string(NSPasteboardTypeString, 100), QStringLiteral("thật"));
}

// Another client may kill the connection that watches the clipboard. The pasteboard goes on
// watching on a new one (the break itself counts as a change) and stays valid.
TEST_F(X11Clipboard, AWatchConnectionKilledByAnotherClientIsReplaced) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const std::vector<uint32_t> before = clients(c);
    X11Pasteboard board;
    ASSERT_TRUE(board.isValid());
    const std::vector<uint32_t> watch = newClients(before, clients(c));
    ASSERT_EQ(watch.size(), 1u);
    const qint64 count = board.changeCount();
    xcb_kill_client(c, watch[0]);
    sync(c);
    xcb_disconnect(c);

    // Noticed through the event loop, without being asked.
    EXPECT_TRUE(waitUntil([&] { return board.changeCount() == count + 1; }));
    EXPECT_TRUE(board.isValid());
    Owner owner;
    owner.start("xclip", xclip("UTF8_STRING"), "sau khi bị ngắt");
    ASSERT_TRUE(waitUntil([&] { return board.changeCount() == count + 2; }))
        << "the clipboard is no longer watched";
    EXPECT_EQ(board.string(NSPasteboardTypeString, 100), QStringLiteral("sau khi bị ngắt"));
}

// A hostile or broken owner costs at most the deadline and gives a failure.
struct Hostile {
    const char* name;
    QStringList args;
    const char* read;  // "types", "data" or "string"
    qint64 limit;
    PasteboardError expected;
};

// Each case against the clipboard and against the primary selection, read the same way.
class X11HostileOwner : public X11Clipboard,
                        public ::testing::WithParamInterface<std::tuple<Hostile, bool>> {};

TEST_P(X11HostileOwner, FailsWithinTheDeadline) {
    const auto& [c, primary] = GetParam();
    X11Pasteboard primaryBoard({}, X11Pasteboard::Selection::Primary);
    X11Pasteboard& board = primary ? primaryBoard : board_;
    const QString selection = QLatin1String(primary ? "PRIMARY" : "CLIPBOARD");
    Owner owner;
    const qint64 before = board.changeCount();
    owner.start(SELECTION_OWNER, c.args, {}, selection);
    owner.waitReady();
    ASSERT_TRUE(waitUntil([&] { return board.changeCount() != before; }));

    QElapsedTimer timer;
    timer.start();
    PasteboardError error = PasteboardError::None;
    const QString read = QLatin1String(c.read);
    if (read == "types") {
        EXPECT_TRUE(board.types().isEmpty()) << c.name;
        EXPECT_TRUE(board.items().isEmpty()) << c.name;
        EXPECT_FALSE(board.data(NSPasteboardTypeString, c.limit, &error)) << c.name;
    } else if (read == "string") {
        EXPECT_FALSE(board.string(NSPasteboardTypeString, c.limit, &error)) << c.name;
    } else {
        EXPECT_FALSE(board.data(NSPasteboardTypeString, c.limit, &error)) << c.name;
    }
    EXPECT_EQ(int(error), int(c.expected)) << c.name;
    // The TARGETS deadline (300 ms) or the data deadline (2 s) plus slack; never Qt's 5 s.
    EXPECT_LT(timer.elapsed(), 3500) << c.name;
    // The reader still works for the next owner.
    owner.stop();
    Owner next;
    const qint64 stopped = board.changeCount();
    QStringList args = xclip("UTF8_STRING");
    args[2] = primary ? QStringLiteral("primary") : QStringLiteral("clipboard");
    next.start("xclip", args, "after");
    ASSERT_TRUE(waitUntil([&] { return board.changeCount() != stopped; }));
    EXPECT_EQ(board.string(NSPasteboardTypeString, 100), QStringLiteral("after")) << c.name;
}

// The highlighted text is counted, read and told apart by its owner's process like the
// clipboard, without touching the clipboard.
TEST_F(X11Clipboard, ThePrimarySelectionIsReadWithItsOwnersProcess) {
    X11Pasteboard primary({}, X11Pasteboard::Selection::Primary);
    ASSERT_TRUE(primary.isValid());
    const qint64 clipboardBefore = board_.changeCount();
    const qint64 before = primary.changeCount();
    Owner owner;
    owner.start(SELECTION_OWNER, {"big", "10"}, {}, QStringLiteral("PRIMARY"));
    owner.waitReady();
    ASSERT_TRUE(waitUntil([&] { return primary.changeCount() != before; }));
    EXPECT_EQ(primary.ownerProcess(), owner.pid());
    EXPECT_NE(board_.ownerProcess(), owner.pid());
    EXPECT_EQ(primary.data(NSPasteboardTypeString, 100), QByteArray(10, 'b'));
    EXPECT_EQ(board_.changeCount(), clipboardBefore);
    owner.stop();
    ASSERT_TRUE(waitUntil([&] { return primary.ownerProcess() == -1; }));
    // Our own write goes to the primary selection only, served by this process.
    ASSERT_TRUE(primary.clearAndWrite({{NSPasteboardTypeString, "của Tarnel"}}));
    EXPECT_EQ(primary.ownerProcess(), QCoreApplication::applicationPid());
    EXPECT_EQ(primary.string(NSPasteboardTypeString, 100), QStringLiteral("của Tarnel"));
    EXPECT_EQ(board_.changeCount(), clipboardBefore);
}

// An owner that lists its types but never sends data costs one deadline for the change, not
// one for every type a caller tries (text, then an image, then its TIFF fallback).
TEST_F(X11Clipboard, AnOwnerSilentOnDataCostsOneDeadlinePerChange) {
    Owner owner;
    const qint64 before = board_.changeCount();
    owner.start(SELECTION_OWNER, {"silent-data"});
    owner.waitReady();
    ASSERT_TRUE(waitUntil([&] { return board_.changeCount() != before; }));
    EXPECT_TRUE(board_.types().contains(NSPasteboardTypePNG));

    QElapsedTimer timer;
    timer.start();
    PasteboardError error = PasteboardError::None;
    EXPECT_FALSE(board_.string(NSPasteboardTypeString, 100, &error));
    EXPECT_EQ(error, PasteboardError::Failed);
    for (const char* type : {NSPasteboardTypePNG, NSPasteboardTypeTIFF}) {
        error = PasteboardError::None;
        EXPECT_FALSE(board_.data(type, k16MiB, &error)) << type;
        EXPECT_EQ(error, PasteboardError::Failed) << type;
    }
    // One data deadline (2 s) plus slack; three would be 6 s.
    EXPECT_LT(timer.elapsed(), 3500);

    // The next change is read again.
    owner.stop();
    Owner next;
    own(next, "xclip", xclip("UTF8_STRING"), "after");
    EXPECT_EQ(board_.string(NSPasteboardTypeString, 100), QStringLiteral("after"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, X11HostileOwner,
    ::testing::Combine(
        ::testing::Values(
            Hostile{"hang", {"hang"}, "types", 100, PasteboardError::Failed},
            Hostile{
                "thousands of targets", {"targets", "5000"}, "types", 100, PasteboardError::Failed},
            Hostile{"malformed targets", {"bad-targets"}, "types", 100, PasteboardError::Failed},
            Hostile{"not UTF-8", {"bad-utf8"}, "string", 100, PasteboardError::Failed},
            Hostile{"property over the limit",
                    {"big", "262144"},
                    "data",
                    1000,
                    PasteboardError::TooLarge},
            Hostile{"declared size over the limit",
                    {"incr-declared", "1073741824"},
                    "data",
                    k16MiB,
                    PasteboardError::TooLarge},
            Hostile{"endless INCR", {"incr-endless"}, "data", 1 << 20, PasteboardError::TooLarge},
            Hostile{"INCR larger than declared",
                    {"incr-lying"},
                    "data",
                    100000,
                    PasteboardError::TooLarge},
            Hostile{"INCR that stalls", {"incr-stall"}, "data", k16MiB, PasteboardError::Failed},
            Hostile{"INCR cut short", {"incr-cut"}, "data", k16MiB, PasteboardError::Failed},
            Hostile{
                "TARGETS through INCR", {"incr-targets"}, "types", 100, PasteboardError::Failed}),
        ::testing::Bool()),
    [](const auto& info) {
        std::string name =
            std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? " primary" : "");
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
