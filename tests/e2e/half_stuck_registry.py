# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""An accessibility registry whose main loop is stuck while GDBus's own thread still answers
org.freedesktop.DBus.Peer.Ping for it, and the bus launcher that names its bus: run apart from
the test, on buses of their own.

``half_stuck_registry.py launcher SESSION_ADDRESS ACCESSIBILITY_ADDRESS on|off`` answers
org.a11y.Bus.GetAddress and the org.a11y.Status properties on the session bus.
``half_stuck_registry.py registry ACCESSIBILITY_ADDRESS`` owns org.a11y.atspi.Registry, writes
"ready" once it does, and runs its main loop only once a byte comes on standard input; then it
answers GetRegisteredEvents and Embed, and writes "embedded SENDER" for each Embed."""

import sys

from gi.repository import Gio, GLib

LAUNCHER_XML = """<node>
  <interface name="org.a11y.Bus"><method name="GetAddress"><arg type="s" direction="out"/>
  </method></interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="readwrite"/>
    <property name="ScreenReaderEnabled" type="b" access="readwrite"/>
  </interface>
</node>"""

REGISTRY_XML = """<node>
  <interface name="org.a11y.atspi.Registry">
    <method name="GetRegisteredEvents"><arg type="a(ss)" direction="out"/></method>
  </interface>
  <interface name="org.a11y.atspi.Socket">
    <method name="Embed"><arg type="(so)" direction="in"/><arg type="(so)" direction="out"/>
    </method>
  </interface>
</node>"""


def connect(address):
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
             Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def own(bus, name):
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "RequestName", GLib.Variant("(su)", (name, 4)), None,
                  Gio.DBusCallFlags.NONE, -1, None)


def launcher(session, accessibility, enabled):
    bus = connect(session)
    node = Gio.DBusNodeInfo.new_for_xml(LAUNCHER_XML)

    def call(connection, sender, path, interface, method, args, invocation):
        invocation.return_value(GLib.Variant("(s)", (accessibility, )))

    def get(connection, sender, path, interface, name):
        return GLib.Variant("b", enabled)

    bus.register_object("/org/a11y/bus", node.interfaces[0], call, None, None)
    bus.register_object("/org/a11y/bus", node.interfaces[1], None, get, None)
    own(bus, "org.a11y.Bus")
    print("ready", flush=True)
    GLib.MainLoop().run()


def registry(accessibility):
    bus = connect(accessibility)
    node = Gio.DBusNodeInfo.new_for_xml(REGISTRY_XML)

    def events(connection, sender, path, interface, method, args, invocation):
        invocation.return_value(GLib.Variant("(a(ss))", ([], )))

    def embed(connection, sender, path, interface, method, args, invocation):
        print("embedded", sender, flush=True)
        invocation.return_value(GLib.Variant("((so))", ((bus.get_unique_name(),
                                                          "/org/a11y/atspi/accessible/root"), )))

    bus.register_object("/org/a11y/atspi/registry", node.interfaces[0], events, None, None)
    bus.register_object("/org/a11y/atspi/accessible/root", node.interfaces[1], embed, None,
                        None)
    own(bus, "org.a11y.atspi.Registry")
    print("ready", flush=True)
    # The main loop is stuck here; GDBus's worker thread answers Ping meanwhile.
    sys.stdin.buffer.read(1)
    GLib.MainLoop().run()


if __name__ == "__main__":
    if sys.argv[1] == "launcher":
        launcher(sys.argv[2], sys.argv[3], sys.argv[4] == "on")
    else:
        registry(sys.argv[2])
