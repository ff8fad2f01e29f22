#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints what assistive tools see of one process's windows, through AT-SPI:
one line per list item ("item: NAME"), per push button ("button: NAME") and per
one-line text field ("field: TEXT", blanks at both ends trimmed).
    atspi_tree.py PID
    atspi_tree.py PID press NAME    presses the first push button whose name starts with NAME
    atspi_tree.py PID active        succeeds when one of its windows is the active one
Exits 1 when the process is not on the accessibility bus, has no such button or no active
window."""
import os
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# The accessibility bus of this session, asked of the session bus as the toolkit does: the
# address an earlier session left on the X root window may be stale.
if not os.environ.get("AT_SPI_BUS_ADDRESS"):
    _bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    os.environ["AT_SPI_BUS_ADDRESS"] = _bus.call_sync(
        "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
        GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]

from gi.repository import Atspi  # noqa: E402

ROLES = {Atspi.Role.LIST_ITEM: "item", Atspi.Role.PUSH_BUTTON: "button"}


def walk(node, depth, out):
    if node is None or depth > 40:
        return
    role = node.get_role()
    if role in ROLES:
        out.append("%s: %s" % (ROLES[role], node.get_name()))
    elif role in (Atspi.Role.ENTRY, Atspi.Role.TEXT):
        try:
            out.append("field: %s" % Atspi.Text.get_text(node, 0, -1).strip())
        except Exception:
            pass
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1, out)


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        try:
            if app.get_process_id() != pid:
                continue
        except Exception:
            continue
        # Nothing is kept between runs: the caller polls until the tree is complete.
        app.clear_cache()
        if len(sys.argv) > 2 and sys.argv[2] == "active":
            windows = [app.get_child_at_index(w) for w in range(app.get_child_count())]
            return 0 if any(w is not None and
                            w.get_state_set().contains(Atspi.StateType.ACTIVE)
                            for w in windows) else 1
        if len(sys.argv) > 3 and sys.argv[2] == "press":
            button = find_button(app, sys.argv[3], 0)
            return 0 if button is not None and Atspi.Action.do_action(button, 0) else 1
        out = []
        walk(app, 0, out)
        print("\n".join(out))
        return 0
    return 1


def find_button(node, name, depth):
    if node is None or depth > 40:
        return None
    if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name().startswith(name):
        return node
    for i in range(node.get_child_count()):
        found = find_button(node.get_child_at_index(i), name, depth + 1)
        if found is not None:
            return found
    return None


if __name__ == "__main__":
    sys.exit(main())
