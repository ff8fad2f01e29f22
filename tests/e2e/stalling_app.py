#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An application whose accessibility stalls whoever reads it. It shows one X window (so it
can be the application in front) and joins the accessibility bus's registry as an
application whose root and every other element have 500 children.
    stalling_app.py hang|slow TITLE
hang: GetChildAtIndex is never answered; every other question is answered at once.
slow: every question is answered 40 ms late, just under a 45 ms timeout.
Prints "ready" once its window is mapped and the registry lists it; runs until killed."""
import ctypes
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ACCESSIBLE = "org.a11y.atspi.Accessible"
APPLICATION = "org.a11y.atspi.Application"
PROPERTIES = "org.freedesktop.DBus.Properties"
ROOT = "/org/a11y/atspi/accessible/root"
ROLE_APPLICATION, ROLE_FRAME = 75, 23
# ACTIVE, SHOWING, VISIBLE, ENABLED, SENSITIVE as bits of the first word.
STATES = [(1 << 1) | (1 << 25) | (1 << 30) | (1 << 8) | (1 << 24), 0]
CHILDREN = 500
SLOW_MS = 40

mode, title = sys.argv[1], sys.argv[2]


def show_window():
    """One plain X window with a name and a class, mapped; the X connection stays open."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                  ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_char_p, ctypes.c_int]
    x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XFlush.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 100, 100, 400, 300,
                                   0, 0, 0xFFFFFF)
    x.XStoreName(display, window, title.encode())
    wm_class = b"stallapp\0StallApp\0"
    x.XChangeProperty(display, window, x.XInternAtom(display, b"WM_CLASS", 0),
                      x.XInternAtom(display, b"STRING", 0), 8, 0, wm_class, len(wm_class))
    x.XMapWindow(display, window)
    x.XFlush(display)
    return x, display


def later(reply, *values):
    """Answers now, or 40 ms late in the slow mode."""
    if mode == "slow":
        GLib.timeout_add(SLOW_MS, lambda: (reply(*values), False)[1])
    else:
        reply(*values)


class Element(dbus.service.FallbackObject):
    """Every object path under the root: the root is the application, the rest windows."""

    def __init__(self, bus):
        super().__init__(bus, "/org/a11y/atspi/accessible")
        self.bus = bus

    def ref(self, path):
        return (self.bus.get_unique_name(), dbus.ObjectPath(path))

    def props(self, path):
        root = path.endswith("/root")
        return {
            "Name": dbus.String("Stall" if root else "Window"),
            "Description": dbus.String(""),
            "Parent": dbus.Struct(("", dbus.ObjectPath("/org/a11y/atspi/null")) if root
                                  else self.ref(ROOT), signature="so"),
            "ChildCount": dbus.Int32(CHILDREN),
            "Locale": dbus.String("C"),
            "AccessibleId": dbus.String(""),
            "ToolkitName": dbus.String("stall"),
            "Version": dbus.String("1"),
            "AtspiVersion": dbus.String("2.1"),
            "Id": dbus.Int32(0),
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def Get(self, interface, name, path, ok, err):
        values = self.props(path)
        if name not in values:
            err(dbus.exceptions.DBusException("no property " + name))
            return
        later(ok, values[name])

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetAll(self, interface, path, ok, err):
        later(ok, self.props(path))

    @dbus.service.method(ACCESSIBLE, in_signature="i", out_signature="(so)",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetChildAtIndex(self, index, path, ok, err):
        if mode == "hang":
            return  # never answered
        later(ok, self.ref("/org/a11y/atspi/accessible/%d" % (abs(hash(path)) % 100000 + index)))

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature="a(so)",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetChildren(self, path, ok, err):
        if mode == "hang":
            return
        later(ok, [self.ref("/org/a11y/atspi/accessible/%d" % i) for i in range(CHILDREN)])

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature="u",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetRole(self, path, ok, err):
        later(ok, dbus.UInt32(ROLE_APPLICATION if path.endswith("/root") else ROLE_FRAME))

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature="s",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetRoleName(self, path, ok, err):
        later(ok, "application" if path.endswith("/root") else "frame")

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature="au",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetState(self, path, ok, err):
        later(ok, dbus.Array(STATES, signature="u"))

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature="i",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetIndexInParent(self, path, ok, err):
        later(ok, 0)

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature="a{ss}",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetAttributes(self, path, ok, err):
        later(ok, dbus.Dictionary({}, signature="ss"))

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature="(so)",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetApplication(self, path, ok, err):
        later(ok, self.ref(ROOT))

    @dbus.service.method(ACCESSIBLE, in_signature="", out_signature="as",
                         rel_path_keyword="path", async_callbacks=("ok", "err"))
    def GetInterfaces(self, path, ok, err):
        later(ok, dbus.Array([ACCESSIBLE] + ([APPLICATION] if path.endswith("/root") else []),
                             signature="s"))


def main():
    DBusGMainLoop(set_as_default=True)
    keep = show_window()
    address = os.environ.get("AT_SPI_BUS_ADDRESS") or str(
        dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus")
        .GetAddress(dbus_interface="org.a11y.Bus"))
    bus = dbus.bus.BusConnection(address)
    element = Element(bus)
    registry = bus.get_object("org.a11y.atspi.Registry", ROOT, introspect=False)
    registry.Embed(element.ref(ROOT), dbus_interface="org.a11y.atspi.Socket",
                   signature="(so)")
    print("ready", flush=True)
    loop = GLib.MainLoop()
    loop.run()
    del keep


if __name__ == "__main__":
    main()
