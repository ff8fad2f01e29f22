// SPDX-License-Identifier: GPL-3.0-or-later
// The "--bench" mode: builds the panel over 120 saved items on an in-memory store, times a
// folded search, reads the memory footprint and prints one line:
//   build_ms=… search120_p95_ms=… footprint_bytes=… runtime=…
// It never opens the user's history or settings and needs no display: Qt runs offscreen and
// every desktop service is an inert stand-in.
#include "app/benchmark.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/tarnel.h"
#include "platform/accessibility.h"
#include "platform/key_observer.h"
#include "platform/memory_settings.h"
#include "platform/mouse_observer.h"
#include "platform/notifications.h"
#include "platform/pasteboard.h"
#include "platform/paths.h"
#include "platform/secure_input.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/status_item.h"
#include "platform/synthetic_keys.h"
#include "platform/system_clock.h"

namespace {

// Desktop services that do nothing: the benchmark measures the panel and the store alone.
class InertPasteboard : public Pasteboard {
  public:
    // The count never moves, so code that compares it with an earlier reading sees no new copy
    // during the run.
    qint64 changeCount() override { return 0; }
    QStringList types() override { return {}; }
    QList<QStringList> items() override { return {}; }
    // Reads fail the same way for each type and change count: Missing goes to `error` when the
    // caller passed one, and the result is empty.
    std::optional<QByteArray> data(const QString&, qint64, PasteboardError* error) override {
        if (error) *error = PasteboardError::Missing;
        return std::nullopt;
    }
    std::optional<QString> string(const QString&, qint64, PasteboardError* error) override {
        if (error) *error = PasteboardError::Missing;
        return std::nullopt;
    }
    std::optional<QList<QUrl>> fileURLs(qint64, PasteboardError* error) override {
        if (error) *error = PasteboardError::Missing;
        return std::nullopt;
    }
    bool clearAndWrite(const PasteboardItem&) override { return false; }
    bool clearAndWriteFileURLs(const QList<QUrl>&) override { return false; }
    bool ownsIt() override { return false; }
    // -1 matches no real process, in line with isTerminated() below, which counts 0 and negative
    // ids as ended.
    qint64 ownerProcess() override { return -1; }
};

class InertPasteboards : public Pasteboards {
  public:
    Pasteboard& general() override { return general_; }
    // Callers get no object for a named pasteboard; only the general one exists here.
    std::unique_ptr<Pasteboard> named(const QString&) override { return nullptr; }

  private:
    InertPasteboard general_;
};

class InertWorkspace : public Workspace {
  public:
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    // Carries the real process id, so isTerminated() reports this process as still running.
    RunningApplication currentApplication() override {
        return {qint64(QCoreApplication::applicationPid()),
                QString::fromLatin1(kOwnBundleIdentifier), QStringLiteral("Tarnel")};
    }
    bool isTerminated(qint64 pid) override { return pid <= 0; }
    bool openSettingsAddress(const QString&) override { return false; }
    // The handler is dropped, so no activation callback can run in the middle of a measurement.
    void setActivationHandler(std::function<void()>) override {}
    bool bringToFront(const RunningApplication&) override { return false; }
};

// No folders at all: nothing can be opened from disk.
class NoPaths : public Paths {
  public:
    // An empty folder makes Tarnel::ready() return false before it creates a directory or opens a
    // database file.
    QString applicationSupport() override { return {}; }
    QString runtimeDirectory() override { return {}; }
};

class InertInstance : public SingleInstance {
  public:
    // True means this process counts as the first copy. No lock is taken, so a benchmark can run
    // beside a copy in use.
    bool acquire() override { return true; }
};

class InertStatusItem : public StatusItem {
  public:
    void show() override {}
    bool isAvailable() override { return false; }
    void setImage(const QIcon&) override {}
    void setAccessibilityDescription(const QString&) override {}
    void setToolTip(const QString&) override {}
    void setClickHandler(std::function<void(bool)>) override {}
    void popUpMenu(QMenu*) override {}
};

class InertNotifications : public Notifications {
  public:
    bool notify(const QString&) override { return false; }
};

class InertHotKeys : public HotKeys {
  public:
    // Registration fails and leaves 0 in `ref` when one is given, so the caller never reads an
    // unset handle.
    bool registerHotKey(int, quint32, HotKeyId, HotKeyRef* ref) override {
        if (ref) *ref = 0;
        return false;
    }
    bool unregisterHotKey(HotKeyRef) override { return false; }
    void setHandler(Handler) override {}
};

class InertMessagePorts : public MessagePorts {
  public:
    std::unique_ptr<MessagePort> listen(const QString&, MessageHandler) override { return nullptr; }
};

constexpr int kItems = 120;
// With 101 samples, sorted positions run from 0 to 100, so a position is also its percentile.
constexpr int kSearches = 101;

// The process's own memory: anonymous resident pages plus what was swapped out, in bytes.
// 0 when /proc cannot be read.
long long footprintBytes() {
    // If the open fails, the first getline fails too, the loop is skipped and the sum stays 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    long long kib = 0;
    while (std::getline(status, line)) {
        // rfind with position 0 tests only the start of the line, so it works as a prefix check.
        // atoll then skips the padding after the colon and stops at the unit.
        if (line.rfind("RssAnon:", 0) == 0 || line.rfind("VmSwap:", 0) == 0)
            kib += std::atoll(line.c_str() + line.find(':') + 1);
    }
    // The kernel reports these fields in units of 1024 bytes: 20480 for RssAnon and 1024 for
    // VmSwap give 21504 * 1024 = 22020096.
    return kib * 1024;
}

}  // namespace

