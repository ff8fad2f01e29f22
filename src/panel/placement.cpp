// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/placement.h"

#include <algorithm>
#include <cmath>

#include "panel/shelf.h"

int panelScreen(const QList<QRect>& frames, int primary, const QPoint& pointer) {
    int chosen = primary;
    for (int i = 0; i < frames.size(); ++i)
        if (frames[i].contains(pointer)) chosen = i;
    return chosen;
}

// Centring rounds halves away from zero. It is computed on the distance from the bottom of
// the area, as a bottom-up desktop would, so an odd height leaves the extra pixel above.
QPoint panelOrigin(const QRect& visible, bool hasImages) {
    const double w = visible.width();
    const double h = visible.height();
    int x = int(std::round(visible.x() + w / 2 - kPanelWidth / 2));
    if (hasImages && w > 875)
        x = std::max(visible.x() + 12, std::min(x, int(visible.x() + w - 900)));
    const int bottomGap = int(std::round(h / 2 - 230));
    const int y = visible.y() + visible.height() - kPanelHeight - bottomGap;
    return QPoint(x, y);
}
