// Tarnel's entry point: picks the process mode, wires the desktop's services into the
// controller and runs the main loop. Everything else lives in tarnel_core.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstring>

#include "app/benchmark.h"
#include "app/key_filter.h"
#include "app/tarnel.h"
#include "ocr/recognizer.h"
#include "ocr/worker.h"
#include "platform/accessible_secure_input.h"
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

int main(int argc, char** argv) {
    // Every file and folder this process makes is private to the user, in every mode.
    umask(077);
    skipUnusedImageModules();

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
        // A second copy leaves at once, silently; a copy that cannot run says why.
        const QString failure = instance.failure();
        if (failure.isEmpty()) return 0;
        QMessageBox::critical(nullptr, QStringLiteral("Tarnel"), failure);
        return 1;
    }
    return app.exec();
}
