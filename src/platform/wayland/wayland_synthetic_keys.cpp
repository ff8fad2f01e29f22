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

// Modifiers are listed in the order of pressing; sendChord() releases them in reverse.
// TerminalPaste gives left Control, left Shift, then V. A value outside the enumeration gives an
// empty chord.
EvdevChord evdevChord(Keystroke keystroke) {
    switch (keystroke) {
        case Keystroke::Copy:
            return {{KEY_LEFTCTRL}, KEY_C};
        case Keystroke::Paste:
            return {{KEY_LEFTCTRL}, KEY_V};
        case Keystroke::TerminalPaste:
            return {{KEY_LEFTCTRL, KEY_LEFTSHIFT}, KEY_V};
        case Keystroke::InsertPaste:
            return {{KEY_LEFTSHIFT}, KEY_INSERT};
    }
    return {};
}

WaylandSyntheticKeys::WaylandSyntheticKeys(Workspace& workspace) : workspace_(workspace) {}

WaylandSyntheticKeys::~WaylandSyntheticKeys() = default;

bool WaylandSyntheticKeys::post(Keystroke keystroke, qint64 pid) {
    if (pid <= 0) return false;
    // The compositor sends keys to whatever has the focus, not to a process, so nothing is sent
    // unless pid is in front now.
    const std::optional<RunningApplication> front = workspace_.frontmostApplication();
    if (!front || front->processIdentifier != pid) return false;
    // Created at the first keystroke and kept for later ones, which saves a new connection and
    // keymap upload; a broken keyboard is replaced here.
    if (!keyboard_ || !keyboard_->isValid()) keyboard_ = std::make_unique<VirtualKeyboard>();
    if (!keyboard_->isValid()) return false;
    const EvdevChord chord = evdevChord(keystroke);
    return keyboard_->sendChord(chord.modifiers, chord.key, kHoldMs);
}
