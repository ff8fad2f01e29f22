// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSystemTrayIcon>

#include "platform/status_item.h"

// The status item as a QSystemTrayIcon: a StatusNotifierItem when the desktop has a watcher,
// else an XEmbed icon in the system tray; it appears when a tray starts later.
// A left click (Trigger) is a plain click, or a context click while Super (the key that
// stands for Control) is held; a right click (Context) is a context click; a middle click is
// ignored. The accessibility description has no place on either protocol:
// it is kept and shown as the tooltip when no tooltip is set. Main thread only.
class TrayStatusItem : public StatusItem {
  public:
    TrayStatusItem();

    void show() override { icon_.show(); }
    bool isAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void setImage(const QIcon& image) override { icon_.setIcon(image); }
    void setAccessibilityDescription(const QString& text) override;
    void setToolTip(const QString& text) override;
    void setClickHandler(std::function<void(bool context)> handler) override {
        handler_ = std::move(handler);
    }
    void popUpMenu(QMenu* menu) override;

    QSystemTrayIcon& icon() { return icon_; }
    const QString& accessibilityDescription() const { return description_; }

  private:
    void updateToolTip();

    QSystemTrayIcon icon_;
    QString description_;
    QString toolTip_;
    std::function<void(bool)> handler_;
};
