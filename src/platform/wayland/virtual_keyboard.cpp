// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/virtual_keyboard.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstring>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

// Puts a keyboard on the seat through the virtual-keyboard protocol and plays key chords on it.
// The constructor binds the seat and the manager while WaylandConnection makes its first round
// trip, compiles the keymap, takes the modifier masks from it and uploads its text through a
// memory file. An early return there leaves keyboard_ null, which isValid() reports and
// sendChord() checks before it sends anything. Each press or release of a modifier is followed by
// a modifiers request, since the protocol carries the modifier state apart from the keys.
struct Keymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    Keymap() {
        // The flag keeps the XKB_DEFAULT_ environment variables from supplying names, so that the
        // user's settings do not change the keymap.
        context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        if (!context) return;
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    ~Keymap() {
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
    }
    // One bit at the modifier's index: Control has index 2, so its mask is 1u << 2 = 4. A name the
    // keymap lacks gives 0, which adds nothing when modifiers() combines the masks. Needs a
    // compiled keymap.
    quint32 mask(const char* name) const {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
        return index == XKB_MOD_INVALID ? 0 : 1u << index;
    }
};

quint32 milliseconds() {
    // Started by the first call, so time stamps count from about 0; as 32-bit milliseconds they
    // wrap after some 49 days.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

}  // namespace

QByteArray standardKeymap() {
    Keymap keymap;
    if (!keymap.keymap) return {};
    char* text = xkb_keymap_get_as_string(keymap.keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text) return {};
    QByteArray bytes(text, qsizetype(std::strlen(text)) + 1);
    std::free(text);
    return bytes;
}

VirtualKeyboard::VirtualKeyboard(int syncMs) {
    // The handler runs while make_unique is still constructing, before connection_ is set, so it
    // must not use connection_.
    connection_ = std::make_unique<WaylandConnection>(
        [this](wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            // The null checks keep the first seat and manager announced; a second one would
            // otherwise replace a bound proxy and leak it.
            if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_) {
                seat_ =
                    static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) ==
                           0 &&
                       !manager_) {
                manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(wl_registry_bind(
                    registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
            }
        },
        syncMs);
    if (!connection_->isValid() || !seat_ || !manager_) return;
    Keymap keymap;
    // Compiled a second time from the same names, so the mask bits read from keymap fit the
    // uploaded text.
    const QByteArray text = standardKeymap();
    if (!keymap.keymap || text.isEmpty()) return;
    masks_.control = keymap.mask(XKB_MOD_NAME_CTRL);
    masks_.shift = keymap.mask(XKB_MOD_NAME_SHIFT);
    masks_.alt = keymap.mask(XKB_MOD_NAME_ALT);
    masks_.super = keymap.mask(XKB_MOD_NAME_LOGO);
    // The compositor maps the keymap from a file of exactly its size.
    const int fd = ::memfd_create("tarnel-keymap", MFD_CLOEXEC);
    if (fd < 0) return;
    // A partial write counts as a failure, because the size announced below is that of the full
    // text.
    if (::write(fd, text.constData(), size_t(text.size())) != text.size()) {
        ::close(fd);
        return;
    }
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    // Must precede any key request: the protocol treats a key without a keymap as an error.
    // libwayland duplicates the descriptor while queueing, so ours can be closed before the flush.
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   uint32_t(text.size()));
    ::close(fd);
    // A compositor that refuses the keyboard ends the connection here.
    connection_->roundTrip();
}

VirtualKeyboard::~VirtualKeyboard() {
    // These proxies belong to the connection's display, so they go first; connection_ is released
    // only after this body.
    if (keyboard_) zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (manager_) zwp_virtual_keyboard_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    if (connection_) connection_->flush();
}

bool VirtualKeyboard::isValid() const {
    return keyboard_ && connection_->isValid();
}

void VirtualKeyboard::key(quint32 code, bool down) {
    zwp_virtual_keyboard_v1_key(
        keyboard_, milliseconds(), code,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

// Sends the whole state, computed anew from the keys still held, so an empty list clears it. Left
// Control and left Shift give 4 | 1 = 5. The zeros are the latched and locked modifiers and the
// layout group.
void VirtualKeyboard::modifiers(const QList<quint32>& held) {
    quint32 depressed = 0;
    for (quint32 code : held) {
        switch (code) {
            case KEY_LEFTCTRL:
            case KEY_RIGHTCTRL:
                depressed |= masks_.control;
                break;
            case KEY_LEFTSHIFT:
            case KEY_RIGHTSHIFT:
                depressed |= masks_.shift;
                break;
            case KEY_LEFTALT:
            case KEY_RIGHTALT:
                depressed |= masks_.alt;
                break;
            case KEY_LEFTMETA:
            case KEY_RIGHTMETA:
                depressed |= masks_.super;
                break;
            default:
                break;
        }
    }
    zwp_virtual_keyboard_v1_modifiers(keyboard_, depressed, 0, 0, 0);
}

// Control and Shift with V go out as Control down (state 4), Shift down (5), V down, the pause, V
// up, Shift up (4), Control up (0). The pause blocks the calling thread.
bool VirtualKeyboard::sendChord(const QList<quint32>& mods, quint32 code, int holdMs) {
    if (!isValid()) return false;
    QList<quint32> held;
    for (quint32 modifier : mods) {
        key(modifier, true);
        held.append(modifier);
        modifiers(held);
    }
    key(code, true);
    // Some applications miss a key let go at once; the press must have left first.
    if (!connection_->flush()) return false;
    if (holdMs > 0) QThread::msleep(ulong(holdMs));
    key(code, false);
    while (!held.isEmpty()) {
        // takeLast() shortens held first, so the state sent next no longer counts the released
        // key.
        key(held.takeLast(), false);
        modifiers(held);
    }
    // Also false when the answer is merely late, in which case the keys may still have arrived.
    return connection_->roundTrip();
}
