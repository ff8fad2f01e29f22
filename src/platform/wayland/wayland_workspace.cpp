// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wayland_workspace.h"

#include <unistd.h>
#include <wayland-client.h>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/desktop_settings.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

// Follows the windows the compositor announces over the foreign toplevel protocol and works out
// from them which application is in front. The manager bound in onGlobal hands each new handle to
// added; the handle's events fill the next fields of a record, and its done event commits them in
// changed. Changes that matter queue one notify through the event loop, which calls the handler
// only when the frontmost application differs from last_. sway's IPC supplies what the protocol
// leaves out: the process of the focused window and the placing of our own.
struct WaylandWorkspace::Toplevel {
    WaylandWorkspace* owner = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    // Handed out counting from 1, so 0 stays free to mean an unknown window.
    quint32 number = 0;
    // What the compositor said last, applied together at its "done".
    QString title, appId;
    bool activated = false;
    QString nextTitle, nextAppId;
    bool nextActivated = false;
    // The value of activations_ when the window last became active; 0 for one never seen active,
    // which therefore loses to any that was.
    quint64 activatedAt = 0;
    qint64 pid = -1;  // from sway, once it named this window as focused
};

namespace {

// How long a window being placed is looked for in sway's tree, and how often.
constexpr int kPlaceWaitMs = 1000;
constexpr int kPlaceIntervalMs = 5;

// libwayland aborts on an event whose listener slot is null, so events of no interest still need a
// function.
void ignoreOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void ignoreParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

}  // namespace

WaylandWorkspace::WaylandWorkspace(SwayIpc ipc)
    : ipc_(std::move(ipc)), desktop_(DesktopFiles::standardDataDirs()) {
    // Made in the body, once every member is initialized: onGlobal writes seat_ and manager_,
    // which are declared after connection_ and would be reset by their own initializers if it ran
    // earlier.
    connection_ = std::make_unique<WaylandConnection>(
        [this](wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            onGlobal(this, registry, name, interface, version);
        });
    if (!isValid()) return;
    // The windows open now, and their states.
    connection_->roundTrip();
    connection_->setBrokenHandler([this] {
        // Nothing more will come: no window is known to be in front any longer.
        for (auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
        toplevels_.clear();
        notify();
    });
    connection_->watch();
    // The application in front at the start is the baseline, not an activation. The notification
    // queued by the first events compares with it and stays silent unless something has changed
    // since.
    last_ = frontmostApplication();
}

WaylandWorkspace::~WaylandWorkspace() {
    // The proxies are destroyed while connection_ still exists: members go only after this body,
    // and a proxy must not outlive its display.
    for (auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    toplevels_.clear();
    if (manager_) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
}

bool WaylandWorkspace::isValid() const {
    // manager_ goes back to null when the compositor ends the protocol, so this can turn false
    // during the object's life and is checked again at each use.
    return connection_ && connection_->isValid() && manager_;
}

void WaylandWorkspace::onGlobal(WaylandWorkspace* self, wl_registry* registry, uint32_t name,
                                const char* interface, uint32_t version) {
    // The first seat announced is the one bringToFront activates windows for. It is only passed as
    // an argument and has no listener, so version 1 is enough.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_) {
        self->seat_ =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 &&
               !self->manager_) {
        // Binding a higher version than advertised is a protocol error: a compositor offering 2
        // gets 2, one offering 5 gets 3, the highest the listeners here cover.
        self->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                             std::min<uint32_t>(version, 3)));
        // Static because libwayland keeps the pointer to the listener, not a copy, as long as the
        // proxy lives.
        static const zwlr_foreign_toplevel_manager_v1_listener listener{
            [](void* data, zwlr_foreign_toplevel_manager_v1*,
               zwlr_foreign_toplevel_handle_v1* handle) {
                static_cast<WaylandWorkspace*>(data)->added(handle);
            },
            [](void* data, zwlr_foreign_toplevel_manager_v1* manager) {
                auto* self = static_cast<WaylandWorkspace*>(data);
                // The manager has finished and will announce no more windows. Clearing the pointer
                // keeps the destructor from destroying it twice and makes isValid false.
                zwlr_foreign_toplevel_manager_v1_destroy(manager);
                self->manager_ = nullptr;
            }};
        zwlr_foreign_toplevel_manager_v1_add_listener(self->manager_, &listener, self);
    }
}

