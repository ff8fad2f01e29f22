// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kde/kwin_synthetic_keys.h"

#include "platform/kde/fake_input.h"
#include "platform/wayland/wayland_synthetic_keys.h"
#include "platform/workspace.h"

namespace {

// How long the letter stays down; some applications miss a keystroke released at once.
constexpr int kHoldMs = 30;

}  // namespace

KWinSyntheticKeys::KWinSyntheticKeys(Workspace& workspace) : workspace_(workspace) {}

// Defined here, where FakeInput is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
KWinSyntheticKeys::~KWinSyntheticKeys() = default;

bool KWinSyntheticKeys::post(Keystroke keystroke, qint64 pid) {
    if (pid <= 0) return false;
    // Fake input names no target process: the keys go to the focused window. That is why the front
    // application must match pid before anything is sent.
    const std::optional<RunningApplication> front = workspace_.frontmostApplication();
    if (!front || front->processIdentifier != pid) return false;
    // An invalid object, broken or refused, is replaced, so each call gets a new attempt.
    if (!input_ || !input_->isValid()) input_ = std::make_unique<FakeInput>();
    if (!input_->isValid()) return false;
    const EvdevChord chord = evdevChord(keystroke);
    return input_->sendChord(chord.modifiers, chord.key, kHoldMs);
}
