// SPDX-License-Identifier: GPL-3.0-or-later
// Tarnel's entry point: picks the process mode, wires the desktop's services into the
// controller and runs the main loop. Everything else lives in tarnel_core.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "app/benchmark.h"
#include "app/command_line.h"
#include "app/key_filter.h"
#include "app/tarnel.h"
#include "ocr/recognizer.h"
#include "ocr/worker.h"
#include "platform/accessible_secure_input.h"
#include "platform/command_hot_keys.h"
#include "platform/desktop_notifications.h"
#include "platform/desktop_session.h"
#include "platform/gnome/accessible_workspace.h"
#include "platform/gnome/focus_clipboard.h"
#include "platform/gnome/gnome_shortcuts.h"
#include "platform/kde/kglobalaccel_hot_keys.h"
#include "platform/kde/kwin_synthetic_keys.h"
#include "platform/kde/kwin_workspace.h"
#include "platform/mouse_observer.h"
#include "platform/socket_message_port.h"
#include "platform/system_clock.h"
#include "platform/user_defaults.h"
#include "platform/wayland/clipboard_copy_observer.h"
#include "platform/wayland/wayland_pasteboard.h"
#include "platform/wayland/wayland_synthetic_keys.h"
#include "platform/wayland/wayland_workspace.h"
#include "platform/x11/atspi_accessibility.h"
#include "platform/x11/tray_status_item.h"
#include "platform/x11/x11_hot_keys.h"
#include "platform/x11/x11_message_ports.h"
#include "platform/x11/x11_observers.h"
#include "platform/x11/x11_pasteboard.h"
#include "platform/x11/x11_secure_input.h"
#include "platform/x11/x11_synthetic_keys.h"
#include "platform/x11/x11_workspace.h"
#include "platform/xdg_paths.h"
#include "shortcuts/shortcut.h"
#include "store/image.h"
#include "store/modules.h"

namespace {

// The actions the desktop's own shortcut settings list for Tarnel, by hot key: the command-line
// action's name (`tarnel --open`) and the name shown.
struct ShortcutAction {
    quint32 id;
    const char* action;
    const char* label;
};
constexpr ShortcutAction kShortcutActions[] = {{kShowHotKey, "open", "Mở lịch sử"},
                                               {kSaveHotKey, "save", "Lưu clipboard"},
                                               {kSelectionHotKey, "copy-selection",
                                                "Chép phần chọn"}};

// Shows a notice about the session the first time it is due, and again only when it changes.
void tellOnce(Settings& settings, const QString& notice) {
    static const QString kKey = QStringLiteral("sessionNotice");
    if (notice.isEmpty()) {
        settings.remove(kKey);
        return;
    }
    if (settings.string(kKey) == notice) return;
    settings.setString(kKey, notice);
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tarnel"), notice);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

}  // namespace

int main(int argc, char** argv) {
    // Every file and folder this process makes is private to the user, in every mode.
    umask(077);

    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = parseCommandLine(arguments);
    switch (line.mode) {
        case CommandLine::Mode::Help:
            std::fputs(usageText().toUtf8().constData(), stdout);
            return 0;
        case CommandLine::Mode::Version:
            std::fputs(versionText().toUtf8().constData(), stdout);
            return 0;
        case CommandLine::Mode::Invalid:
            std::fprintf(stderr, "tarnel: %s (xem tarnel --help)\n",
                         line.problem.toUtf8().constData());
            return kUsageError;
        case CommandLine::Mode::Action: {
            QString failure;
            const int status = forwardAction(XdgPaths().runtimeDirectory(), line.action, &failure);
            if (status != kActionTaken)
                std::fprintf(stderr, "tarnel: %s\n", failure.toUtf8().constData());
            return status;
        }
        default:
            break;
    }

    skipUnusedImageModules();
    // Blocks of a quarter megabyte and more (a copied picture, a decoder's buffers) are mapped
    // on their own and go back to the system when freed, in every thread. Left to itself, the
    // allocator raises this threshold to the size of the largest block freed so far; later
    // pictures then come from the heaps of the threads that made their icons, whose free tops
    // stay resident after the work is over.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    if (line.mode == CommandLine::Mode::Worker || line.mode == CommandLine::Mode::FastWorker) {
        const bool fast = line.mode == CommandLine::Mode::FastWorker;
        // The default action of the alarm ends a worker that takes too long.
        alarm(fast ? 5 : 2);
        return runRecognitionWorker(fast);
    }