void WaylandWorkspace::added(zwlr_foreign_toplevel_handle_v1* handle) {
    static const zwlr_foreign_toplevel_handle_v1_listener listener{
        [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
            static_cast<Toplevel*>(data)->nextTitle = QString::fromUtf8(title);
        },
        [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
            static_cast<Toplevel*>(data)->nextAppId = QString::fromUtf8(appId);
        },
        ignoreOutput,
        ignoreOutput,
        [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
            auto* toplevel = static_cast<Toplevel*>(data);
            // A state event carries the whole set of states, so a missing activated state means
            // the window has lost it.
            toplevel->nextActivated = false;
            const auto* state = static_cast<const uint32_t*>(states->data);
            // The array's size is in bytes: 8 bytes hold two states.
            for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
                if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                    toplevel->nextActivated = true;
            }
        },
        [](void* data, zwlr_foreign_toplevel_handle_v1*) {
            auto* toplevel = static_cast<Toplevel*>(data);
            toplevel->owner->changed(toplevel);
        },
        [](void* data, zwlr_foreign_toplevel_handle_v1*) {
            auto* toplevel = static_cast<Toplevel*>(data);
            toplevel->owner->closed(toplevel);
        },
        ignoreParent};
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = this;
    toplevel->handle = handle;
    toplevel->number = nextNumber_++;
    // The listener keeps the bare record pointer. It stays good while the list holds the record,
    // and closed destroys the handle before the record.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, toplevel.get());
    toplevels_.push_back(std::move(toplevel));
}

void WaylandWorkspace::changed(Toplevel* toplevel) {
    // The transitions are worked out before the next values overwrite the current ones they are
    // compared with.
    const bool activated = toplevel->nextActivated && !toplevel->activated;
    const bool deactivated = !toplevel->nextActivated && toplevel->activated;
    const bool renamed = toplevel->nextAppId != toplevel->appId;
    toplevel->title = toplevel->nextTitle;
    toplevel->appId = toplevel->nextAppId;
    toplevel->activated = toplevel->nextActivated;
    // Only a fresh activation takes a new number; a repeated activated state leaves the window's
    // place in the order alone.
    if (activated) toplevel->activatedAt = ++activations_;
    if (activated || deactivated || (renamed && toplevel->activated)) scheduleNotify();
}

void WaylandWorkspace::closed(Toplevel* toplevel) {
    // The handle goes first, as it is reached through the record; after the removal toplevel
    // points to nothing.
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    toplevels_.remove_if([toplevel](const auto& t) { return t.get() == toplevel; });
    scheduleNotify();
}

WaylandWorkspace::Toplevel* WaylandWorkspace::front() const {
    // With several seats several windows may be activated: the latest one is in front.
    Toplevel* best = nullptr;
    for (const auto& toplevel : toplevels_) {
        // Of two activated windows numbered 4 and 7 the second wins; a window no longer activated
        // is passed over however high its number.
        if (toplevel->activated && (!best || toplevel->activatedAt > best->activatedAt))
            best = toplevel.get();
    }
    return best;
}

qint64 WaylandWorkspace::processOf(Toplevel* toplevel) {
    // A positive pid is kept for the window's life; any other result leaves the question open for
    // the next call.
    if (toplevel->pid > 0 || !ipc_.isAvailable()) return toplevel->pid;
    const std::optional<QJsonObject> focused = ipc_.focusedWindow();
    if (!focused) return -1;
    // Believed only when sway's focused window is this one: its app_id (for an X11 window its
    // class) and its title are the toplevel's. Else it is asked again next time.
    const QString appId = focused->value(QLatin1String("app_id")).toString();
    const QString wmClass = focused->value(QLatin1String("window_properties"))
                                .toObject()
                                .value(QLatin1String("class"))
                                .toString();
    const QString title = focused->value(QLatin1String("name")).toString();
    // An empty app_id is refused outright: fields missing from sway's answer also read as empty
    // and would match it.
    if (toplevel->appId.isEmpty() || (appId != toplevel->appId && wmClass != toplevel->appId) ||
        title != toplevel->title)
        return -1;
    toplevel->pid = focused->value(QLatin1String("pid")).toInteger(-1);
    return toplevel->pid;
}

std::optional<RunningApplication> WaylandWorkspace::frontmostApplication() {
    Toplevel* toplevel = isValid() ? front() : nullptr;
    if (!toplevel) return std::nullopt;
    RunningApplication app;
    app.processIdentifier = processOf(toplevel);
    // A window of ours gets the fixed identity, whatever its app_id or desktop file says; its
    // window number stays 0.
    if (app.processIdentifier == ::getpid()) return currentApplication();
    app.bundleIdentifier = toplevel->appId;
    if (!toplevel->appId.isEmpty()) {
        std::optional<DesktopEntry> entry = desktop_.byId(toplevel->appId);
        // An X11 window reports its class here, which a desktop file may declare as StartupWMClass
        // while having another id.
        if (!entry) entry = desktop_.byWMClass(toplevel->appId);
        if (entry) app.localizedName = !entry->nameVi.isEmpty() ? entry->nameVi : entry->name;
        if (app.localizedName.isEmpty()) app.localizedName = toplevel->appId;
    }
    // Either a process or an app_id is enough to name the application; with neither there is
    // nothing to tell it by.
    if (app.processIdentifier <= 0 && app.bundleIdentifier.isEmpty()) return std::nullopt;
    app.window = toplevel->number;
    return app;
}

