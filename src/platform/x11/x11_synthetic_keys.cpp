#include "platform/x11/x11_synthetic_keys.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <xcb/res.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "platform/x11/x11_keymap.h"
#include "platform/x11/xcb_connection.h"

namespace {

constexpr xcb_keysym_t kControlL = 0xffe3;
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

    auto pid = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, intern(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (pid && xcb_get_property_value_length(pid.get()) == 4)
        return *static_cast<uint32_t*>(xcb_get_property_value(pid.get()));

    // Windows without _NET_WM_PID: ask the server which local process owns the client.
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
    if (!res || !res->present) return -1;
    return windowProcess(c, window);
}

bool X11SyntheticKeys::post(Keystroke keystroke, qint64 pid) {
    if (pid <= 0 || !connect()) return false;
    if (activeWindowPid() != pid) return false;

    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection_), &xcb_key_symbols_free);
    const xcb_keycode_t control = keycodeOf(symbols.get(), kControlL);
    const xcb_keycode_t letter = keycodeOf(symbols.get(), keystroke == Keystroke::Copy ? 'c' : 'v');
    if (!control || !letter) return false;

    // Modifier keys down right now (Lock keys excluded).
    std::vector<xcb_keycode_t> held;
    auto keymap =
        reply(xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr));
    auto modifiers = reply(xcb_get_modifier_mapping_reply(
        connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (keymap && modifiers) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int count = 8 * modifiers->keycodes_per_modifier;
        for (int i = 0; i < count; ++i) {
            const xcb_keycode_t code = codes[i];
            if (code == 0 || !(keymap->keys[code / 8] & (1 << (code % 8)))) continue;
            bool lock = false;
            for (xcb_keysym_t sym : kLockKeys)
                lock |= xcb_key_symbols_get_keysym(symbols.get(), code, 0) == sym;
            bool seen = false;
            for (xcb_keycode_t h : held) seen |= h == code;
            if (!lock && !seen) held.push_back(code);
        }
    }

    auto fake = [&](uint8_t type, xcb_keycode_t code, uint32_t delay) {
        xcb_test_fake_input(connection_, type, code, delay, XCB_WINDOW_NONE, 0, 0, 0);
    };
    for (xcb_keycode_t code : held) fake(XCB_KEY_RELEASE, code, 0);
    fake(XCB_KEY_PRESS, control, 0);
    fake(XCB_KEY_PRESS, letter, 0);
    fake(XCB_KEY_RELEASE, letter, kHoldMs);
    fake(XCB_KEY_RELEASE, control, 0);
    for (xcb_keycode_t code : held) fake(XCB_KEY_PRESS, code, 0);
    xcb_flush(connection_);
    return !xcb_connection_has_error(connection_);
}
