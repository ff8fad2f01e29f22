// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_hot_keys.h"

#include <QGuiApplication>
#include <cstdlib>
#include <vector>

// xkb.h names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "platform/key_codes.h"

X11HotKeys::X11HotKeys() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    connection_ = x11->connection();
    root_ = rootWindow(connection_);
    symbols_ = xcb_key_symbols_alloc(connection_);
    map_ = readModifierMap(connection_, symbols_);
    // Qt selects keyboard-mapping notifications of XKB on its connection; we only listen.
    if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection_, &xcb_xkb_id);
        xkb && xkb->present)
        xkbFirstEvent_ = xkb->first_event;
    qGuiApp->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys() {
    if (!connection_) return;
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    for (auto& [ref, entry] : entries_) ungrab(entry);
    xcb_flush(connection_);
    if (symbols_) xcb_key_symbols_free(symbols_);
}

bool X11HotKeys::registerHotKey(int keyCode, quint32 modifiers, HotKeyId id, HotKeyRef* ref) {
    if (!ref) return false;
    *ref = 0;
    if (!connection_ || xcb_connection_has_error(connection_)) return false;
    if (!keysymForKeyCode(keyCode) || !x11HotKeyMask(modifiers, map_)) return false;
    for (const auto& [other, entry] : entries_) {
        if (entry.keyCode == keyCode && entry.modifiers == modifiers) return false;
    }
    Entry entry{keyCode, modifiers, id};
    if (!grab(entry)) return false;
    *ref = nextRef_++;
    entries_[*ref] = entry;
    return true;
}

bool X11HotKeys::unregisterHotKey(HotKeyRef ref) {
    auto it = entries_.find(ref);
    if (it == entries_.end()) return false;
    ungrab(it->second);
    if (held_ && held_ == it->second.keycode) held_ = 0;
    entries_.erase(it);
    xcb_flush(connection_);
    return true;
}

bool X11HotKeys::grab(Entry& entry) {
    entry.keycode = 0;
    const std::optional<uint16_t> mask = x11HotKeyMask(entry.modifiers, map_);
    if (!mask || !symbols_) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysymForKeyCode(entry.keyCode));
    const xcb_keycode_t keycode = codes ? codes[0] : 0;
    std::free(codes);
    if (keycode == 0) return false;

    std::vector<uint16_t> variants = {0, XCB_MOD_MASK_LOCK};
    if (map_.numLock) {
        variants.push_back(map_.numLock);
        variants.push_back(uint16_t(map_.numLock | XCB_MOD_MASK_LOCK));
    }
    // Send every grab, then check every answer: one round trip, and we know exactly which
    // variants we hold when one is refused.
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t variant : variants) {
        cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, uint16_t(*mask | variant),
                                               keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::vector<uint16_t> held;
    bool refused = false;
    for (size_t i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookies[i])) {
            refused = true;  // BadAccess: another client holds this variant
            std::free(error);
        } else {
            held.push_back(variants[i]);
        }
    }
    if (refused) {
        for (uint16_t variant : held)
            xcb_ungrab_key(connection_, keycode, root_, uint16_t(*mask | variant));
        xcb_flush(connection_);
        return false;
    }
    entry.keycode = keycode;
    entry.mask = *mask;
    return true;
}

void X11HotKeys::ungrab(Entry& entry) {
    if (entry.keycode == 0) return;
    const uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, map_.numLock,
                                 uint16_t(map_.numLock | XCB_MOD_MASK_LOCK)};
    for (uint16_t variant : variants)
        xcb_ungrab_key(connection_, entry.keycode, root_, uint16_t(entry.mask | variant));
    entry.keycode = 0;
}

void X11HotKeys::refreshKeyboard() {
    if (symbols_) xcb_key_symbols_free(symbols_);
    symbols_ = xcb_key_symbols_alloc(connection_);
    const X11ModifierMap before = map_;
    map_ = readModifierMap(connection_, symbols_);
    // The grabs never lapse while the keyboard is read again. The server announces a new
    // keyboard with the first key of another device (the first synthetic key of a session,
    // a second keyboard plugged in): that is often the shortcut itself, still being pressed,
    // and a key pressed between an ungrab and the grab replacing it would go to the window
    // in front. A shortcut on the same key and modifiers keeps its grabs untouched; one that
    // moved is grabbed anew first, and only the combinations it no longer uses are released.
    // A key held now keeps our active grab, and the server reports its release to us, under
    // any mapping: it stays held until then.
    // A combination another client took meanwhile stays registered but silent.
    const auto variants = [](uint16_t numLock) {
        return std::vector<uint16_t>{0, XCB_MOD_MASK_LOCK, numLock,
                                     uint16_t(numLock | XCB_MOD_MASK_LOCK)};
    };
    for (auto& [ref, entry] : entries_) {
        const Entry old = entry;
        const std::optional<uint16_t> mask = x11HotKeyMask(entry.modifiers, map_);
        xcb_keycode_t* codes =
            symbols_ ? xcb_key_symbols_get_keycode(symbols_, keysymForKeyCode(entry.keyCode))
                     : nullptr;
        const xcb_keycode_t keycode = codes ? codes[0] : 0;
        std::free(codes);
        if (old.keycode != 0 && mask && *mask == old.mask && keycode == old.keycode &&
            before.numLock == map_.numLock)
            continue;
        grab(entry);
        if (old.keycode == 0) continue;
        const std::vector<uint16_t> kept = variants(map_.numLock);
        for (const uint16_t variant : variants(before.numLock)) {
            const uint16_t combination = uint16_t(old.mask | variant);
            bool stillOurs = false;
            for (const uint16_t now : kept)
                stillOurs = stillOurs || (entry.keycode == old.keycode &&
                                          uint16_t(entry.mask | now) == combination);
            if (!stillOurs) xcb_ungrab_key(connection_, old.keycode, root_, combination);
        }
    }
    xcb_flush(connection_);
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!connection_ || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // Any client can send any event to our windows. Keys and keyboard changes come from the
    // server only: a sent one is a forgery, never a hot key, a held key or a new mapping.
    if (event->response_type & 0x80) return false;
    const uint8_t type = event->response_type;
    if (type == XCB_KEY_PRESS) {
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        const uint16_t state = uint16_t(press->state & 0xff & ~lockMask());
        for (const auto& [ref, entry] : entries_) {
            if (entry.keycode != press->detail || entry.mask != state) continue;
            const bool repeat = held_ == press->detail;
            held_ = press->detail;
            if (!repeat && handler_) handler_(entry.id);
            return true;
        }
    } else if (type == XCB_KEY_RELEASE) {
        auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
        if (held_ && release->detail == held_) {
            held_ = 0;
            return true;
        }
    } else if (type == XCB_MAPPING_NOTIFY) {
        auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
        if (mapping->request != XCB_MAPPING_POINTER) refreshKeyboard();
    } else if (xkbFirstEvent_ && type == xkbFirstEvent_) {
        // Every XKB event starts with the same header; its second byte says which one.
        const uint8_t xkbType = reinterpret_cast<const uint8_t*>(event)[1];
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
            refreshKeyboard();
    }
    return false;
}