QString WaylandWorkspace::frontmostTitle() const {
    Toplevel* toplevel = isValid() ? front() : nullptr;
    return toplevel ? toplevel->title : QString();
}

void WaylandWorkspace::sync() {
    // Events taken in here update the records at once, but the notification they queue waits for
    // the event loop.
    if (connection_) connection_->roundTrip();
}

RunningApplication WaylandWorkspace::currentApplication() {
    return {qint64(::getpid()), QLatin1String(kOwnBundleIdentifier), QStringLiteral("Tarnel")};
}

bool WaylandWorkspace::isTerminated(qint64 pid) {
    // kill reads 0 and negative numbers as process groups, so they must not reach it.
    if (pid <= 0) return true;
    // Signal 0 delivers nothing and only tests for the process. A failure with EPERM means it
    // exists under another user, so only ESRCH counts as gone.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool WaylandWorkspace::openSettingsAddress(const QString& address) {
    return openDesktopSettings(address);
}

void WaylandWorkspace::setActivationHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
}

void WaylandWorkspace::scheduleNotify() {
    if (notifyQueued_) return;
    notifyQueued_ = true;
    // With context_ as the receiver, Qt drops a call still queued when this object is destroyed.
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            // Cleared first, so that a change set off by the handler can queue a notification of
            // its own.
            notifyQueued_ = false;
            notify();
        },
        Qt::QueuedConnection);
}

void WaylandWorkspace::notify() {
    auto now = frontmostApplication();
    // Another window of the same application is no new activation.
    if (now == last_) return;
    // Stored before the handler runs, so a call that comes back here from the handler compares
    // with the new value. Nothing in front is a value too and is also reported.
    last_ = now;
    if (handler_) handler_();
}

bool WaylandWorkspace::bringToFront(const RunningApplication& app) {
    // The activate request has to name a seat, so without one nothing can be asked.
    if (!isValid() || !seat_ || app.processIdentifier <= 0) return false;
    // A window is the application's when it carries its identifier and, where sway told its
    // process, that process.
    auto belongs = [&](const Toplevel& t) {
        return t.appId == app.bundleIdentifier && (t.pid <= 0 || t.pid == app.processIdentifier);
    };
    Toplevel* target = nullptr;
    for (const auto& toplevel : toplevels_) {
        if (!belongs(*toplevel)) continue;
        // The recorded window wins as soon as it is met, even over one activated later.
        if (toplevel->number == app.window) {
            target = toplevel.get();
            break;
        }
        if (!target || toplevel->activatedAt > target->activatedAt) target = toplevel.get();
    }
    if (!target) return false;
    zwlr_foreign_toplevel_handle_v1_activate(target->handle, seat_);
    // A request waits in the client's buffer until flushed. True says it was sent, not that the
    // compositor obeyed.
    return connection_->flush();
}

void WaylandWorkspace::placeWindow(QWidget& window, const QPoint& topLeft) {
    window.move(topLeft);
    if (!ipc_.isAvailable()) return;
    // sway floats a window of fixed size by itself and centres it; the position is asked for
    // once the window exists in its tree. Only the latest placement is pursued.
    const QString title = window.windowTitle();
    const qint64 pid = qint64(::getpid());
    const QDeadlineTimer deadline(kPlaceWaitMs);
    // Replacing the timer destroys the previous one with its connection, which ends an earlier
    // search.
    placing_ = std::make_unique<QTimer>();
    placing_->setInterval(kPlaceIntervalMs);
    // The function holds copies of the title and position, not the widget, which may be gone
    // before the search ends.
    QObject::connect(
        placing_.get(), &QTimer::timeout, placing_.get(), [this, title, pid, topLeft, deadline] {
            const std::optional<QByteArray> tree = ipc_.request(SwayIpc::GetTree);
            const std::optional<qint64> id =
                tree ? windowOf(QJsonDocument::fromJson(*tree).object(), pid, title) : std::nullopt;
            if (id)
                ipc_.request(SwayIpc::RunCommand,
                             QStringLiteral("[con_id=%1] floating enable, move "
                                            "absolute position %2 %3")
                                 .arg(*id)
                                 .arg(topLeft.x())
                                 .arg(topLeft.y())
                                 .toUtf8());
            // The search also ends when sway gives no tree. The timer is stopped rather than
            // reset, since destroying it here would destroy the function that is running.
            if (id || !tree || deadline.hasExpired()) placing_->stop();
        });
    placing_->start();
}
