// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_workspace.h"

#include "platform/desktop_settings.h"

#include <unistd.h>
#include <xcb/res.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

QString text(const std::optional<XcbConnection::Property>& p) {
    if (!p || p->format != 8) return {};
    QByteArray bytes = p->bytes;
    while (bytes.endsWith('\0')) bytes.chop(1);
    return QString::fromUtf8(bytes);
}

}  // namespace

X11Workspace::X11Workspace() : desktop_(DesktopFiles::standardDataDirs()) {}

X11Workspace::~X11Workspace() {
    notifier_.reset();
}

RunningApplication X11Workspace::currentApplication() {
    return {qint64(::getpid()), QLatin1String(kOwnBundleIdentifier), QStringLiteral("Tarnel")};
}

bool X11Workspace::isTerminated(qint64 pid) {
    if (pid <= 0) return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

std::optional<RunningApplication> X11Workspace::applicationOf(quint32 window) {
    if (!x_.isValid() || window == XCB_NONE) return std::nullopt;
    RunningApplication app;
    // The server knows which process made the window; the window's own claim is believed
    // only when it does not (a remote client), or a window could pose as this application.
    app.processIdentifier = windowOwnerProcess(x_.get(), window, x_.atom("_NET_WM_PID"));
    if (app.processIdentifier == ::getpid()) return currentApplication();

    WindowFacts facts;
    auto wmClass = x_.property(window, XCB_ATOM_WM_CLASS);
    if (wmClass && wmClass->format == 8) {
        const QList<QByteArray> parts = wmClass->bytes.split('\0');
        if (parts.size() >= 1) facts.resName = QString::fromLocal8Bit(parts[0]);
        if (parts.size() >= 2) facts.resClass = QString::fromLocal8Bit(parts[1]);
    }
    facts.gtkApplicationId = text(x_.property(window, x_.atom("_GTK_APPLICATION_ID")));
    facts.kdeDesktopFile = text(x_.property(window, x_.atom("_KDE_NET_WM_DESKTOP_FILE")));
    auto [identifier, name] = identifyApplication(facts, desktop_);
    for (const QString& cls : {facts.resName, facts.resClass})
        if (!cls.isEmpty()) app.windowClasses.append(cls);
    app.bundleIdentifier = identifier;
    app.localizedName = name;
    if (app.processIdentifier <= 0 && identifier.isEmpty()) return std::nullopt;
    return app;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    auto active = x_.property(x_.root(), x_.atom("_NET_ACTIVE_WINDOW"));
    if (!active || active->format != 32 || active->bytes.size() < 4) return std::nullopt;
    quint32 window = 0;
    std::memcpy(&window, active->bytes.constData(), 4);
    std::optional<RunningApplication> app = applicationOf(window);
    if (app) app->window = window;
    return app;
}

xcb_window_t X11Workspace::windowOf(const RunningApplication& app) {
    auto list = x_.property(x_.root(), x_.atom("_NET_CLIENT_LIST_STACKING"));
    if (!list || list->format != 32) list = x_.property(x_.root(), x_.atom("_NET_CLIENT_LIST"));
    if (!list || list->format != 32) return XCB_NONE;
    QList<xcb_window_t> windows(list->bytes.size() / 4);
    std::memcpy(windows.data(), list->bytes.constData(), size_t(windows.size()) * 4);
    const xcb_atom_t netWmPid = x_.atom("_NET_WM_PID");
    auto belongs = [&](xcb_window_t window) {
        return windowOwnerProcess(x_.get(), window, netWmPid) == app.processIdentifier;
    };
    // A recorded window may have closed since, and its number been given to another client.
    if (app.window != XCB_NONE && windows.contains(app.window) && belongs(app.window))
        return app.window;
    // The stacking list runs from bottom to top.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (belongs(*it)) return *it;
    }
    return XCB_NONE;
}

xcb_timestamp_t X11Workspace::serverTime() {
    xcb_connection_t* c = x_.get();
    if (clock_ == XCB_NONE) {
        clock_ = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, 0, clock_, x_.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    // An empty append changes nothing but is still reported, with the server's time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, clock_, x_.atom("_TARNEL_TIMESTAMP"),
                        XCB_ATOM_INTEGER, 32, 0, nullptr);
    // Once this answer is here, the event sent before it is queued too.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
        if (event->response_type == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->window == clock_) time = notify->time;
        }
        std::free(event);
    }
    return time;
}

bool X11Workspace::bringToFront(const RunningApplication& app) {
    if (!x_.isValid() || app.processIdentifier <= 0) return false;
    const xcb_window_t window = windowOf(app);
    if (window == XCB_NONE) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x_.atom("_NET_ACTIVE_WINDOW");
    // Source 2 is a request on the user's behalf, which window managers grant without their
    // focus-stealing prevention: the user has just chosen to paste there.
    message.data.data32[0] = 2;
    message.data.data32[1] = serverTime();
    message.data.data32[2] = XCB_NONE;
    xcb_send_event(x_.get(), 0, x_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x_.get());
    return x_.isValid();
}

bool X11Workspace::openSettingsAddress(const QString& address) {
    return openDesktopSettings(address);
}

void X11Workspace::setActivationHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
    if (!handler_ || notifier_ || !x_.isValid()) return;
    if (!watch()) return;
    last_ = frontmostApplication();
}

bool X11Workspace::watch() {
    events_ = std::make_unique<XcbConnection>();
    if (!events_->isValid()) {
        events_.reset();
        return false;
    }
    active_ = events_->atom("_NET_ACTIVE_WINDOW");
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(events_->get(), events_->root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(events_->get());
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(events_->get()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { takeEvents(); });
    return true;
}

void X11Workspace::takeEvents() {
    bool moved = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(events_->get())) {
        // Only the server reports property changes; a sent one is another client's forgery.
        if (event->response_type == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == active_) {
            moved = true;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(events_->get())) {
        // The connection broke (another client may have killed it): its socket would stay
        // readable forever. Listen on a new one, and look at what is in front now, since a
        // change may have been missed.
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
        // The old connection goes once nothing can read it any more.
        events_.reset();
        if (!watch()) return;
        moved = true;
    }
    if (!moved) return;
    auto now = frontmostApplication();
    // Another window of the same application is no new activation.
    if (now == last_) return;
    last_ = now;
    if (handler_) handler_();
}
