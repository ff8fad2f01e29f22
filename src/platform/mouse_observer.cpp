// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mouse_observer.h"

#include "platform/key_codes.h"

// Classifies a mouse-down by its button, then its Control flag.
bool MouseEvent::isContextClick() const {
    return button == MouseButton::Right || (flags & kFlagControl);
}
