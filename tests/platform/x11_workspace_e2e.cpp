// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the X11 workspace and status item on the virtual display:
// real xterm windows under openbox, and the tray that trayer provides.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <vector>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include "platform/x11/tray_status_item.h"
#include "platform/x11/x11_workspace.h"

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    return true;
}

// An xterm ended by its own id.
class Term {
  public:
    explicit Term(const QStringList& args) {
        process_.start("xterm", args);
        started_ = process_.waitForStarted(5000);
    }
    ~Term() { end(); }
    void end() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    qint64 pid() const { return started_ ? process_.processId() : -1; }

  private:
    QProcess process_;
    bool started_ = false;
};

std::optional<RunningApplication> waitForFront(X11Workspace& workspace, qint64 pid) {
    std::optional<RunningApplication> front;
    waitUntil([&] {
        front = workspace.frontmostApplication();
        return front && front->processIdentifier == pid;
    });
    return front;
}

TEST(X11Workspace, IdentifiesTheFrontmostXterm) {
    // A desktop file of our own in the private data folder names the second terminal.
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    ASSERT_TRUE(QDir().mkpath(apps));
    QFile desktop(apps + "/tarnel-test-term.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write(
        "[Desktop Entry]\nType=Application\nName=Test terminal\n"
        "Name[vi]=Cửa sổ dòng lệnh thử\nStartupWMClass=TarnelTestTerm\n");
    desktop.close();

    X11Workspace workspace;
    // The process in front at each activation the workspace reports.
    QList<qint64> activations;
    workspace.setActivationHandler([&] {
        const auto app = workspace.frontmostApplication();
        activations.append(app ? app->processIdentifier : -1);
    });

    Term plain({"-title", "plain"});
    ASSERT_GT(plain.pid(), 0);
    auto front = waitForFront(workspace, plain.pid());
    ASSERT_TRUE(front) << "xterm never became the active window";
    const bool debianFile = QFile::exists("/usr/share/applications/debian-xterm.desktop");
    EXPECT_EQ(front->bundleIdentifier, debianFile ? "debian-xterm" : "xterm");
    EXPECT_EQ(front->localizedName, "XTerm");
    EXPECT_EQ(workspace.frontmostApplication(), front) << "the identity is not stable";
    EXPECT_TRUE(waitUntil([&] { return activations.contains(plain.pid()); }));

    Term named({"-class", "TarnelTestTerm"});
    front = waitForFront(workspace, named.pid());
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier, "tarnel-test-term");
    EXPECT_EQ(front->localizedName, QStringLiteral("Cửa sổ dòng lệnh thử"));
    EXPECT_TRUE(waitUntil([&] { return activations.contains(named.pid()); }));

    EXPECT_FALSE(workspace.isTerminated(named.pid()));
    const qint64 pid = named.pid();
    named.end();
    EXPECT_TRUE(workspace.isTerminated(pid));

    const RunningApplication self = workspace.currentApplication();
    EXPECT_EQ(self.bundleIdentifier, kOwnBundleIdentifier);
    EXPECT_EQ(self.processIdentifier, QCoreApplication::applicationPid());
    // There is no settings page for input monitoring on X11, and none installed here.
    EXPECT_FALSE(workspace.openSettingsAddress(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent"));
}

// The resource bases of the X clients connected now.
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

// Another client may kill the connection that follows activations; the workspace goes on
// following them on a new one.
TEST(X11Workspace, AnActivationWatchKilledByAnotherClientIsReplaced) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    X11Workspace workspace;
    QList<qint64> activations;
    const std::vector<uint32_t> before = clients(c);
    workspace.setActivationHandler([&] {
        const auto app = workspace.frontmostApplication();
        activations.append(app ? app->processIdentifier : -1);
    });
    std::vector<uint32_t> added;
    const std::vector<uint32_t> after = clients(c);
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    xcb_kill_client(c, added[0]);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    QCoreApplication::processEvents();

    Term term({"-title", "after the kill"});
    ASSERT_GT(term.pid(), 0);
    EXPECT_TRUE(waitUntil([&] { return activations.contains(term.pid()); }))
        << "activations are no longer followed";
}

// A window may write any process number into its _NET_WM_PID; the server knows which
// process really made it.
TEST(X11Workspace, AWindowClaimingToBeThisApplicationIsNotBelieved) {
    X11Workspace workspace;
    Term term({"-title", "impostor"});
    ASSERT_GT(term.pid(), 0);
    ASSERT_TRUE(waitForFront(workspace, term.pid()));
    QProcess active;
    active.start("xdotool", {"getactivewindow"});
    ASSERT_TRUE(active.waitForFinished(5000));
    const QString window = QString::fromLatin1(active.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_EQ(QProcess::execute("xprop", {"-id", window, "-f", "_NET_WM_PID", "32c", "-set",
                                          "_NET_WM_PID",
                                          QString::number(QCoreApplication::applicationPid())}),
              0);
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, term.pid());
    EXPECT_NE(front->bundleIdentifier, kOwnBundleIdentifier);
}

