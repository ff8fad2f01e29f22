// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the wlroots services on headless sway (tests/e2e/wayland.sh, with its
// resident virtual keyboard): the application in front from the foreign toplevel protocol and
// sway's IPC, and Ctrl+C / Ctrl+V through a virtual keyboard, against native Wayland Qt
// windows (text_window) and wl-clipboard.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_synthetic_keys.h"
#include "platform/wayland/wayland_workspace.h"

namespace {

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

// A client process in a process group of its own, ended by its id when the test ends.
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
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(-pid_t(process_.processId()), SIGKILL);
            process_.waitForFinished(5000);
        }
    }
    qint64 pid() const { return process_.processId(); }
    // Standard output so far.
    const QByteArray& output() {
        out_ += process_.readAllStandardOutput();
        return out_;
    }

  protected:
    QProcess process_;
    QByteArray out_;
};

// A text_window: a native Wayland QTextEdit with a given app_id and title.
class TextWindow : public Client {
  public:
    void open(const QString& appId, const QString& title, const QString& selected = {}) {
        QStringList args{appId, title};
        if (!selected.isEmpty()) args << selected;
        start(QStringLiteral(TEXT_WINDOW), args);
        ASSERT_TRUE(waitUntil([&] { return output().contains("ready\n"); }))
            << "the window did not open";
    }
    // Its text after the latest change; empty before any.
    QString text() {
        const QList<QByteArray> lines = output().split('\n');
        QString last;
        for (const QByteArray& line : lines) {
            if (line.startsWith("text:"))
                last = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
        }
        return last;
    }
};

bool swayFocus(const QString& appId) {
    return SwayIpc()
        .request(SwayIpc::RunCommand, QStringLiteral("[app_id=\"%1\"] focus").arg(appId).toUtf8())
        .value_or(QByteArray())
        .contains("\"success\": true");
}

// What wl-paste reads now; std::nullopt when it fails.
std::optional<QString> wlPaste() {
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    if (!paste.waitForFinished(5000) || paste.exitCode() != 0) {
        paste.kill();
        paste.waitForFinished(5000);
        return std::nullopt;
    }
    return QString::fromUtf8(paste.readAllStandardOutput());
}

TEST(SwayIpc, FindsTheFocusedWindowInTilesAndFloats) {
    const QJsonObject tiled{{"focused", true}, {"pid", 42}, {"app_id", "a"}};
    const QJsonObject floating{{"focused", true}, {"pid", 43}, {"app_id", "b"}};
    const QJsonObject output{{"focused", false},
                             {"nodes", QJsonArray{QJsonObject{{"focused", false}}}}};
    auto tree = [](const QJsonObject& inside, const char* key) {
        return QJsonObject{
            {"focused", false},
            {"nodes", QJsonArray{QJsonObject{{"focused", false}, {key, QJsonArray{inside}}}}}};
    };
    EXPECT_EQ(focusedWindowOf(tree(tiled, "nodes"))->value("pid").toInt(), 42);
    EXPECT_EQ(focusedWindowOf(tree(floating, "floating_nodes"))->value("pid").toInt(), 43);
    // A focused workspace has no process: nothing is in front.
    EXPECT_FALSE(focusedWindowOf(tree(QJsonObject{{"focused", true}}, "nodes")));
    EXPECT_FALSE(focusedWindowOf(output));
}

class WaylandServices : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(workspace_.isValid())
            << "no foreign toplevels on " << qgetenv("WAYLAND_DISPLAY").data();
        workspace_.setActivationHandler([this] {
            ++activations_;
            seen_ = workspace_.frontmostApplication();
        });
    }
    // Waits until the window of appId is in front.
    bool inFront(const QString& appId) {
        return waitUntil([&] {
            auto front = workspace_.frontmostApplication();
            return front && front->bundleIdentifier == appId;
        });
    }

    WaylandWorkspace workspace_;
    int activations_ = 0;
    std::optional<RunningApplication> seen_;
};

