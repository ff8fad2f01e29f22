// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wayland_synthetic_keys.h"

#include <linux/input-event-codes.h>

#include "platform/wayland/virtual_keyboard.h"
#include "platform/workspace.h"

namespace {

// How long the letter stays down; some applications (browser address bars) miss a
// keystroke released at once.
constexpr int kHoldMs = 30;

}  // namespace

WaylandSyntheticKeys::WaylandSyntheticKeys(Workspace& workspace) : workspace_(workspace) {}

WaylandSyntheticKeys::~WaylandSyntheticKeys() = default;

bool WaylandSyntheticKeys::post(Keystroke keystroke, qint64 pid) {
    if (pid <= 0) return false;
    const std::optional<RunningApplication> front = workspace_.frontmostApplication();
    if (!front || front->processIdentifier != pid) return false;
    if (!keyboard_ || !keyboard_->isValid()) keyboard_ = std::make_unique<VirtualKeyboard>();
    if (!keyboard_->isValid()) return false;
    switch (keystroke) {
        case Keystroke::Copy:
            return keyboard_->sendChord({KEY_LEFTCTRL}, KEY_C, kHoldMs);
        case Keystroke::Paste:
            return keyboard_->sendChord({KEY_LEFTCTRL}, KEY_V, kHoldMs);
        case Keystroke::TerminalPaste:
            return keyboard_->sendChord({KEY_LEFTCTRL, KEY_LEFTSHIFT}, KEY_V, kHoldMs);
        case Keystroke::InsertPaste:
            return keyboard_->sendChord({KEY_LEFTSHIFT}, KEY_INSERT, kHoldMs);
    }
    return false;
}
