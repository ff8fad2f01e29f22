// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live row: the clipboard's current picture, shown at the top of the list while it is not
// saved. Held by value as `Tarnel::live`; its methods are the controller's
// (src/panel/live_row.cpp).

#include <QImage>
#include <QtGlobal>
#include <optional>

#include "store/memory.h"

struct LiveRow {
    // The clipboard's change count the history last handled (saved, or wrote itself); the live
    // row is offered only for a later change.
    qint64 lastChange = 0;
    std::optional<ItemRow> liveImage;  // the row shown; unset when none
    QImage liveThumb;                  // its icon, made off the main thread
};
