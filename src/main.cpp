// SPDX-License-Identifier: GPL-3.0-or-later
// Tarnel's entry point: picks the process mode, wires the desktop's services into the
// controller and runs the main loop. Everything else lives in tarnel_core.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/benchmark.h"
#include "app/command_line.h"
#include "app/key_filter.h"
#include "app/tarnel.h"
#include "ocr/recognizer.h"
#include "ocr/worker.h"
#include "platform/accessible_secure_input.h"
#include "platform/desktop_session.h"
#include "platform/system_clock.h"
#include "platform/user_defaults.h"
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
#include "store/image.h"
#include "store/modules.h"

namespace {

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

    // The desktop services are X11's; a Wayland session runs them under Xwayland, never on
    // Qt's Wayland platform, where they would not work.
    const DesktopChoice desktop = chooseDesktopServices(readDesktopSession());
    if (!desktop.failure.isEmpty()) {
        std::fprintf(stderr, "tarnel: %s\n", desktop.failure.toUtf8().constData());
        return 1;
    }
    if (desktop.forceX11) qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    XdgPaths paths;
    X11Pasteboards pasteboards(paths.runtimeDirectory());
    X11Workspace workspace;
    UserDefaults settings;
    LockFileInstance instance(paths.runtimeDirectory());
    QtTimers timers;
    TrayStatusItem statusItem;
    X11HotKeys hotKeys;
    hotKeys.setUnderXwayland(desktop.forceX11);
    X11KeyObserver keyObserver;
    X11MouseObserver mouseObserver;
    // Our own hot key, still down, holds the keyboard: no keystroke can reach another
    // application then, and that grab is not a password prompt's.
    X11SyntheticKeys syntheticKeys([&hotKeys] { return hotKeys.isHeld(); });
    X11SecureInput keyboardGrab([&hotKeys] { return hotKeys.isHeld(); });
    AtspiAccessibility accessibility(clock);
    // A focused password field counts as secure input too.
    AccessibleSecureInput secureInput(keyboardGrab, accessibility, workspace);
    X11MessagePorts messagePorts(paths.runtimeDirectory(), pasteboards.clipboard());

    Tarnel tarnel(PlatformServices{pasteboards, workspace, settings, paths, instance, clock, timers,
                                   statusItem, hotKeys, keyObserver, mouseObserver, syntheticKeys,
                                   secureInput, accessibility, messagePorts});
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
        if (tarnel.reopenFailure.isEmpty()) return 0;
        std::fprintf(stderr, "tarnel: %s\n", tarnel.reopenFailure.toUtf8().constData());
        return 1;
    }
    tellOnce(settings, desktop.notice);
    return app.exec();
}
