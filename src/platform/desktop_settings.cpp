// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_settings.h"

#include <QProcess>
#include <QStandardPaths>

// Starts the first of GNOME's or KDE's settings programs found on the PATH at its accessibility
// page, for an address that contains "accessibility" in any letter case.
bool openDesktopSettings(const QString& address) {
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
        // The first program found decides: if it does not start, the result is false and the later
        // ones are not tried.
        if (!path.isEmpty()) return QProcess::startDetached(path, {QLatin1String(tool.argument)});
    }
    return false;
}
