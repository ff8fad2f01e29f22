// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's geometry, as plain functions on rectangles (top-left origin, y downward):
// where a picture is drawn in the stage, where the side preview goes beside the list, how
// large the gallery opens and which pictures its strip shows.

#include <QRectF>
#include <QSizeF>

// The rectangle a picture of size `picture` is drawn in: fitted to `stage` (enlarged when
// smaller), scaled by `zoom`, displaced by `offset` from the stage's centre but never further
// than the pan limit of each axis (half of what the picture overhangs the stage; 0 on an axis
// where it does not, so it stays centred there). Empty for a picture without area.
QRectF photoRect(const QSizeF& picture, const QRectF& stage, double zoom, const QPointF& offset);

// Where the side preview goes for a list at `list` on a screen whose usable area is
// `visible`: the side with more room (the right unless the left has more and the right has
// under 255), `width` the room on that side less a 22-pixel margin, at most 384. The
// preview fits when `width` is at least 146.
struct PreviewRoom {
    bool left = false;
    int width = 0;
    bool fits() const { return width >= 146; }
};
PreviewRoom previewRoom(const QRect& list, const QRect& visible);

// The gallery's frame: 84 % of the usable area's width (640 to 1180) and 85 % of its height
// (490 to 850), centred on it.
QRect galleryFrame(const QRect& visible);

// The strip under the gallery: `count` slots (5 when the pane is at least 706 wide, else 3,
// never more than there are pictures) starting at picture `first`, so that the shown picture
// sits in the middle where it can.
struct StripWindow {
    int count = 0;
    int first = 0;
};
StripWindow stripWindow(int paneWidth, int pictures, int position);
// The left edge of the first strip button of `count`, centring them in a pane `paneWidth` wide.
int stripLeft(int paneWidth, int count);
