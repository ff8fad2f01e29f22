#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A notification service for the test's session bus that shows nothing: it owns
org.freedesktop.Notifications, answers Notify with a fresh id (or the id it was asked to
replace) and writes one JSON line per call to the file it is given, with what the call said.
    notification_daemon.py LOG
Prints "ready" once it owns the name; runs until killed."""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Daemon(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, PATH)
        self.log = log
        self.last = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        if replaces == 0:
            self.last += 1
        number = replaces or self.last
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps({"app": str(app), "replaces": int(replaces), "id": number,
                                  "summary": str(summary), "body": str(body),
                                  "hints": sorted(str(key) for key in hints),
                                  "timeout": int(timeout)}, ensure_ascii=False) + "\n")
        return dbus.UInt32(number)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, number):
        pass

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("tarnel-test", "tarnel", "1", "1.2")


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
daemon = Daemon(bus, sys.argv[1])
if bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit("the name is taken")
print("ready", flush=True)
GLib.MainLoop().run()
