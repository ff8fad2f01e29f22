// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_hot_keys.h"

#include "platform/key_codes.h"

// Keeps live registrations in a map keyed by ref, where press() looks up a combination to call the
// handler with its id. A refused registration leaves the caller's ref at 0, and refs count up
// without reuse, so a stale ref cannot remove a later registration.
bool FakeHotKeys::registerHotKey(int keyCode, quint32 modifiers, HotKeyId id, HotKeyRef* ref) {
    ++registerCalls_;
    if (ref) *ref = 0;
    if (!ref || letterForKeyCode(keyCode) == 0 || (modifiers & ~kHotKeyModifiers)) return false;
    if (taken_.count({keyCode, modifiers}) || isRegistered(keyCode, modifiers)) return false;
    *ref = nextRef_++;
    live_[*ref] = Registration{keyCode, modifiers, id};
    return true;
}

bool FakeHotKeys::unregisterHotKey(HotKeyRef ref) {
    return live_.erase(ref) > 0;
}

bool FakeHotKeys::press(int keyCode, quint32 modifiers) {
    for (const auto& [ref, r] : live_) {
        if (r.keyCode == keyCode && r.modifiers == modifiers) {
            // Without a handler the press still answers true: the result tells whether the
            // combination is registered.
            if (handler_) handler_(r.id);
            return true;
        }
    }
    return false;
}

std::vector<FakeHotKeys::Registration> FakeHotKeys::registrations() const {
    std::vector<Registration> out;
    for (const auto& [ref, r] : live_) out.push_back(r);
    return out;
}

bool FakeHotKeys::isRegistered(int keyCode, quint32 modifiers) const {
    for (const auto& [ref, r] : live_) {
        if (r.keyCode == keyCode && r.modifiers == modifiers) return true;
    }
    return false;
}
