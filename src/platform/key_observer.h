// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <functional>

// One key-down seen anywhere on the desktop.
struct KeyEvent {
    int keyCode = -1;         // US-layout position key code (key_codes.h); -1 when unknown
    quint64 flags = 0;        // kFlagShift, kFlagControl, kFlagOption, kFlagCommand, kFlagCapsLock
    bool autoRepeat = false;  // the key was already down
    // Where keys cannot be seen, a copy is seen as the clipboard changing: the clipboard's change
    // count from before that change; -1 for a key really pressed.
    qint64 changeBefore = -1;

    bool operator==(const KeyEvent&) const = default;
};

// A listen-only observer of key-downs in every application: it never changes, delays or
// swallows a key. Everything runs on the main thread, events included.
class KeyObserver {
  public:
    using Handler = std::function<void(const KeyEvent&)>;

    virtual ~KeyObserver() = default;

    // Whether the desktop lets this process observe keys at all (the "Input Monitoring"
    // permission). False when it does not or cannot be asked.
    virtual bool permitted() = 0;

    // The handler of every key-down while running. An empty function drops them.
    virtual void setHandler(Handler handler) = 0;

    // Starts observing, or restarts an observer that the desktop stopped. True when running
    // afterwards; false when not permitted or the desktop cannot be reached.
    virtual bool enable() = 0;

    // Stops observing. Harmless when not running.
    virtual void disable() = 0;

    // True between a successful enable() and disable(), unless the desktop stopped it since.
    virtual bool isRunning() = 0;
    // False where the desktop shows no keys to other applications (Wayland): a plain Ctrl+C is
    // then reported when the clipboard changes, with the count from before in changeBefore.
    virtual bool seesKeys() const { return true; }
};

// Where the desktop shows no application the keys typed in others, nor the clipboard's changes
// while its windows are in the background (GNOME on Wayland): nothing is ever observed.
class NoKeyObserver : public KeyObserver {
  public:
    bool permitted() override { return false; }
    void setHandler(Handler) override {}
    bool enable() override { return false; }
    void disable() override {}
    bool isRunning() override { return false; }
    bool seesKeys() const override { return false; }
};
