// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "platform/key_observer.h"
#include "platform/mouse_observer.h"
#include "platform/wayland/data_control.h"

// Where a Wayland compositor shows no application the keys typed or the clicks made in
// another, a change of the clipboard stands for the user's copy. These observers report each
// change of the clipboard that is not a write of ours, with the clipboard's count from before
// it; whoever receives it checks, as after a real key or click, what the change brought and
// which application is in front. Main thread only.

// One handler of the clipboard's changes, installed on a data-control connection while
// running.
class ClipboardChanges {
  public:
    // control must outlive this object.
    explicit ClipboardChanges(DataControl& control) : control_(control) {}
    ~ClipboardChanges() { stop(); }
    ClipboardChanges(const ClipboardChanges&) = delete;
    ClipboardChanges& operator=(const ClipboardChanges&) = delete;

    bool isValid() const { return control_.isValid(); }
    // Calls report(before) after each change; true when running afterwards.
    bool start(std::function<void(qint64 before)> report);
    void stop();
    bool isRunning() const { return number_ != 0 && control_.isValid(); }

  private:
    DataControl& control_;
    int number_ = 0;  // the installed handler's, while running
};

// The shared Ctrl+C: each change is reported as a plain Ctrl+C.
class ClipboardCopyObserver : public KeyObserver {
  public:
    explicit ClipboardCopyObserver(DataControl& control) : changes_(control) {}

    // Nothing to ask for: the clipboard's changes are seen wherever data control is offered.
    bool permitted() override { return changes_.isValid(); }
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool enable() override;
    void disable() override { changes_.stop(); }
    bool isRunning() override { return changes_.isRunning(); }
    bool seesKeys() const override { return false; }

  private:
    Handler handler_;
    ClipboardChanges changes_;
};

// A browser's context menu: each change is reported as a right click.
class ClipboardMenuObserver : public MouseObserver {
  public:
    explicit ClipboardMenuObserver(DataControl& control) : changes_(control) {}

    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool enable() override;
    void disable() override { changes_.stop(); }
    bool isRunning() override { return changes_.isRunning(); }

  private:
    Handler handler_;
    ClipboardChanges changes_;
};