TEST_F(WaylandServices, FollowsTheWindowInFrontWithItsProcessAndTitle) {
    struct Window {
        QString appId, title;
        TextWindow window;
    } windows[2] = {{QStringLiteral("tarnel.test.mot"), QStringLiteral("Cửa sổ một"), {}},
                    {QStringLiteral("tarnel.test.hai"), QStringLiteral("Cửa sổ hai"), {}}};
    for (Window& w : windows) {
        w.window.open(w.appId, w.title);
        ASSERT_TRUE(inFront(w.appId)) << "a new window takes the focus on sway";
    }
    for (int i : {0, 1, 0}) {
        Window& w = windows[i];
        const int before = activations_;
        ASSERT_TRUE(swayFocus(w.appId));
        ASSERT_TRUE(waitUntil([&] { return activations_ > before; })) << w.appId.toStdString();
        ASSERT_TRUE(seen_);
        const RunningApplication expected{w.window.pid(), w.appId, w.appId};
        EXPECT_EQ(*seen_, expected);
        EXPECT_EQ(workspace_.frontmostApplication(), expected);
        EXPECT_EQ(workspace_.frontmostTitle(), w.title);
    }
    // The application in front asked back by the compositor's own means.
    const RunningApplication second{windows[1].window.pid(), windows[1].appId, windows[1].appId};
    ASSERT_TRUE(workspace_.bringToFront(second));
    EXPECT_TRUE(inFront(second.bundleIdentifier));
    EXPECT_EQ(workspace_.frontmostApplication(), second);
    // Nothing to bring forward: no process, or no window of that application.
    EXPECT_FALSE(workspace_.bringToFront({-1, windows[0].appId, {}}));
    EXPECT_FALSE(workspace_.bringToFront({second.processIdentifier, "tarnel.test.khong", {}}));

    // Closing the window in front hands the focus on, and says so.
    const int before = activations_;
    windows[1].window.stop();
    ASSERT_TRUE(waitUntil([&] { return activations_ > before; }));
    EXPECT_EQ(seen_,
              (RunningApplication{windows[0].window.pid(), windows[0].appId, windows[0].appId}));
}

TEST_F(WaylandServices, PastesTheClipboardIntoTheWindowInFrontOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = QStringLiteral("Dán vào đây: Tiếng Việt có dấu");
    QFile file(dir.filePath("text"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    Client copy;
    copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground")}, file.fileName());
    ASSERT_TRUE(waitUntil([&] { return wlPaste() == text; })) << "wl-copy did not copy";

    TextWindow window;
    window.open(QStringLiteral("tarnel.test.dan"), QStringLiteral("Dán"));
    ASSERT_TRUE(waitUntil([&] {
        auto front = workspace_.frontmostApplication();
        return front && front->processIdentifier == window.pid();
    }));
    WaylandSyntheticKeys keys(workspace_);
    // Refused, with nothing sent: no process, or one that is not in front.
    for (qint64 pid : {qint64(0), qint64(-1), qint64(::getpid()), copy.pid()})
        EXPECT_FALSE(keys.post(Keystroke::Paste, pid)) << pid;
    ASSERT_TRUE(keys.post(Keystroke::Paste, window.pid()));
    // Exactly one paste arrived: none of the refused ones was sent.
    EXPECT_TRUE(waitUntil([&] { return window.text() == text; })) << window.text().toStdString();
}

TEST_F(WaylandServices, CopiesTheSelectionOfTheWindowInFront) {
    const QString selected = QStringLiteral("Chép đoạn này");
    TextWindow window;
    window.open(QStringLiteral("tarnel.test.chep"), QStringLiteral("Chép"), selected);
    ASSERT_TRUE(waitUntil([&] {
        auto front = workspace_.frontmostApplication();
        return front && front->processIdentifier == window.pid();
    }));
    WaylandSyntheticKeys keys(workspace_);
    ASSERT_TRUE(keys.post(Keystroke::Copy, window.pid()));
    EXPECT_TRUE(waitUntil([&] { return wlPaste() == selected; }));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
