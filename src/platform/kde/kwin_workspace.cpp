// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kde/kwin_workspace.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>

#include "platform/desktop_settings.h"

namespace {

// Follows the window in front through a script running inside KWin, and positions and activates
// windows by the same route. The constructor exports a bus object and loads the script; the
// script's calls arrive in handleMessage, which checks the sender and the arguments before using
// them. Activations update front_, from which frontmostApplication builds its answer and
// scheduleNotify decides whether to call the handler. numbers_ links KWin's window ids to the
// numbers given out, and bringToFront uses it in reverse. A placement has to be recorded by
// placeWindow before the window appears, because the script asks as soon as KWin adds it.
const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
const QString kPath = QStringLiteral("/com/dovrane/tarnel/KWin");
const QString kInterface = QStringLiteral("com.dovrane.tarnel.KWin");
const QString kScriptName = QStringLiteral("tarnel");
const QString kFrontScriptName = QStringLiteral("tarnel-front");
// How long the script's first report is waited for at start.
constexpr int kFirstReportWaitMs = 500;

QDBusMessage scripting(const QString& method, const QVariantList& arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kKWin, kScriptingPath, kScripting, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 2000);
}

}  // namespace

KWinWorkspace::KWinWorkspace(const QString& directory)
    : directory_(directory), desktop_(DesktopFiles::standardDataDirs()) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return;
    // This is KWin's unique bus name. Incoming messages carry the sender's unique name and not
    // org.kde.KWin, so this is what fromKWin can compare.
    kwinOwner_ = bus.interface()->serviceOwner(kKWin).value();
    if (kwinOwner_.isEmpty()) return;
    // The object must be exported before the script is loaded, since the script calls it as it
    // starts.
    if (!bus.registerVirtualObject(kPath, this)) return;
    const QString text = kwinScript(bus.baseService(), kPath, kInterface, qint64(::getpid()));
    valid_ = loadScript(kScriptName, directory_ + QStringLiteral("/tarnel-kwin.js"), text);
    if (!valid_) return;
    // The script tells the window in front as it starts: that answer is waited for (briefly),
    // so that the application in front is known from the first moment on.
    QEventLoop loop;
    // The timer bounds the wait when no report comes. With the loop as its context object, it is
    // cancelled if the loop is gone first.
    QTimer::singleShot(kFirstReportWaitMs, &loop, &QEventLoop::quit);
    firstReport_ = [&loop] { loop.quit(); };
    loop.exec();
    // The function refers to the local loop, so it must be cleared before the constructor returns;
    // a later report would otherwise call into a destroyed object.
    firstReport_ = nullptr;
}

KWinWorkspace::~KWinWorkspace() {
    // The script is unloaded before the bus object is withdrawn, so it does not go on calling a
    // path that no longer answers.
    if (valid_) scripting(QStringLiteral("unloadScript"), {kScriptName});
    if (frontScript_) scripting(QStringLiteral("unloadScript"), {kFrontScriptName});
    QDBusConnection::sessionBus().unregisterObject(kPath);
    QFile::remove(directory_ + QStringLiteral("/tarnel-kwin.js"));
    QFile::remove(directory_ + QStringLiteral("/tarnel-kwin-front.js"));
}

bool KWinWorkspace::loadScript(const QString& name, const QString& file, const QString& text) {
    QFile out(file);
    // Sizes are compared in UTF-8 bytes, which can outnumber the characters. A partly written
    // script is not loaded.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(text.toUtf8()) != text.toUtf8().size())
        return false;
    // Closing flushes the buffered text, which must be on disk before KWin opens the file by its
    // path.
    out.close();
    // A script of the same name left by a copy that ended without unloading it is replaced.
    scripting(QStringLiteral("unloadScript"), {name});
    const QDBusMessage loaded = scripting(QStringLiteral("loadScript"), {file, name});
    // The answer is the script's number; 0 is valid and a negative one means that KWin did not
    // load it.
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().size() != 1 ||
        loaded.arguments().first().toInt() < 0)
        return false;
    // Loading alone does not run the script; start does.
    return scripting(QStringLiteral("start"), {}).type() == QDBusMessage::ReplyMessage;
}

bool KWinWorkspace::fromKWin(const QDBusMessage& message) {
    if (message.service() == kwinOwner_) return true;
    // KWin may have been restarted since: its owner is asked again, once.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QString owner = bus ? bus->serviceOwner(kKWin).value() : QString();
    // With an unchanged owner the sender is someone else. Only a changed owner is stored and
    // compared once more.
    if (owner.isEmpty() || owner == kwinOwner_) return false;
    kwinOwner_ = owner;
    return message.service() == kwinOwner_;
}

// Returns false only for messages not meant for this path and interface. Everything else is
// answered here, with a result or an error, and returns true.
bool KWinWorkspace::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage || message.path() != kPath ||
        message.interface() != kInterface)
        return false;
    if (!fromKWin(message)) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                 QStringLiteral("Chỉ KWin được gọi.")));
        return true;
    }
    const auto invalid = [&] {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs, QString()));
        return true;
    };
    if (message.member() == QLatin1String("activated")) {
        const std::optional<KWinWindowReport> report = parseActivation(message.arguments());
        if (!report) return invalid();
        // The reply goes out before the report is acted on, so KWin's call does not wait for that
        // work.
        connection.send(message.createReply());
        activated(*report);
        return true;
    }
    if (message.member() == QLatin1String("placement")) {
        const std::optional<KWinPlacementRequest> request =
            parsePlacementRequest(message.arguments());
        if (!request) return invalid();
        // KWin adds " <2>" to a caption that another window already has.
        const bool due =
            placement_ && (request->caption == placement_->title ||
                           request->caption.startsWith(placement_->title + QLatin1String(" <")));
        QPoint at;
        if (due) {
            at = placeOnScreen(placement_->topLeft, placement_->planned, request->size,
                               request->pointerArea);
            // One recorded placement serves one window: a further request finds none and is
            // answered with false.
            placement_.reset();
        }
        // The reply has the same three values in both cases. When nothing is due the point is (0,
        // 0), which the script ignores because the first value is false.
        connection.send(message.createReply(QVariantList{due, at.x(), at.y()}));
        return true;
    }
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    return true;
}

