// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <functional>

enum class MouseButton { Left, Right };

// One mouse-down seen anywhere on the desktop.
struct MouseEvent {
    MouseButton button = MouseButton::Left;
    quint64 flags = 0;  // kFlagShift, kFlagControl, kFlagOption, kFlagCommand, kFlagCapsLock
    // Where the desktop shows no clicks (Wayland), a change of the clipboard stands for the
    // context menu's command: the clipboard's change count from before that change; -1 for a
    // click really made.
    qint64 changeBefore = -1;

    bool operator==(const MouseEvent&) const = default;

    // A context click: the right button, or the left one with Control held.
    bool isContextClick() const;
};

// A listen-only observer of left and right mouse-downs in every application (other buttons
// are not reported). Everything runs on the main thread, events included.
class MouseObserver {
  public:
    using Handler = std::function<void(const MouseEvent&)>;

    virtual ~MouseObserver() = default;

    // The handler of every mouse-down while running. An empty function drops them.
    virtual void setHandler(Handler handler) = 0;

    // Starts observing. True when running afterwards; false when the desktop cannot be
    // observed or reached.
    virtual bool enable() = 0;

    // Stops observing. Harmless when not running.
    virtual void disable() = 0;

    // True between a successful enable() and disable(), unless the desktop stopped it since.
    virtual bool isRunning() = 0;
};

// Where the desktop shows no application the clicks made in others (Wayland): nothing is ever
// observed.
class NoMouseObserver : public MouseObserver {
  public:
    void setHandler(Handler) override {}
    bool enable() override { return false; }
    void disable() override {}
    bool isRunning() override { return false; }
};
