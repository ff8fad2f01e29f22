// Tarnel's entry point: picks the process mode, wires the desktop's services into the
// controller and runs the main loop. Everything else lives in tarnel_core.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstring>

#include "app/benchmark.h"
#include "app/key_filter.h"
#include "app/tarnel.h"
#include "ocr/worker.h"
#include "platform/system_clock.h"
#include "platform/user_defaults.h"
#include "platform/x11/tray_status_item.h"
#include "platform/x11/x11_message_ports.h"
#include "platform/x11/x11_hot_keys.h"
#include "platform/x11/x11_observers.h"
#include "platform/x11/x11_pasteboard.h"
#include "platform/x11/x11_secure_input.h"
#include "platform/x11/x11_synthetic_keys.h"
#include "platform/x11/x11_workspace.h"
#include "platform/xdg_paths.h"

int main(int argc, char** argv) {
    // Every file and folder this process makes is private to the user, in every mode.
    umask(077);

    if (argc == 2 && (std::strcmp(argv[1], "--ocr") == 0 || std::strcmp(argv[1], "--fast") == 0)) {
        const bool fast = std::strcmp(argv[1], "--fast") == 0;
        // The default action of the alarm ends a worker that takes too long.
        alarm(fast ? 5 : 2);
        return runRecognitionWorker(fast);
    }

    SystemClock clock;
    const double launchUptime = clock.uptimeSeconds();
    if (argc == 2 && std::strcmp(argv[1], "--bench") == 0) return runBenchmark(launchUptime);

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
    X11KeyObserver keyObserver;
    X11MouseObserver mouseObserver;
    X11SyntheticKeys syntheticKeys;
    // Our own hot key, still down, holds the keyboard; that grab is not a password prompt's.
    X11SecureInput secureInput([&hotKeys] { return hotKeys.isHeld(); });
    X11MessagePorts messagePorts(paths.runtimeDirectory(), pasteboards.clipboard());

    Tarnel tarnel(PlatformServices{pasteboards, workspace, settings, paths, instance, clock, timers,
                                   statusItem, hotKeys, keyObserver, mouseObserver, syntheticKeys,
                                   secureInput, messagePorts});
    KeyFilter keys(tarnel);
    app.installEventFilter(&keys);

    // A second copy leaves at once, silently.
    if (!tarnel.applicationDidFinishLaunching()) return 0;
    return app.exec();
}
