// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_synthetic_keys.h"

#include <poll.h>
#include <QDeadlineTimer>
#include <QList>
#include <bitset>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include "platform/x11/x11_keymap.h"
#include "platform/x11/xcb_connection.h"

namespace {

constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr xcb_keysym_t kInsert = 0xff63;
// Lock keys toggle on press: never replay them.
constexpr xcb_keysym_t kLockKeys[] = {0xff7f /*Num_Lock*/, 0xffe5 /*Caps_Lock*/,
                                      0xffe6 /*Shift_Lock*/, 0xff14 /*Scroll_Lock*/};
// How long the letter stays down; some applications (browser address bars) miss a
// keystroke released at once. The server waits, not us.
constexpr uint32_t kHoldMs = 30;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto r = reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    if (!r) return XCB_ATOM_NONE;
    return r->atom;
}

xcb_keycode_t keycodeOf(xcb_key_symbols_t* symbols, xcb_keysym_t sym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
}

}  // namespace

X11SyntheticKeys::X11SyntheticKeys(std::function<bool()> hotKeyHeld)
    : hotKeyHeld_(std::move(hotKeyHeld)) {}

X11SyntheticKeys::~X11SyntheticKeys() {
    if (connection_) xcb_disconnect(connection_);
}

bool X11SyntheticKeys::connect() {
    if (connection_ && !xcb_connection_has_error(connection_)) return true;
    if (connection_) xcb_disconnect(connection_);
    connection_ = xcb_connect(nullptr, nullptr);
    const xcb_query_extension_reply_t* xtest =
        xcb_connection_has_error(connection_) ? nullptr
                                              : xcb_get_extension_data(connection_, &xcb_test_id);
    if (!xtest || !xtest->present) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return false;
    }
    root_ = rootWindow(connection_);
    // Key releases wake the wait for held modifiers; without XInput2 there is no waiting.
    rawEvents_ = false;
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(connection_, &xcb_input_id);
    if (xi && xi->present) {
        auto version = reply(xcb_input_xi_query_version_reply(
            connection_, xcb_input_xi_query_version(connection_, 2, 2), nullptr));
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } selection = {
            {XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        if (version && version->major_version >= 2) {
            xcb_generic_error_t* error = xcb_request_check(
                connection_,
                xcb_input_xi_select_events_checked(connection_, root_, 1, &selection.head));
            rawEvents_ = !error;
            std::free(error);
        }
    }
    return true;
}

qint64 X11SyntheticKeys::activeWindowPid() {
    xcb_connection_t* c = connection_;
    auto active = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root_, intern(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!active || xcb_get_property_value_length(active.get()) != 4) return -1;
    const xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(active.get()));
    if (window == XCB_WINDOW_NONE) return -1;
    // The server's answer first: a window may claim any process in _NET_WM_PID.
    return windowOwnerProcess(c, window, intern(c, "_NET_WM_PID"));
}

X11SyntheticKeys::Keys X11SyntheticKeys::keysDown() {
    auto keymap =
        reply(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    auto modifiers = reply(xcb_get_modifier_mapping_reply(
        connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (!keymap || !modifiers) return Keys::Unknown;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection_), &xcb_key_symbols_free);
    std::bitset<256> isModifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    for (int i = 0; i < 8 * modifiers->keycodes_per_modifier; ++i) {
        if (codes[i] != 0) isModifier.set(codes[i]);
    }
    bool modifierDown = false;
    for (int code = 8; code < 256; ++code) {
        if (!(keymap->keys[code / 8] & (1 << (code % 8)))) continue;
        if (!isModifier.test(size_t(code))) return Keys::OtherHeld;
        // A lock key held down changes nothing for the keystroke.
        bool lock = false;
        for (xcb_keysym_t sym : kLockKeys)
            lock |= xcb_key_symbols_get_keysym(symbols.get(), xcb_keycode_t(code), 0) == sym;
        modifierDown |= !lock;
    }
    return modifierDown ? Keys::ModifiersHeld : Keys::Up;
}

bool X11SyntheticKeys::waitForKeysUp() {
    const QDeadlineTimer deadline(kReleaseWaitMs);
    for (;;) {
        // Events that came before this look at the keyboard say nothing new.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
        switch (keysDown()) {
            case Keys::Up:
                return true;
            case Keys::OtherHeld:
            case Keys::Unknown:
                return false;
            case Keys::ModifiersHeld:
                break;
        }
        const qint64 remaining = deadline.remainingTime();
        if (!rawEvents_ || remaining == 0 || xcb_connection_has_error(connection_)) return false;
        // A key moved while we looked: its event came in with the answer, not on the socket.
        if (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
            std::free(event);
            continue;
        }
        // Sleeps until a key moves (a raw key event arrives) or the wait is over.
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        if (::poll(&fd, 1, int(remaining)) < 0 && errno != EINTR) return false;
    }
}

bool X11SyntheticKeys::post(Keystroke keystroke, qint64 pid) {
    if (pid <= 0 || !connect()) return false;
    // While our hot key is down its grab takes every key: the target would see nothing.
    if (hotKeyHeld_ && hotKeyHeld_()) return false;
    if (activeWindowPid() != pid) return false;

    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection_), &xcb_key_symbols_free);
    // The modifiers, pressed in this order, and the key.
    QList<xcb_keysym_t> modifierSyms;
    xcb_keysym_t keySym = 0;
    switch (keystroke) {
        case Keystroke::Copy:
            modifierSyms = {kControlL};
            keySym = 'c';
            break;
        case Keystroke::Paste:
            modifierSyms = {kControlL};
            keySym = 'v';
            break;
        case Keystroke::TerminalPaste:
            modifierSyms = {kControlL, kShiftL};
            keySym = 'v';
            break;
        case Keystroke::InsertPaste:
            modifierSyms = {kShiftL};
            keySym = kInsert;
            break;
    }
    QList<xcb_keycode_t> modifiers;
    for (xcb_keysym_t sym : modifierSyms) {
        const xcb_keycode_t code = keycodeOf(symbols.get(), sym);
        if (!code) return false;
        modifiers.append(code);
    }
    const xcb_keycode_t letter = keycodeOf(symbols.get(), keySym);
    if (!letter) return false;

    // The user's keys stay theirs: nothing they hold is released or pressed for them. Held
    // modifiers would change the keystroke, so they are waited for.
    if (!waitForKeysUp()) return false;
    // The wait may have let another window come in front.
    if (activeWindowPid() != pid) return false;

    auto fake = [&](uint8_t type, xcb_keycode_t code, uint32_t delay) {
        return xcb_test_fake_input_checked(connection_, type, code, delay, XCB_WINDOW_NONE, 0, 0,
                                           0);
    };
    QList<xcb_void_cookie_t> sent;
    for (xcb_keycode_t code : modifiers) sent.append(fake(XCB_KEY_PRESS, code, 0));
    sent.append(fake(XCB_KEY_PRESS, letter, 0));
    sent.append(fake(XCB_KEY_RELEASE, letter, kHoldMs));
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        sent.append(fake(XCB_KEY_RELEASE, *it, 0));
    bool ok = true;
    for (const xcb_void_cookie_t& cookie : sent) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            ok = false;
            std::free(error);
        }
    }
    if (!ok) {
        // Leave no key of ours down whatever part was refused.
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, letter, 0, XCB_WINDOW_NONE, 0, 0, 0);
        for (xcb_keycode_t code : modifiers)
            xcb_test_fake_input(connection_, XCB_KEY_RELEASE, code, 0, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }
    return ok && !xcb_connection_has_error(connection_);
}
