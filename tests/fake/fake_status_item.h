// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/status_item.h"

// A status item that remembers what was set on it; click() plays a user's click.
class FakeStatusItem : public StatusItem {
  public:
    void show() override { shown_ = true; }
    bool isAvailable() override { return available_; }
    void setImage(const QIcon& image) override {
        image_ = image;
        ++imageChanges_;
    }
    void setAccessibilityDescription(const QString& text) override { description_ = text; }
    void setToolTip(const QString& text) override { toolTip_ = text; }
    void setClickHandler(std::function<void(bool context)> handler) override {
        handler_ = std::move(handler);
    }
    void popUpMenu(QMenu* menu) override {
        menu_ = menu;
        ++menusShown_;
    }

    // A left click (context = false) or a right click (context = true).
    void click(bool context) {
        if (handler_) handler_(context);
    }

    bool shown_ = false;
    bool available_ = true;
    QIcon image_;
    int imageChanges_ = 0;
    QString description_;
    QString toolTip_;
    QMenu* menu_ = nullptr;
    int menusShown_ = 0;

  private:
    std::function<void(bool)> handler_;
};
