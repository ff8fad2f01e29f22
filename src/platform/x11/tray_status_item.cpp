// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/tray_status_item.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

TrayStatusItem::TrayStatusItem() {
    QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (!handler_) return;
                         // Super stands for the Control of a Control-click.
                         const bool super = QGuiApplication::keyboardModifiers() & Qt::MetaModifier;
                         if (reason == QSystemTrayIcon::Trigger) handler_(super);
                         if (reason == QSystemTrayIcon::Context) handler_(true);
                     });
}

void TrayStatusItem::setAccessibilityDescription(const QString& text) {
    description_ = text;
    updateToolTip();
}

void TrayStatusItem::setToolTip(const QString& text) {
    toolTip_ = text;
    updateToolTip();
}

void TrayStatusItem::updateToolTip() {
    icon_.setToolTip(toolTip_.isEmpty() ? description_ : toolTip_);
}

void TrayStatusItem::popUpMenu(QMenu* menu) {
    if (!menu) return;
    const QRect place = icon_.geometry();
    // Below the icon when its place is known (a tray at the top), else at the pointer.
    // (Before the tray embeds it, the icon reports its size at the origin.)
    const bool known = place.isValid() && !place.topLeft().isNull();
    const QPoint at = known ? place.bottomLeft() : QCursor::pos();
    menu->popup(at);
}