// Answers 1 when the store cannot be opened or filled, before any figure is printed, and 0 after
// the full line. `launchUptime` must come from the same uptime clock as SystemClock, because the
// two are subtracted at the end.
int runBenchmark(double launchUptime) {
    // No display is needed, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so these locals are declared before it and
    // outlive it. The name is a writable array because argv takes non-const char pointers.
    int argc = 1;
    char name[] = "tarnel";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    // The services are declared before the controller that uses them. Locals are destroyed in
    // reverse order, so they are still alive while `tarnel` is torn down.
    SystemClock clock;
    QtTimers timers;
    InertPasteboards pasteboards;
    InertWorkspace workspace;
    MemorySettings settings;
    NoPaths paths;
    InertInstance instance;
    InertStatusItem statusItem;
    InertHotKeys hotKeys;
    NoKeyObserver keyObserver;
    NoMouseObserver mouseObserver;
    NoSyntheticKeys syntheticKeys;
    NoKeyboardGrab secureInput;
    NoAccessibility accessibility(clock);
    InertMessagePorts messagePorts;
    InertNotifications notifications;
    // The initializers are positional and must keep the order of the PlatformServices fields. The
    // launch sequence is not run, so no reopen port is opened and no maintenance timer starts.
    Tarnel tarnel(PlatformServices{pasteboards, workspace, settings, paths, instance, clock, timers,
                                   statusItem, hotKeys, keyObserver, mouseObserver, syntheticKeys,
                                   secureInput, accessibility, messagePorts, notifications});

    // ":memory:" is SQLite's name for a database without a file. Setting the store here also makes
    // a later ready() return at once.
    tarnel.store = Memory::initAt(QStringLiteral(":memory:"));
    if (!tarnel.store) return 1;
    for (int i = 0; i < kItems; ++i) {
        // The number makes each text distinct, so the row count does not depend on how duplicates
        // are treated. The accented "Lịch phát" is what the unaccented search below has to find.
        const QString title = QStringLiteral("Ghi chú %1 · Lịch phát hành tháng này").arg(i);
        if (!tarnel.store->save(title.toUtf8(), kTextItem, title,
                                QString::fromLatin1(NSPasteboardTypeString),
                                QStringLiteral("Notes")))
            return 1;
    }

    // The store is filled before the clock starts, so build_ms covers the panel's work and not the
    // saves.
    const double buildStart = clock.uptimeSeconds();
    tarnel.build();
    tarnel.reload();
    tarnel.polishViews();
    // No event loop runs here, so pending layout requests are delivered by hand and their cost
    // falls inside the build time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    std::printf("build_ms=%.2f ", (clock.uptimeSeconds() - buildStart) * 1000);
    // abort() need not flush stdio, so the build figure is pushed out before the searches that may
    // end that way.
    std::fflush(stdout);

    std::vector<double> durations;
    durations.reserve(kSearches);
    for (int i = 0; i < kSearches; ++i) {
        const double start = clock.uptimeSeconds();
        const QList<ItemRow> found = tarnel.store->find(QStringLiteral("lich phat"), kAllItems);
        // The time is taken while `found` is still alive, so freeing the rows is not counted.
        durations.push_back((clock.uptimeSeconds() - start) * 1000);
        // All 120 titles contain the phrase once accents are folded. Any other count means the
        // search did different work, and its timing would mislead.
        if (found.size() != kItems) std::abort();
    }
    std::sort(durations.begin(), durations.end());

    // Index 95 of the sorted samples has 95 values before it and 5 after, so it is the 95th
    // percentile without interpolation. Searches are in milliseconds, runtime in seconds.
    std::printf("search120_p95_ms=%.3f footprint_bytes=%lld runtime=%.3f\n", durations[95],
                footprintBytes(), clock.uptimeSeconds() - launchUptime);
    std::fflush(stdout);
    return 0;
}
