// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Browsers get rules of their own: their context menu copies a picture without any keystroke,
// so neither the save shortcut nor the Ctrl+C observer sees it. While a browser with picture
// capture is in front, a context click (right click, or a left click with Super) starts a short
// watch of the clipboard that saves the first new picture, when the browser's own process
// holds it, with the browser's name as source.
//
// Every rule applies to each browser identifier separately: Google Chrome's four channels
// under the identifiers the workspace gives them, and Debian's Chromium under its own.

#include <QString>
#include <QtGlobal>

#include "platform/clock.h"
#include "platform/workspace.h"

// The identifier the browser items act on when no browser is in front.
inline constexpr char kDefaultBrowser[] = "com.google.Chrome";

// True for the identifiers of Google Chrome's channels and of Chromium.
bool isBrowserIdentifier(const QString& bundle);

// The source saved with a picture from that browser: "Google Chrome" for Chrome's channels,
// "Chromium" for Chromium; empty for any other identifier.
QString browserSourceName(const QString& bundle);

// The one name an application is saved and shown under: a browser's own name (as above), so a
// picture from its menu and text copied from it read alike whatever its desktop entry calls it
// ("Chromium Web Browser"), else the name the desktop gives the application.
QString applicationName(const RunningApplication& app);

// Timing of the watch.
inline constexpr qint64 kChromeIntervalMs = 120;
inline constexpr qint64 kChromeToleranceMs = 25;
inline constexpr double kChromeWatchSeconds = 25.0;
inline constexpr double kChromeOtherClickSeconds = 2.0;
inline constexpr double kChromeEmptySeconds = 1.0;
