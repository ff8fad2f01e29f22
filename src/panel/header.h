// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The header's button row: the permission, shortcuts and save buttons, right-aligned before
// the options button. A button keeps its designed frame while its title fits, and grows to its
// title otherwise, so a long shortcut such as "Ctrl+Shift+Alt+Z" is shown whole. The row keeps
// its right edge (the save button ends at x 581) and grows to the left, never past
// kHeaderRoomLeft (the item count stays readable); when even that is too little, the buttons
// that grew give back the difference, the widest first, and only then are titles cut.

#include <QList>
#include <QRect>

class FlatButton;

// The left edge of the header's room for the buttons.
inline constexpr int kHeaderRoomLeft = 180;

struct HeaderButton {
    QRect designed;     // the frame in the panel's design
    qreal content = 0;  // the width of the title (and image) at the button's font
    bool shown = true;  // a hidden button takes no room
};

// The frames of the buttons, given left to right. A hidden button keeps its designed frame.
QList<QRect> headerFrames(const QList<HeaderButton>& buttons);

// Lays the three header buttons out for their current titles.
void layOutHeader(FlatButton* permission, FlatButton* keys, FlatButton* save);