    // Before an upgrade can replace them.
    openModules();

    SystemClock clock;
    const double launchUptime = clock.uptimeSeconds();
    if (line.mode == CommandLine::Mode::Benchmark) return runBenchmark(launchUptime);

    // X11 sessions run the X11 services; wlroots, KWin and GNOME sessions the Wayland ones; any
    // other Wayland session the X11 services under Xwayland, never on Qt's Wayland platform,
    // where they would not work.
    const DesktopSession session = readDesktopSession();
    const DesktopChoice desktop = chooseDesktopServices(session);
    if (!desktop.failure.isEmpty()) {
        std::fprintf(stderr, "tarnel: %s\n", desktop.failure.toUtf8().constData());
        return 1;
    }
    if (desktop.forceX11) qputenv("QT_QPA_PLATFORM", "xcb");
    // The Wayland services keep connections of their own, so Qt may run on either platform;
    // on its Wayland one the windows are the compositor's own.
    if (desktop.wayland && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    // On GNOME the clipboard is read through Qt's own Wayland connection, which must be there.
    if (desktop.gnome) qputenv("QT_QPA_PLATFORM", "wayland");

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    XdgPaths paths;
    UserDefaults settings;
    LockFileInstance instance(paths.runtimeDirectory());
    QtTimers timers;
    TrayStatusItem statusItem;

    std::unique_ptr<Pasteboards> pasteboards;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<HotKeys> hotKeys;
    std::unique_ptr<KeyObserver> keyObserver;
    std::unique_ptr<MouseObserver> mouseObserver;
    std::unique_ptr<SyntheticKeys> syntheticKeys;
    std::unique_ptr<SecureInput> keyboardGrab;
    std::unique_ptr<AtspiAccessibility> accessibility;
    std::unique_ptr<MessagePorts> messagePorts;
    if (desktop.gnome) {
        // GNOME: the clipboard through the focus, the application in front through
        // accessibility (which needs no keys to read), no keys sent, the user's custom
        // shortcuts.
        auto gnome = std::make_unique<FocusPasteboards>(paths.runtimeDirectory());
        if (!gnome->isValid()) {
            std::fprintf(stderr, "tarnel: %s\n",
                         "không kết nối được trình quản lý cửa sổ Wayland (WAYLAND_DISPLAY)");
            return 1;
        }
        auto atspi = std::make_unique<AtspiAccessibility>(clock, [] { return true; });
        workspace = std::make_unique<AccessibleWorkspace>(*atspi);
        accessibility = std::move(atspi);
        Pasteboard& clipboard = gnome->general();
        messagePorts = std::make_unique<SocketMessagePorts>(
            paths.runtimeDirectory(), [&clipboard](qint32) { return clipboard.changeCount(); });
        QHash<quint32, GnomeShortcuts::Command> commands;
        for (const ShortcutAction& a : kShortcutActions)
            commands.insert(a.id, {QStringLiteral("--") + QLatin1String(a.action),
                                   QStringLiteral("Tarnel: ") + QString::fromUtf8(a.label)});
        auto keys =
            std::make_unique<GnomeShortcuts>(commands, QCoreApplication::applicationFilePath());
        if (keys->isValid())
            hotKeys = std::move(keys);
        else
            hotKeys = std::make_unique<CommandHotKeys>();
        keyObserver = std::make_unique<NoKeyObserver>();
        mouseObserver = std::make_unique<NoMouseObserver>();
        syntheticKeys = std::make_unique<NoSyntheticKeys>();
        keyboardGrab = std::make_unique<NoKeyboardGrab>();
        pasteboards = std::move(gnome);
    } else if (desktop.wayland) {
        auto wayland = std::make_unique<WaylandPasteboards>(paths.runtimeDirectory());
        std::unique_ptr<Workspace> front;
        if (desktop.kwin) {
            // KWin: its shortcut service, a script of ours for the window in front, its fake
            // input for keys.
            auto kwin = std::make_unique<KWinWorkspace>(paths.runtimeDirectory());
            if (kwin->isValid()) {
                QHash<quint32, KGlobalAccelHotKeys::ActionName> actions;
                for (const ShortcutAction& a : kShortcutActions)
                    actions.insert(a.id, {QLatin1String(a.action), QString::fromUtf8(a.label)});
                auto keys = std::make_unique<KGlobalAccelHotKeys>(actions);
                if (keys->isValid()) hotKeys = std::move(keys);
                syntheticKeys = std::make_unique<KWinSyntheticKeys>(*kwin);
                front = std::move(kwin);
            }
        } else {
            auto wlroots = std::make_unique<WaylandWorkspace>();
            if (wlroots->isValid()) front = std::move(wlroots);
        }
        if (!wayland->isValid() || !front) {
            std::fprintf(stderr, "tarnel: %s\n",
                         "không kết nối được trình quản lý cửa sổ Wayland (WAYLAND_DISPLAY)");
            return 1;
        }
        Pasteboard& clipboard = wayland->general();
        messagePorts = std::make_unique<SocketMessagePorts>(
            paths.runtimeDirectory(), [&clipboard](qint32) { return clipboard.changeCount(); });
        keyObserver = std::make_unique<ClipboardCopyObserver>(wayland->control());
        if (!syntheticKeys) syntheticKeys = std::make_unique<WaylandSyntheticKeys>(*front);
        if (!hotKeys) hotKeys = std::make_unique<CommandHotKeys>();
        mouseObserver = std::make_unique<ClipboardMenuObserver>(wayland->control());
        keyboardGrab = std::make_unique<NoKeyboardGrab>();
        const bool virtualKeyboard =
            desktop.kwin
                ? desktop.fakeInput
                : session.waylandGlobals.contains(QLatin1String("zwp_virtual_keyboard_manager_v1"));
        accessibility = std::make_unique<AtspiAccessibility>(
            clock, [virtualKeyboard] { return virtualKeyboard; });
        pasteboards = std::move(wayland);
        workspace = std::move(front);
    } else {
        auto x11 = std::make_unique<X11Pasteboards>(paths.runtimeDirectory());
        auto keys = std::make_unique<X11HotKeys>();
        keys->setUnderXwayland(desktop.forceX11);
        // Our own hot key, still down, holds the keyboard: no keystroke can reach another
        // application then, and that grab is not a password prompt's.
        const auto held = [keys = keys.get()] { return keys->isHeld(); };
        syntheticKeys = std::make_unique<X11SyntheticKeys>(held);
        keyboardGrab = std::make_unique<X11SecureInput>(held);
        messagePorts =
            std::make_unique<X11MessagePorts>(paths.runtimeDirectory(), x11->clipboard());
        keyObserver = std::make_unique<X11KeyObserver>();
        mouseObserver = std::make_unique<X11MouseObserver>();
        accessibility = std::make_unique<AtspiAccessibility>(clock);
        workspace = std::make_unique<X11Workspace>();
        hotKeys = std::move(keys);
        pasteboards = std::move(x11);
    }
    // A focused password field counts as secure input too.
    AccessibleSecureInput secureInput(*keyboardGrab, *accessibility, *workspace);
    DesktopNotifications notifications;

    Tarnel tarnel(PlatformServices{*pasteboards, *workspace, settings, paths, instance, clock,
                                   timers, statusItem, *hotKeys, *keyObserver, *mouseObserver,
                                   *syntheticKeys, secureInput, *accessibility, *messagePorts,
                                   notifications});
    // Pictures are recognised by this very executable in its worker mode, even when an update
    // has replaced the file on disk since it started.
    tarnel.indexing.recognizer = std::make_shared<WorkerProcess>(QStringLiteral("/proc/self/exe"));
    KeyFilter keys(tarnel);
    app.installEventFilter(&keys);

    if (!tarnel.applicationDidFinishLaunching()) {
        // A second copy leaves at once, silently once the running copy has its request; a copy
        // that cannot run says why.
        const QString failure = instance.failure();
        if (!failure.isEmpty()) {
            QMessageBox::critical(nullptr, QStringLiteral("Tarnel"), failure);
            return 1;
        }
        if (tarnel.life.reopenFailure.isEmpty()) return 0;
        std::fprintf(stderr, "tarnel: %s\n", tarnel.life.reopenFailure.toUtf8().constData());
        return 1;
    }
    tellOnce(settings, desktop.notice);
    return app.exec();
}
