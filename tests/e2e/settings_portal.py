# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktop settings portal as GNOME's session runs it, for the settings of one namespace:
``python3 settings_portal.py FD DELAY NAMESPACE KEY=JSON...`` owns org.freedesktop.portal.Desktop
on the session bus and answers org.freedesktop.portal.Settings' Read and ReadOne with the values
given (JSON: a string, a number), each DELAY milliseconds after the call; it writes one line to
descriptor FD once it owns the name.

As xdg-desktop-portal, Read gives each value inside a variant of its own."""

import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"


def typed(value, level):
    """``value`` for a reply of signature "v", in ``level`` variants."""
    if isinstance(value, str):
        return dbus.String(value, variant_level=level)
    if isinstance(value, float):
        return dbus.Double(value, variant_level=level)
    return dbus.Int32(value, variant_level=level)


class Settings(dbus.service.Object):
    def __init__(self, bus, delay, namespace, values):
        super().__init__(bus, PATH)
        self.delay = delay
        self.namespace = namespace
        self.values = values

    def _answer(self, namespace, key, level, reply, error):
        def send():
            if namespace != self.namespace or key not in self.values:
                error(dbus.exceptions.DBusException(
                    "Requested setting not found", name="org.freedesktop.portal.Error.NotFound"))
            else:
                reply(typed(self.values[key], level))
            return False
        GLib.timeout_add(self.delay, send)

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v",
                         async_callbacks=("reply", "error"))
    def Read(self, namespace, key, reply, error):
        self._answer(namespace, key, 2, reply, error)

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v",
                         async_callbacks=("reply", "error"))
    def ReadOne(self, namespace, key, reply, error):
        self._answer(namespace, key, 1, reply, error)


def main():
    ready = int(sys.argv[1])
    delay = int(sys.argv[2])
    namespace = sys.argv[3]
    values = dict((pair.split("=", 1)[0], json.loads(pair.split("=", 1)[1]))
                  for pair in sys.argv[4:])
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Settings(bus, delay, namespace, values)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    os.write(ready, b"ready\n")
    os.close(ready)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
