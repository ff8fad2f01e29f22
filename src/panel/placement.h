// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the panel opens: centred on the usable area of the screen under the pointer, 20
// pixels above the centre, and moved left when pictures are listed so that the preview
// beside it has room. Plain functions on rectangles in Qt's screen coordinates (origin at
// the top left, y growing downward).

#include <QList>
#include <QPoint>
#include <QRect>

// The index of the screen to open on: `primary`, replaced by every screen in list order whose
// frame contains `pointer` (the last one wins).
int panelScreen(const QList<QRect>& frames, int primary, const QPoint& pointer);

// The panel's top-left corner for a screen's available area `visible`. With `hasImages` and
// an area wider than 875, the panel moves left until 900 pixels remain from its left edge to
// the area's right edge, but never closer than 12 pixels to the area's left edge.
QPoint panelOrigin(const QRect& visible, bool hasImages);
