# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""An XSETTINGS manager of the test's own, as a desktop's settings daemon is (xfsettingsd,
gsd-xsettings): it owns the screen's _XSETTINGS_S0 selection with a window whose
_XSETTINGS_SETTINGS property holds its string settings, such as Gtk/FontName."""

import struct

from Xlib import X, Xatom
from Xlib.protocol import event as protocol_event


def settings_property(strings, serial=1):
    """The _XSETTINGS_SETTINGS property, least significant byte first, holding the string
    settings of the dict ``strings``."""
    def padded(data):
        return data + b"\0" * (-len(data) % 4)

    data = struct.pack("<B3xII", 0, serial, len(strings))
    for name, value in strings.items():
        name, value = name.encode(), value.encode()
        data += struct.pack("<BxH", 1, len(name)) + padded(name)
        data += struct.pack("<II", serial, len(value)) + padded(value)
    return data


class Manager:
    """The manager of the screen of ``x`` (an ``xwindows.XServer``), its settings the dict
    ``strings``, until ``stop``."""

    def __init__(self, x, strings):
        self.x = x
        self.window = x.root.create_window(-1, -1, 1, 1, 0, X.CopyFromParent)
        selection = x.atom("_XSETTINGS_S0")
        self.window.change_property(x.atom("_XSETTINGS_SETTINGS"), x.atom("_XSETTINGS_SETTINGS"),
                                    8, settings_property(strings))
        self.window.set_selection_owner(selection, X.CurrentTime)
        # Clients already running learn of a new manager from this MANAGER message.
        x.root.send_event(protocol_event.ClientMessage(
            window=x.root, client_type=x.atom("MANAGER"),
            data=(32, [X.CurrentTime, selection, self.window.id, 0, 0])),
            event_mask=X.StructureNotifyMask)
        x.display.sync()
        assert x.display.get_selection_owner(selection) == self.window

    def stop(self):
        self.window.destroy()
        self.x.display.sync()