// These signatures mirror the code: five arguments in for parseActivation, eight for
// parsePlacementRequest, and the boolean and two integers of the placement reply. A change to one
// side has to be made on the other.
QString KWinWorkspace::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"com.dovrane.tarnel.KWin\">"
        "<method name=\"activated\"><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"d\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
        "<method name=\"placement\"><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"d\" direction=\"in\"/>"
        "<arg type=\"d\" direction=\"in\"/><arg type=\"d\" direction=\"in\"/>"
        "<arg type=\"d\" direction=\"in\"/><arg type=\"d\" direction=\"in\"/>"
        "<arg type=\"d\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/>"
        "<arg type=\"i\" direction=\"out\"/><arg type=\"i\" direction=\"out\"/></method>"
        "</interface>");
}

void KWinWorkspace::activated(const KWinWindowReport& report) {
    // An empty report ends the constructor's wait too: no active window is also an answer.
    if (firstReport_) firstReport_();
    if (report.id.isEmpty()) {
        front_.reset();
    } else {
        front_ = report;
        // A window keeps the number from its first report however often it returns to the front,
        // so a number handed out earlier still finds it in bringToFront.
        if (!numbers_.contains(report.id)) numbers_.insert(report.id, nextNumber_++);
    }
    scheduleNotify();
}

std::optional<RunningApplication> KWinWorkspace::frontmostApplication() {
    if (!front_) return std::nullopt;
    if (front_->pid == qint64(::getpid())) return currentApplication();
    RunningApplication app;
    // A pid of 0 means unknown to KWin and becomes -1 here; such an application can still be
    // identified by its desktop file or class.
    app.processIdentifier = front_->pid > 0 ? front_->pid : -1;
    app.bundleIdentifier =
        !front_->desktopFileName.isEmpty() ? front_->desktopFileName : front_->resourceClass;
    if (!app.bundleIdentifier.isEmpty()) {
        // The desktop entry is looked up by identifier, then by window class. The name falls back
        // in turn from nameVi to name to the identifier itself.
        std::optional<DesktopEntry> entry = desktop_.byId(app.bundleIdentifier);
        if (!entry) entry = desktop_.byWMClass(front_->resourceClass);
        if (entry) app.localizedName = !entry->nameVi.isEmpty() ? entry->nameVi : entry->name;
        if (app.localizedName.isEmpty()) app.localizedName = app.bundleIdentifier;
    }
    // With neither a process nor an identifier there is nothing to recognise the application by,
    // so it counts as none.
    if (app.processIdentifier <= 0 && app.bundleIdentifier.isEmpty()) return std::nullopt;
    app.window = numbers_.value(front_->id);
    if (!front_->resourceClass.isEmpty()) app.windowClasses = {front_->resourceClass};
    return app;
}

RunningApplication KWinWorkspace::currentApplication() {
    return {qint64(::getpid()), QLatin1String(kOwnBundleIdentifier), QStringLiteral("Tarnel")};
}

bool KWinWorkspace::isTerminated(qint64 pid) {
    // Zero and negative values must not reach kill, where they address process groups.
    if (pid <= 0) return true;
    // Signal 0 sends nothing and only tests for existence. Only ESRCH means that the process is
    // gone; a refusal for lack of permission shows that it still runs.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool KWinWorkspace::openSettingsAddress(const QString& address) {
    return openDesktopSettings(address);
}

void KWinWorkspace::setActivationHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
}

void KWinWorkspace::scheduleNotify() {
    // Several activations before the event loop runs share one queued check.
    if (notifyQueued_) return;
    notifyQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            notifyQueued_ = false;
            // The state is read when the check runs, not when it was queued: going from A to B and
            // back to A in between calls no handler.
            auto now = frontmostApplication();
            // Another window of the same application is no new activation.
            if (now == last_) return;
            last_ = now;
            if (handler_) handler_();
        },
        Qt::QueuedConnection);
}

bool KWinWorkspace::bringToFront(const RunningApplication& app) {
    if (!valid_ || app.processIdentifier <= 0 || app.window == 0) return false;
    // An unknown number yields an empty id, for which kwinActivationScript returns no text, so the
    // call fails below.
    const QString id = numbers_.key(app.window);
    const QString text = kwinActivationScript(id);
    if (text.isEmpty()) return false;
    frontScript_ = true;
    // True means that the script was started, not that it found the window.
    return loadScript(kFrontScriptName, directory_ + QStringLiteral("/tarnel-kwin-front.js"), text);
}

void KWinWorkspace::placeWindow(QWidget& window, const QPoint& topLeft) {
    window.move(topLeft);
    // A point outside all screens falls back to the primary one, whose area then serves as the
    // planned screen.
    QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // handleMessage recognises the window by this title, so the title must be set before this call
    // and stay the same until the window is shown. Only one placement is pending at a time; a
    // later call replaces it.
    placement_ = Placement{window.windowTitle(), topLeft, screen->availableGeometry()};
}
