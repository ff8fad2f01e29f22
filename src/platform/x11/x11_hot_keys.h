// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <map>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/hot_keys.h"
#include "platform/x11/x11_keymap.h"

// Hot keys as passive key grabs on the root window, on Qt's own X connection, so presses
// arrive through Qt's event loop (a native event filter) on the main thread.
// Each combination is grabbed four times, with and without CapsLock and NumLock, so the
// locks do not matter; a refusal of any variant (another client holds it) undoes the others.
// The letter's X keycode is looked up from its keysym in the current keyboard mapping, and
// every grab is renewed when the mapping changes. Key events another client sent (SendEvent)
// are dropped: they never fire a hot key nor count as a held key.
// Needs a QGuiApplication on the xcb platform; elsewhere (Wayland, offscreen) every
// registration fails.
class X11HotKeys : public HotKeys, public QAbstractNativeEventFilter {
  public:
    X11HotKeys();
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    bool registerHotKey(int keyCode, quint32 modifiers, HotKeyId id, HotKeyRef* ref) override;
    bool unregisterHotKey(HotKeyRef ref) override;
    void setHandler(Handler handler) override { handler_ = std::move(handler); }

    // True from a hot key's press until its key is released: while the press lasts, the
    // X server gives this client the whole keyboard (an active grab of our own).
    bool isHeld() const { return held_ != 0; }
    bool reachEveryWindow() const override { return reachEveryWindow_; }
    // Under Xwayland, presses arrive only while an X11 window is in front.
    void setUnderXwayland(bool underXwayland) { reachEveryWindow_ = !underXwayland; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    struct Entry {
        int keyCode = 0;
        quint32 modifiers = 0;
        HotKeyId id;
        xcb_keycode_t keycode = 0;  // 0 while not grabbed
        uint16_t mask = 0;
    };

    bool grab(Entry& entry);
    void ungrab(Entry& entry);
    void refreshKeyboard();
    uint16_t lockMask() const { return XCB_MOD_MASK_LOCK | map_.numLock; }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_key_symbols_t* symbols_ = nullptr;
    X11ModifierMap map_;
    uint8_t xkbFirstEvent_ = 0;
    std::map<HotKeyRef, Entry> entries_;
    HotKeyRef nextRef_ = 1;
    xcb_keycode_t held_ = 0;
    Handler handler_;
    bool reachEveryWindow_ = true;
};
