// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

#include "platform/key_observer.h"
#include "platform/mouse_observer.h"

// In-memory key observer. Tests grant or withdraw the permission, inject key-downs, and stop
// it as the desktop would.
class FakeKeyObserver : public KeyObserver {
  public:
    bool permitted() override { return permitted_; }
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool enable() override {
        ++enableCalls_;
        running_ = permitted_;
        return running_;
    }
    void disable() override { running_ = false; }
    bool isRunning() override { return running_; }
    bool seesKeys() const override { return seesKeys_; }

    // Test controls.
    void setPermitted(bool permitted) { permitted_ = permitted; }
    // Copies are then reported as clipboard changes.
    void setSeesKeys(bool sees) { seesKeys_ = sees; }
    void stopByDesktop() { running_ = false; }
    int enableCalls() const { return enableCalls_; }
    // Delivers a key-down as the desktop would: only while running. True when delivered.
    bool inject(const KeyEvent& event) {
        if (!running_) return false;
        if (handler_) handler_(event);
        return true;
    }

  private:
    Handler handler_;
    bool permitted_ = true;
    bool running_ = false;
    bool seesKeys_ = true;
    int enableCalls_ = 0;
};

// In-memory mouse observer; tests inject mouse-downs.
class FakeMouseObserver : public MouseObserver {
  public:
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool enable() override {
        running_ = available_;
        return running_;
    }
    void disable() override { running_ = false; }
    bool isRunning() override { return running_; }

    // Test controls.
    void setAvailable(bool available) { available_ = available; }
    // Delivers a mouse-down while running. True when delivered.
    bool inject(const MouseEvent& event) {
        if (!running_) return false;
        if (handler_) handler_(event);
        return true;
    }

  private:
    Handler handler_;
    bool available_ = true;
    bool running_ = false;
};
