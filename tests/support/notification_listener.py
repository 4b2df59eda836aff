#!/usr/bin/env python3
"""A notification service on the session bus for tests: owns org.freedesktop.Notifications,
answers as a daemon does and writes each notification it is asked to show as one JSON line.

    notification_listener.py LOG READY_FILE
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"


class Listener(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.last_id = 0

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        self.log.write(json.dumps({"app": str(app), "summary": str(summary), "body": str(body)},
                                  ensure_ascii=False) + "\n")
        self.log.flush()
        return self.last_id

    @dbus.service.method(IFACE, out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(IFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("alefba-test-listener", "alefba", "1", "1.2")

    @dbus.service.method(IFACE, in_signature="u")
    def CloseNotification(self, notification_id):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    log = open(sys.argv[1], "a", encoding="utf-8")
    name = dbus.service.BusName(IFACE, bus, do_not_queue=True)
    listener = Listener(bus, log)
    with open(sys.argv[2], "w") as ready:
        ready.write("ready\n")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
