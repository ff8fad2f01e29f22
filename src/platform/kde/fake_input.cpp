// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kde/fake_input.h"

#include <wayland-client.h>
#include <QThread>
#include <cstring>

#include "fake-input-client-protocol.h"

namespace {

// The first version with keyboard keys, and with absolute pointer motion before it.
constexpr uint32_t kKeysVersion = 4;

}  // namespace

// The registry callback sets input_, which must have happened by the time the connection's
// constructor returns, because the check below reads it. The connection is made in the body and
// not in the initializer list: input_ is declared later, so its null initializer would run
// afterwards and wipe the bound object.
FakeInput::FakeInput(int syncMs) {
    connection_ = std::make_unique<WaylandConnection>(
        [this](wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            // Binds at version 4 even when more is offered: an offer of 5 is bound as 4, an offer
            // of 3 is passed over and input_ stays null.
            if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && !input_ &&
                version >= kKeysVersion)
                input_ = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
                    registry, name, &org_kde_kwin_fake_input_interface, kKeysVersion));
        },
        syncMs);
    if (!connection_->isValid() || !input_) return;
    org_kde_kwin_fake_input_authenticate(input_, "Tarnel", "Dán mục đã chọn vào ứng dụng");
    // A compositor that refuses the interface ends the connection here.
    connection_->roundTrip();
}

FakeInput::~FakeInput() {
    // The destroy request is only queued, so the flush after it sends it while the connection
    // still exists.
    if (input_) org_kde_kwin_fake_input_destroy(input_);
    if (connection_) connection_->flush();
}

bool FakeInput::isValid() const {
    return input_ && connection_->isValid();
}

bool FakeInput::sendChord(const QList<quint32>& modifiers, quint32 key, int holdMs) {
    if (!isValid()) return false;
    for (quint32 modifier : modifiers)
        org_kde_kwin_fake_input_keyboard_key(input_, modifier, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(input_, key, WL_KEYBOARD_KEY_STATE_PRESSED);
    // Some applications miss a key let go at once; the press must have left first.
    if (!connection_->flush()) return false;
    // This blocks the calling thread; zero or a negative time skips the wait.
    if (holdMs > 0) QThread::msleep(ulong(holdMs));
    org_kde_kwin_fake_input_keyboard_key(input_, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    // Modifiers go last, so the key is released while they are still down: {29, 42} is let go as
    // 42, then 29.
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        org_kde_kwin_fake_input_keyboard_key(input_, *it, WL_KEYBOARD_KEY_STATE_RELEASED);
    return connection_->roundTrip();
}

bool FakeInput::movePointer(double x, double y) {
    if (!isValid()) return false;
    // Wayland's fixed-point numbers count in 1/256 steps: 10.5 is sent as 2688.
    org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_double(x),
                                                    wl_fixed_from_double(y));
    return connection_->roundTrip();
}
