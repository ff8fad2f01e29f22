// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Opens the desktop's settings for a system settings address: the accessibility settings of
// GNOME or KDE when one is installed. False when the desktop has nothing to open for it
// (input monitoring has no settings page on Linux); nothing happens then. Main thread.
bool openDesktopSettings(const QString& address);
