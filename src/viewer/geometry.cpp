// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/geometry.h"

#include <QRect>
#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest whole number, halves away from zero.
int roundHalfAway(double value) {
    return int(std::round(value));
}

}  // namespace

QRectF photoRect(const QSizeF& picture, const QRectF& stage, double zoom, const QPointF& offset) {
    const double w = picture.width();
    const double h = picture.height();
    // Written as a negation so that NaN is refused too; a zero side would divide by zero below.
    if (!(w > 0) || !(h > 0)) return {};
    const double s = std::min(stage.width() / w, stage.height() / h) * zoom;
    const QSizeF drawn(w * s, h * s);
    // A 400 × 200 picture in a 200 × 100 stage at zoom 2 is drawn 400 × 200, so the limits are 100
    // and 50, and an offset of (150, 0) becomes (100, 0).
    const double mx = std::max((drawn.width() - stage.width()) / 2, 0.0);
    const double my = std::max((drawn.height() - stage.height()) / 2, 0.0);
    const double cx = std::max(std::min(offset.x(), mx), -mx);
    const double cy = std::max(std::min(offset.y(), my), -my);
    const QPointF origin =
        stage.center() - QPointF(drawn.width() / 2, drawn.height() / 2) + QPointF(cx, cy);
    return QRectF(origin, drawn);
}

PreviewRoom previewRoom(const QRect& list, const QRect& visible) {
    const int roomLeft = list.x() - visible.x() - 22;
    const int roomRight = (visible.x() + visible.width()) - (list.x() + list.width()) - 22;
    PreviewRoom room;
    // For a list from 300 to 800 on a screen from 0 to 1000, the left has 278 and the right 178,
    // so the preview goes left, 278 wide.
    room.left = roomLeft > roomRight && roomRight < 255;
    room.width = std::min(room.left ? roomLeft : roomRight, 384);
    return room;
}

QRect galleryFrame(const QRect& visible) {
    const int w = std::clamp(roundHalfAway(visible.width() * 0.84), 640, 1180);
    const int h = std::clamp(roundHalfAway(visible.height() * 0.85), 490, 850);
    const int x = roundHalfAway(visible.x() + visible.width() / 2.0 - w / 2.0);
    const int y = roundHalfAway(visible.y() + visible.height() / 2.0 - h / 2.0);
    return QRect(x, y, w, h);
}

StripWindow stripWindow(int paneWidth, int pictures, int position) {
    StripWindow window;
    window.count = std::min(paneWidth >= 706 ? 5 : 3, std::max(pictures, 0));
    // Near the end the window stops moving: 12 pictures, position 11 and five slots give min(9,
    // 7), so pictures 7 to 11 show.
    window.first = std::min(std::max(position - window.count / 2, 0), pictures - window.count);
    window.first = std::max(window.first, 0);
    return window;
}

int stripLeft(int paneWidth, int count) {
    // The 8 takes back the gap after the last button.
    return roundHalfAway((paneWidth - 61.0 * count + 8) / 2);
}
