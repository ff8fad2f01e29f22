// SPDX-License-Identifier: GPL-3.0-or-later
// The launch sequence, the data folder and its store, the dispatch of hot-key presses, the
// maintenance timer and quitting.
#include <sys/stat.h>

#include <cerrno>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "app/reopen_port.h"
#include "app/tarnel.h"
#include "panel/drawing.h"
#include "platform/notifications.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/status_item.h"
#include "shortcuts/shortcut.h"

namespace {

constexpr char kDataFolder[] = "TarnelNative";
constexpr char kDatabaseFile[] = "memory.sqlite";
constexpr qint64 kMaintenanceMs = 900'000;
constexpr qint64 kMaintenanceToleranceMs = 90'000;
// A mid-tone that reads on light and dark trays alike.
constexpr quint32 kStatusSymbolColor = 0x9EAAC6;

// Backup tools that honour cache directory tags (tar, restic, borg) leave the folder out.
constexpr char kCacheDirTag[] =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This file is a cache directory tag created by Tarnel.\n"
    "# Its history is kept out of backups on purpose.\n"
    "# For information about cache directory tags, see https://bford.info/cachedir/\n";

// Creates `path` and every missing parent with mode 0700. A folder that already exists keeps
// its permissions. False when some part cannot be created or is not a folder.
bool makePrivateFolder(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || !QDir::isAbsolutePath(clean)) return false;
    QString partial;
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        partial += u'/' + part;
        const QByteArray native = QFile::encodeName(partial);
        if (::mkdir(native.constData(), 0700) == 0) continue;
        if (errno != EEXIST) return false;
        struct stat info;
        if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    return true;
}

// Writes the cache directory tag when it is missing; a failure only costs the exclusion.
void excludeFromBackups(const QString& folder) {
    QFile tag(QDir(folder).filePath(QStringLiteral("CACHEDIR.TAG")));
    if (tag.exists()) return;
    if (!tag.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
    tag.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    tag.write(kCacheDirTag);
}

}  // namespace

bool Tarnel::applicationDidFinishLaunching() {
    // A second copy leaves at once, before it touches the tray, the settings or the store;
    // being started again is how the user reopens the running copy, so it is asked to.
    if (!sys.instance.acquire()) {
        if (ReopenPort::request(sys.paths.runtimeDirectory(), RemoteRequest::Reopen, 0) !=
            ReopenPort::Delivery::Taken)
            life.reopenFailure =
                QStringLiteral("Tarnel đang chạy nhưng không trả lời, hãy thử lại sau.");
        return false;
    }
    life.reopenPort = std::make_unique<ReopenPort>(sys.timers);
    if (!life.reopenPort->listen(sys.paths.runtimeDirectory(),
                                 [this](RemoteRequest request) { handleRemoteRequest(request); }))
        life.reopenPort.reset();

    setStatusSymbol(QStringLiteral("square.stack.3d.up"), QStringLiteral("Tarnel"));
    sys.statusItem.setToolTip(QStringLiteral("Tarnel"));
    sys.statusItem.setClickHandler([this](bool context) { statusClick(context); });
    sys.statusItem.show();

    sys.hotKeys.setHandler([this](HotKeyId key) { hotKeyHandler(key); });

    configure();

    sys.timers.cancel(life.maintenance);
    life.maintenance =
        sys.timers.start(kMaintenanceMs, true, kMaintenanceToleranceMs, [this] { maintain(); });

    ready();
    configureShots();
    if (waitingForCopyPermission()) retryPermission();

    sys.workspace.setActivationHandler([this] { chromeFocus(); });
    chromeFocus();

    if (store) store->releaseCache();
    scheduleRehearsal();
    scheduleWarmup();

    // A shortcut that could not be registered: the panel explains which one.
    if (!registered.hotShow || !registered.hotSave || !registered.hotSelection)
        show();
    else if (!sys.statusItem.isAvailable() &&
             !sys.settings.boolean(QString::fromLatin1(defaults::trayMissingShown), false)) {
        // Nothing on screen would say Tarnel runs: the first such launch shows the panel once,
        // with the way to open it again.
        sys.settings.setBoolean(QString::fromLatin1(defaults::trayMissingShown), true);
        show();
        const QString line = QStringLiteral("Không thấy khay hệ thống · mở lại Tarnel bằng %1")
                                 .arg(shortcutLabel(registered.showKey));
        notify(line);
        sys.notifications.notify(line);
    }
    return true;
}

bool Tarnel::ready() {
    if (store) return true;
    const QString support = sys.paths.applicationSupport();
    if (support.isEmpty()) return false;
    const QString folder = QDir(support).filePath(QLatin1String(kDataFolder));
    if (!makePrivateFolder(folder)) return false;
    excludeFromBackups(folder);
    store = Memory::initAt(QDir(folder).filePath(QLatin1String(kDatabaseFile)));
    return store != nullptr;
}

bool Tarnel::hasVisibleWindows() const {
    return panelVisible() || (openedSheet() && openedSheet()->isVisible());
}

bool Tarnel::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows) show();
    return false;
}

void Tarnel::handleRemoteRequest(RemoteRequest request) {
    // The command-line actions do what their shortcuts do.
    switch (request) {
        case RemoteRequest::Reopen:
            applicationShouldHandleReopen(hasVisibleWindows());
            break;
        case RemoteRequest::Open:
            hotKeyHandler({kHotKeySignature, kShowHotKey});
            break;
        case RemoteRequest::Save:
            hotKeyHandler({kHotKeySignature, kSaveHotKey});
            break;
        case RemoteRequest::CopySelection:
            hotKeyHandler({kHotKeySignature, kSelectionHotKey});
            break;
    }
}

void Tarnel::quit() {
    // Queued, so that a quit asked before the main loop runs is not lost.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

int Tarnel::hotKeyHandler(HotKeyId key) {
    if (key.signature != kHotKeySignature) return kEventNotHandled;
    switch (key.id) {
        case kSelectionHotKey:
            copySelection();
            break;
        case kSaveHotKey:
            saveNow();
            break;
        case kShowHotKey:
            show();
            break;
        default:
            return kEventNotHandled;
    }
    return kEventHandled;
}

void Tarnel::maintain() {
    if (store) {
        store->purge();
        store->releaseCache();
    }
    if (panelVisible()) reload();
}

void Tarnel::setStatusSymbol(const QString& symbol, const QString& description) {
    auto icon = tray.statusSymbols.constFind(symbol);
    if (icon == tray.statusSymbols.cend()) {
        // Drawn at twice the tray's usual 22 pixels, so it stays sharp when the tray scales it.
        const QImage image = symbolImage(symbol, hexColor(kStatusSymbolColor), 22, 2.0);
        icon = tray.statusSymbols.insert(
            symbol, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    }
    sys.statusItem.setImage(*icon);
    sys.statusItem.setAccessibilityDescription(description);
}