TEST(X11Workspace, OurOwnWindowIsThisApplication) {
    X11Workspace workspace;
    QWidget window;
    window.setWindowTitle("Tarnel test");
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    auto front = waitForFront(workspace, QCoreApplication::applicationPid());
    ASSERT_TRUE(front);
    EXPECT_EQ(*front, workspace.currentApplication());
}

// The windows the window manager lists on the root window now.
QList<quint32> managedWindows() {
    QList<quint32> windows;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 16, "_NET_CLIENT_LIST"), nullptr);
    if (atom) {
        xcb_get_property_reply_t* list = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (list && list->format == 32) {
            const auto* ids = static_cast<const quint32*>(xcb_get_property_value(list));
            windows = QList<quint32>(ids, ids + xcb_get_property_value_length(list) / 4);
        }
        free(list);
        free(atom);
    }
    xcb_disconnect(c);
    return windows;
}

// The window recorded while an application was in front is brought back; without a recorded
// window, the application's topmost one is.
TEST(X11Workspace, BringsTheRecordedWindowBackToTheFront) {
    X11Workspace workspace;
    Term first({"-title", "first"});
    const auto firstFront = waitForFront(workspace, first.pid());
    ASSERT_TRUE(firstFront);
    EXPECT_NE(firstFront->window, 0u);
    Term second({"-title", "second"});
    const auto secondFront = waitForFront(workspace, second.pid());
    ASSERT_TRUE(secondFront);

    ASSERT_TRUE(workspace.bringToFront(*firstFront));
    const auto back = waitForFront(workspace, first.pid());
    ASSERT_TRUE(back) << "the recorded window was not activated";
    EXPECT_EQ(back->window, firstFront->window);

    RunningApplication noWindow = *secondFront;
    noWindow.window = 0;
    ASSERT_TRUE(workspace.bringToFront(noWindow));
    const auto topmost = waitForFront(workspace, second.pid());
    ASSERT_TRUE(topmost) << "the application's own window was not activated";
    EXPECT_EQ(topmost->window, secondFront->window);

    const qint64 gone = first.pid();
    first.end();
    // Its window is gone once the window manager no longer lists it.
    ASSERT_TRUE(waitUntil([&] { return !managedWindows().contains(firstFront->window); }));
    EXPECT_FALSE(workspace.bringToFront(*firstFront));
    EXPECT_FALSE(workspace.bringToFront(RunningApplication{gone, {}, {}, 0}));
}

// True when the innermost window shown at point (root coordinates) is one of ours: a click
// there reaches this process.
bool ownWindowAt(QPoint point) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t window = root;
    for (int depth = 0; depth < 32; ++depth) {
        xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, root, window, int16_t(point.x()), int16_t(point.y())),
            nullptr);
        const xcb_window_t child = r ? r->child : XCB_NONE;
        free(r);
        if (child == XCB_NONE) break;
        window = child;
    }
    xcb_disconnect(c);
    const QList<QWindow*> ours = QGuiApplication::allWindows();
    return std::any_of(ours.begin(), ours.end(),
                       [&](QWindow* w) { return w->handle() && w->winId() == window; });
}

TEST(TrayStatusItem, SitsInTheTrayAndReportsClicks) {
    TrayStatusItem item;
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkCyan);
    item.setImage(QIcon(pixmap));
    item.setAccessibilityDescription("Tarnel");
    EXPECT_EQ(item.icon().toolTip(), "Tarnel");
    item.setToolTip(QStringLiteral("Đã lưu trên máy"));
    EXPECT_EQ(item.icon().toolTip(), QStringLiteral("Đã lưu trên máy"));
    QList<bool> clicks;
    item.setClickHandler([&](bool context) { clicks << context; });
    item.show();
    // Embedded: a real size at the tray's place (the tray sits at the top right), and shown
    // there; the tray may still be placing its icons when it has told the icon its place.
    QPoint centre;
    ASSERT_TRUE(waitUntil([&] {
        const QRect place = item.icon().geometry();
        centre = place.center();
        return place.width() > 0 && place.x() > 0 && ownWindowAt(centre);
    })) << "the icon never appeared in the tray";

    auto click = [&](const char* button, QStringList held = {}) {
        QStringList args{"mousemove", QString::number(centre.x()), QString::number(centre.y())};
        if (!held.isEmpty()) args << "keydown" << held;
        args << "click" << button;
        if (!held.isEmpty()) args << "keyup" << held;
        QProcess::execute("xdotool", args);
    };
    click("1");
    ASSERT_TRUE(waitUntil([&] { return clicks.size() == 1; }))
        << "no click at " << centre.x() << "," << centre.y();
    click("3");
    ASSERT_TRUE(waitUntil([&] { return clicks.size() == 2; }));
    click("1", {"super"});
    ASSERT_TRUE(waitUntil([&] { return clicks.size() == 3; }));
    EXPECT_EQ(clicks, (QList<bool>{false, true, true}));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
