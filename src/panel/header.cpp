// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/header.h"

#include <algorithm>
#include <cmath>

#include "panel/controls.h"

namespace {

// A title fits when it leaves the button's 4-pixel inner margins free; a button that grows
// gets a little more air than that.
constexpr int kFitMargin = 8;
constexpr int kGrownMargin = 18;

}  // namespace

QList<QRect> headerFrames(const QList<HeaderButton>& buttons) {
    const qsizetype count = buttons.size();
    QList<int> widths(count);
    for (qsizetype i = 0; i < count; ++i) {
        const HeaderButton& b = buttons[i];
        const int needed = int(std::ceil(b.content));
        // For a designed width of 96, content of 88 still fits (88 + 8 = 96) and the frame stays;
        // content of 89 does not, and the button grows to 89 + 18 = 107.
        widths[i] = needed + kFitMargin <= b.designed.width()
                        ? b.designed.width()
                        : std::max(b.designed.width(), needed + kGrownMargin);
    }
    // The designed gaps between neighbours, and the row's right edge, are kept.
    QList<int> gaps(count, 0);
    int rightEdge = 0;
    int previous = -1;
    for (qsizetype i = 0; i < count; ++i) {
        if (!buttons[i].shown) continue;
        // QRect::right() is the last pixel inside the frame, hence the + 1: a button at 191 of
        // width 96 ends at 287, so a neighbour starting at 293 has a gap of 6.
        if (previous >= 0)
            gaps[i] = buttons[i].designed.left() - (buttons[previous].designed.right() + 1);
        previous = int(i);
        rightEdge = buttons[i].designed.right() + 1;
    }
    auto total = [&] {
        int sum = 0;
        for (qsizetype i = 0; i < count; ++i)
            if (buttons[i].shown) sum += widths[i] + gaps[i];
        return sum;
    };
    // With the frames of layOutHeader the room is 581 - 180 = 401, and the designed row takes 96 +
    // 6 + 150 + 8 + 130 = 390, so the buttons can grow by 11 pixels together before any must
    // shrink.
    int overflow = total() - (rightEdge - kHeaderRoomLeft);
    // Taking one pixel at a time evens out the widest buttons as they meet. Buttons at their
    // designed width are not candidates, so the loop stops once no grown button is left, even if
    // some overflow remains.
    while (overflow > 0) {
        qsizetype widest = -1;
        for (qsizetype i = 0; i < count; ++i)
            if (buttons[i].shown && widths[i] > buttons[i].designed.width() &&
                (widest < 0 || widths[i] > widths[widest]))
                widest = i;
        if (widest < 0) break;
        --widths[widest];
        --overflow;
    }
    QList<QRect> frames(count);
    // Placing from the fixed right edge leftwards turns extra width into a shift of the left
    // edges.
    int x = rightEdge;
    for (qsizetype i = count - 1; i >= 0; --i) {
        const HeaderButton& b = buttons[i];
        if (!b.shown) {
            frames[i] = b.designed;
            continue;
        }
        x -= widths[i];
        frames[i] = QRect(x, b.designed.top(), widths[i], b.designed.height());
        x -= gaps[i];
    }
    return frames;
}

void layOutHeader(FlatButton* permission, FlatButton* keys, FlatButton* save) {
    if (!permission || !keys || !save) return;
    // isHidden() tells whether the button itself was hidden; isVisible() would also be false while
    // the window is not yet on screen, and would drop the whole row from the layout.
    const QList<HeaderButton> buttons = {
        {QRect(191, 14, 96, 29), permission->contentWidth(), !permission->isHidden()},
        {QRect(293, 14, 150, 29), keys->contentWidth(), !keys->isHidden()},
        {QRect(451, 14, 130, 29), save->contentWidth(), !save->isHidden()},
    };
    const QList<QRect> frames = headerFrames(buttons);
    permission->setGeometry(frames[0]);
    keys->setGeometry(frames[1]);
    save->setGeometry(frames[2]);
}
