// Keeps a virtual keyboard with the standard keymap on the seat of the Wayland session until
// the compositor ends: headless sway has no keyboard otherwise, so GTK windows never become
// active and the first key sent to a window is lost. Started by wayland.sh with the session.
#include <wayland-client.h>
#include <cstdio>

#include "platform/wayland/virtual_keyboard.h"

int main() {
    VirtualKeyboard keyboard;
    if (!keyboard.isValid()) {
        std::fprintf(stderr, "virtual_keyboard_holder: no virtual keyboard on this display\n");
        return 1;
    }
    while (wl_display_dispatch(keyboard.connection()->display()) != -1) {
    }
    return 0;
}
