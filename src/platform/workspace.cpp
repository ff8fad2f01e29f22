// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/workspace.h"

#include <QWidget>

// Moves the window through Qt alone, unless a workspace overrides it.
void Workspace::placeWindow(QWidget& window, const QPoint& topLeft) {
    window.move(topLeft);
}
