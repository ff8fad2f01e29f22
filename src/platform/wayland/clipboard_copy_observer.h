#pragma once

#include "platform/key_observer.h"
#include "platform/mouse_observer.h"
#include "platform/wayland/data_control.h"

// The shared Ctrl+C where keys cannot be seen: a Wayland compositor shows no application the
// keys typed into another. Every change of the clipboard that is not a write of ours is
// reported as a plain Ctrl+C, with the count from before the change; whoever receives it
// checks, as after a real Ctrl+C, that the application in front made that change.
// Main thread only.
class ClipboardCopyObserver : public KeyObserver {
  public:
    // control must outlive the observer.
    explicit ClipboardCopyObserver(DataControl& control) : control_(control) {}
    ~ClipboardCopyObserver() override { disable(); }

    // Nothing to ask for: the clipboard's changes are seen wherever data control is offered.
    bool permitted() override { return control_.isValid(); }
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool enable() override;
    void disable() override;
    bool isRunning() override { return handlerNumber_ != 0 && control_.isValid(); }
    bool seesKeys() const override { return false; }

  private:
    DataControl& control_;
    Handler handler_;
    int handlerNumber_ = 0;  // while running
};

// The context menu's copy where clicks cannot be seen: every change of the clipboard that is
// not a write of ours, while observing, is reported as a right click, with the count from before
// the change; whoever receives it checks what the change brought, and from which application.
// Main thread only.
class ClipboardMenuObserver : public MouseObserver {
  public:
    // control must outlive the observer.
    explicit ClipboardMenuObserver(DataControl& control) : control_(control) {}
    ~ClipboardMenuObserver() override { disable(); }

    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool enable() override;
    void disable() override;
    bool isRunning() override { return handlerNumber_ != 0 && control_.isValid(); }

  private:
    DataControl& control_;
    Handler handler_;
    int handlerNumber_ = 0;  // while running
};
