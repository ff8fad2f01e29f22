// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gnome/accessible_workspace.h"

#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cerrno>

#include "platform/desktop_settings.h"

// Finds the application in front by asking the toolkit for a focus window of our own first and the
// accessibility bus second, then matches the name from the bus against the desktop files.
AccessibleWorkspace::AccessibleWorkspace(AtspiAccessibility& accessibility)
    : accessibility_(accessibility), desktop_(DesktopFiles::standardDataDirs()) {}

std::optional<RunningApplication> AccessibleWorkspace::frontmostApplication() {
    // One of our windows has the keyboard focus: the toolkit knows, without asking anyone.
    if (QGuiApplication::focusWindow()) return currentApplication();
    const auto active = accessibility_.activeApplication();
    if (!active || active->processIdentifier <= 0) return std::nullopt;
    RunningApplication app;
    app.processIdentifier = active->processIdentifier;
    // Without a name there is nothing to match: the result then carries the process identifier
    // alone.
    if (!active->name.isEmpty()) {
        WindowFacts facts;
        facts.resName = active->name;
        facts.resClass = active->name;
        std::tie(app.bundleIdentifier, app.localizedName) = identifyApplication(facts, desktop_);
    }
    return app;
}

RunningApplication AccessibleWorkspace::currentApplication() {
    return {qint64(::getpid()), QLatin1String(kOwnBundleIdentifier), QStringLiteral("Tarnel")};
}

bool AccessibleWorkspace::isTerminated(qint64 pid) {
    // kill() takes 0 and negative numbers as process groups, not as one process.
    if (pid <= 0) return true;
    // Signal 0 delivers nothing and only checks for the process. EPERM means it exists under
    // another user, so ESRCH alone counts as ended.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool AccessibleWorkspace::openSettingsAddress(const QString& address) {
    return openDesktopSettings(address);
}
