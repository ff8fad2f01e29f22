#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A keyboard on the seat of a headless mutter, through its remote-desktop service on the
session bus (a headless mutter's seat has none, and without one no client gets the keyboard
focus, so none reads the clipboard).
    mutter_keyboard.py              keeps a keyboard on the seat until ended; prints "ready"
    mutter_keyboard.py KEY...       presses and releases each key in turn: a name below, a
                                    lower-case letter, or a chord of them ("ctrl+c")"""
import sys
import time

import dbus

NAMES = {"Return": 0xff0d, "Escape": 0xff1b, "Down": 0xff54, "End": 0xff57,
         "Shift_L": 0xffe1, "shift": 0xffe1, "ctrl": 0xffe3}


def keysym(name):
    if name in NAMES:
        return NAMES[name]
    if len(name) == 1 and "a" <= name <= "z":
        return ord(name)
    raise SystemExit("unknown key: " + name)


def main():
    bus = dbus.SessionBus()
    service = "org.gnome.Mutter.RemoteDesktop"
    desktop = dbus.Interface(bus.get_object(service, "/org/gnome/Mutter/RemoteDesktop"), service)
    session = dbus.Interface(bus.get_object(service, desktop.CreateSession()),
                             service + ".Session")
    session.Start()
    keys = sys.argv[1:] or ["Shift_L"]
    for chord in keys:
        syms = [dbus.UInt32(keysym(k)) for k in chord.split("+")]
        for sym in syms:
            session.NotifyKeyboardKeysym(sym, True)
        for sym in reversed(syms):
            session.NotifyKeyboardKeysym(sym, False)
    if sys.argv[1:]:
        # The device goes with the session: let the compositor take the keys in first.
        time.sleep(0.2)
        session.Stop()
        return 0
    print("ready", flush=True)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    sys.exit(main())
