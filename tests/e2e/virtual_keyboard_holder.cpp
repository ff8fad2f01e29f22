// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a virtual keyboard with the standard keymap on the seat of the Wayland session until
// the compositor ends: headless sway has no keyboard otherwise, so GTK windows never become
// active and the first key sent to a window is lost. Started by wayland.sh with the session.
#include <wayland-client.h>
#include <cstdio>

#include "platform/wayland/virtual_keyboard.h"

int main() {
    // The machine may be busy while the session starts: the compositor gets time to answer.
    VirtualKeyboard keyboard(5000);
    if (!keyboard.isValid()) {
        std::fprintf(stderr, "virtual_keyboard_holder: no virtual keyboard on this display\n");
        return 1;
    }
    wl_display* display = keyboard.connection()->display();
    while (wl_display_dispatch(display) != -1) {
    }
    std::fprintf(stderr, "virtual_keyboard_holder: the compositor ended the connection (%d)\n",
                 wl_display_get_error(display));
    return 0;
}
