#!/usr/bin/python3
"""Prints what assistive tools see of one process's windows, through AT-SPI:
one line per list item ("item: NAME") and per push button ("button: NAME").
    atspi_tree.py PID
Exits 1 when the process is not on the accessibility bus."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ROLES = {Atspi.Role.LIST_ITEM: "item", Atspi.Role.PUSH_BUTTON: "button"}


def walk(node, depth, out):
    if node is None or depth > 40:
        return
    role = node.get_role()
    if role in ROLES:
        out.append("%s: %s" % (ROLES[role], node.get_name()))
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
