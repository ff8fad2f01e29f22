#include "mouse_observer.h"

#include "key_codes.h"

bool MouseEvent::isContextClick() const {
    return button == MouseButton::Right || (flags & kFlagControl);
}
