#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints what assistive tools see of one process's windows, through AT-SPI:
one line per list item ("item: NAME"), per push button ("button: NAME") and per
one-line text field ("field: TEXT", blanks at both ends trimmed).
    atspi_tree.py PID
Exits 1 when the process is not on the accessibility bus."""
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
        out = []
        walk(app, 0, out)
        print("\n".join(out))
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
