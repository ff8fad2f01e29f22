// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a compositing manager runs: by the window managers' convention (EWMH), it owns the
// selection _NET_WM_CM_Sn of the screen it composites.
#include <QByteArray>

#include "platform/x11/x11_workspace.h"

bool X11Workspace::hasCompositingManager() {
    if (!x_.isValid()) return true;
    int screen = 0;
    const xcb_setup_t* setup = xcb_get_setup(x_.get());
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it)) {
        if (it.data->root == x_.root()) break;
        ++screen;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_atom_t selection = x_.atom(name.constData());
    if (selection == XCB_NONE) return true;
    auto owner = reply(xcb_get_selection_owner_reply(
        x_.get(), xcb_get_selection_owner(x_.get(), selection), nullptr));
    // Without an answer the translucent look is kept: it is right on most desktops.
    return !owner || owner->owner != XCB_NONE;
}
