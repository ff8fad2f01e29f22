// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>
#include <functional>

class QMenu;

// The application's item in the desktop's status area (the tray).
// Main thread only.
class StatusItem {
  public:
    virtual ~StatusItem() = default;

    // Puts the item in the status area. Harmless when the desktop has none; the item appears
    // when a status area starts later.
    virtual void show() = 0;
    // True when the desktop has a status area to show the item in now.
    virtual bool isAvailable() = 0;

    virtual void setImage(const QIcon& image) = 0;
    // The text read by assistive tools for the item.
    virtual void setAccessibilityDescription(const QString& text) = 0;
    virtual void setToolTip(const QString& text) = 0;

    // Calls handler on every click: context is true for a right click (or a click with the
    // modifier that stands for Control), false for a plain left click.
    virtual void setClickHandler(std::function<void(bool context)> handler) = 0;

    // Pops the menu up at the item (at the pointer when the item's place is unknown).
    virtual void popUpMenu(QMenu* menu) = 0;
};
