// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/key_filter.h"

#include <QKeyEvent>
#include <QWindow>

#include "app/tarnel.h"

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the filter once for its window and again for the widget it is
    // delivered to; routing it once, at the window, keeps one key one action.
    if (event->type() != QEvent::KeyPress || !qobject_cast<QWindow*>(watched)) return false;
    return tarnel_.route(static_cast<QKeyEvent*>(event), static_cast<QWindow*>(watched));
}
