// SPDX-License-Identifier: GPL-3.0-or-later
// A second X client for the keyboard end-to-end tests. It takes a grab, prints "ready" (or
// "refused") and keeps it until its standard input closes or it is killed. Once it has exited
// after its input closed, the server has released the grab.
//   x11_grab_client key MASK LETTER   passive grab of LETTER with exactly the X modifier MASK
//   x11_grab_client keyboard          active grab of the whole keyboard
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    bool ok = false;
    xcb_keycode_t code = 0;
    uint16_t mask = 0;
    if (argc == 4 && std::strcmp(argv[1], "key") == 0) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, xcb_keysym_t(argv[3][0]));
        code = codes ? codes[0] : 0;
        mask = uint16_t(std::atoi(argv[2]));
        std::free(codes);
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, mask, code, XCB_GRAB_MODE_ASYNC,
                                    XCB_GRAB_MODE_ASYNC));
        ok = code != 0 && !error;
        std::free(error);
    } else if (argc == 2 && std::strcmp(argv[1], "keyboard") == 0) {
        xcb_grab_keyboard_reply_t* reply =
            xcb_grab_keyboard_reply(c,
                                    xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    } else {
        return 2;
    }
    std::puts(ok ? "ready" : "refused");
    std::fflush(stdout);
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    // The server notices a closed connection whenever it gets to it, maybe after requests
    // that other clients send once we have exited. Release the grab and wait for the server's
    // answer, so the grab is gone by the time anyone sees this process end.
    if (ok && code != 0)
        xcb_ungrab_key(c, code, root, mask);
    else if (ok)
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return ok ? 0 : 1;
}
