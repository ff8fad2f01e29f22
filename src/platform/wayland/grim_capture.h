// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The whole screen of a Wayland session through `grim` (wlroots' screencopy), for programs
// that cannot read the screen themselves there: an X11 client under Xwayland sees only X11
// windows.

// Whether a capture goes through grim: WAYLAND_DISPLAY is set and grim is installed.
bool grimCaptureAvailable();

// The PNG grim writes for the whole screen, at most maxBytes. std::nullopt, with a one-line
// Vietnamese reason in *error, when grim fails, writes more, or takes longer than timeoutMs
// (it is ended then). Blocks the caller; any thread.
std::optional<QByteArray> captureScreenWithGrim(qint64 maxBytes, int timeoutMs, QString* error);
