#include "platform/x11/x11_workspace.h"

#include <unistd.h>
#include <xcb/res.h>
#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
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
    return applicationOf(window);
}

bool X11Workspace::openSettingsAddress(const QString& address) {
    if (!address.contains(QLatin1String("Accessibility"), Qt::CaseInsensitive)) return false;
    struct Tool {
        const char* program;
        const char* argument;
    };
    constexpr Tool kTools[] = {{"gnome-control-center", "universal-access"},
                               {"systemsettings", "kcm_access"},
                               {"systemsettings5", "kcm_access"}};
    for (const Tool& tool : kTools) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(tool.program));
        if (!path.isEmpty()) return QProcess::startDetached(path, {QLatin1String(tool.argument)});
    }
    return false;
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
