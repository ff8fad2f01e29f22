// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/command_hot_keys.h"

#include <algorithm>

#include "platform/key_codes.h"

// Keeps the accepted combinations in a list under increasing refs that start at 1, so 0 can mean
// refused and a removed ref is not handed out again.
bool CommandHotKeys::registerHotKey(int keyCode, quint32 modifiers, HotKeyId id,
                                    HotKeyRef* ref) {
    if (!ref) return false;
    *ref = 0;
    if (letterForKeyCode(keyCode) == 0 || (modifiers & ~kHotKeyModifiers) != 0) return false;
    // Key and modifiers must both match to clash; the same letter with other modifiers is
    // accepted, and id is not compared.
    for (const Registration& other : registrations_)
        if (other.keyCode == keyCode && other.modifiers == modifiers) return false;
    *ref = next_++;
    registrations_.append({*ref, keyCode, modifiers, id});
    return true;
}

bool CommandHotKeys::unregisterHotKey(HotKeyRef ref) {
    const auto it = std::find_if(registrations_.begin(), registrations_.end(),
                                 [ref](const Registration& r) { return r.ref == ref; });
    if (ref == 0 || it == registrations_.end()) return false;
    registrations_.erase(it);
    return true;
}
