// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What Tarnel's KWin script says and what Tarnel answers: the script runs inside KWin and
// calls Tarnel over D-Bus; these functions check every call's arguments before anything is
// believed, and hold the decisions that need no D-Bus.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <optional>

// The window KWin activated, from the script's "activated" call:
//   (id, resource class, desktop file name, pid, caption)
// id is KWin's internal id of the window ("{…}", a UUID), empty when no window is active.
struct KWinWindowReport {
    QString id;
    QString resourceClass;
    QString desktopFileName;
    qint64 pid = 0;  // 0 when KWin does not know it
    QString caption;
};
std::optional<KWinWindowReport> parseActivation(const QVariantList& arguments);

// A window of Tarnel's that KWin has just mapped, from the script's "placement" call:
//   (id, caption, width, height, x, y, width, height of the area of the pointer's screen)
struct KWinPlacementRequest {
    QString id;
    QString caption;
    QSize size;
    QRect pointerArea;
};
std::optional<KWinPlacementRequest> parsePlacementRequest(const QVariantList& arguments);

// Where a window of `size` goes in `target` when it was meant for topLeft on `planned` (the
// screen the toolkit chose): as far from the centre of the target as from the planned screen's
// centre, kept inside the target.
QPoint placeOnScreen(const QPoint& topLeft, const QRect& planned, const QSize& size,
                     const QRect& target);

// The script, for Tarnel's process `pid` listening as D-Bus `service` on `path` with `interface`.
QString kwinScript(const QString& service, const QString& path, const QString& interface,
                   qint64 pid);
// A script that activates the window of KWin's internal id `id`; empty when id is no UUID.
QString kwinActivationScript(const QString& id);
