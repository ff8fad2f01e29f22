#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the accessibility bus launcher, as far as its status goes: it owns
org.a11y.Bus on the session bus and serves org.a11y.Status.IsEnabled at /org/a11y/bus through
the standard properties interface, telling every change with PropertiesChanged, as the real
launcher does. It counts the Get calls it answers.
Lines on standard input: "on" or "off" switches IsEnabled (the desktop's switch), "count"
writes the number of Get calls so far. It writes "ready" once it owns its name.
  fake_a11y_status.py on|off"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

STATUS = "org.a11y.Status"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Launcher(dbus.service.Object):
    def __init__(self, bus, enabled):
        super().__init__(bus, "/org/a11y/bus")
        self.enabled = enabled
        self.gets = 0

    def switch(self, on):
        if on == self.enabled:
            return
        self.enabled = on
        self.PropertiesChanged(STATUS, {"IsEnabled": dbus.Boolean(on)}, [])

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        self.gets += 1
        if interface != STATUS or name not in ("IsEnabled", "ScreenReaderEnabled"):
            raise dbus.exceptions.DBusException("no such property",
                                                name="org.freedesktop.DBus.Error.InvalidArgs")
        return dbus.Boolean(self.enabled if name == "IsEnabled" else False)

    @dbus.service.method(PROPERTIES, in_signature="ssv")
    def Set(self, interface, name, value):
        if interface != STATUS or name != "IsEnabled":
            raise dbus.exceptions.DBusException("no such property",
                                                name="org.freedesktop.DBus.Error.InvalidArgs")
        self.switch(bool(value))

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"IsEnabled": dbus.Boolean(self.enabled), "ScreenReaderEnabled": dbus.Boolean(False)}

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    launcher = Launcher(bus, sys.argv[1] == "on")
    name = dbus.service.BusName("org.a11y.Bus", bus)
    loop = GLib.MainLoop()

    def command(source, _condition):
        line = source.readline()
        if not line:
            loop.quit()
            return False
        word = line.strip()
        if word in ("on", "off"):
            launcher.switch(word == "on")
        elif word == "count":
            print(launcher.gets, flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
