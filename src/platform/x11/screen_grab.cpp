// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/screen_grab.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

// Probes the X display over a short-lived xcb connection and, separately, captures the desktop
// through Qt, joining the monitors' images into one when there are several.
bool displayReachable() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return ok;
}

QImage grabWholeScreen() {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return {};
    const QList<QScreen*> screens = primary->virtualSiblings();
    if (screens.size() == 1) return primary->grabWindow(0).toImage();

    const QRect desktop = primary->virtualGeometry();
    QImage whole(desktop.size(), QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so gaps between monitors need this
    // fill.
    whole.fill(Qt::black);
    QPainter painter(&whole);
    for (QScreen* screen : screens) {
        const QImage part = screen->grabWindow(0).toImage();
        // One failed monitor voids the whole result, so callers never get a partly captured
        // desktop.
        if (part.isNull()) return {};
        // Drawn at the monitor's place in device pixels, whatever its scale.
        painter.drawImage(
            QRect(screen->geometry().topLeft() - desktop.topLeft(), screen->geometry().size()),
            part);
    }
    return whole;
}
