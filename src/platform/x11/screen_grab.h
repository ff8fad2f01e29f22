// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// The X display for a program that has no window of its own yet.

// True when the display named by DISPLAY accepts a connection; checked before a
// QGuiApplication is made, which would end the process on failure.
bool displayReachable();

// The whole screen: every monitor, placed as the desktop arranges them, uncovered areas
// black. Null when there is no screen or the server refuses. Needs a QGuiApplication;
// main thread only.
QImage grabWholeScreen();
