# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The X server of a test desktop through python-xlib: who manages the screen, a program's
window and where it is, a close request as a window manager's close button sends it, and
pictures of the screen."""

from PIL import Image
from Xlib import X, Xatom, display, error, protocol


class XServer:
    """A connection to the X display ``name``; the caller's environment holds its XAUTHORITY."""

    def __init__(self, name):
        self.display = display.Display(name)
        self.root = self.display.screen().root
        self._atoms = {}

    def close(self):
        self.display.close()

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.display.intern_atom(name)
        return self._atoms[name]

    def window(self, xid):
        return self.display.create_resource_object("window", int(xid))

    def managed(self):
        """Whether a window manager owns the screen (holds the WM_S0 selection)."""
        return self.display.get_selection_owner(self.atom("WM_S0")) != X.NONE

    def _property(self, window, name, kind=X.AnyPropertyType):
        reply = window.get_full_property(self.atom(name), kind)
        return reply.value if reply else None

    def root_property(self, name):
        """The root window's property ``name``, a string, as bytes; None if it has none."""
        value = self._property(self.root, name, Xatom.STRING)
        return value.encode() if isinstance(value, str) else value

    def set_root_property(self, name, value):
        """Sets the root window's property ``name`` to the string ``value`` (bytes), or deletes
        it where ``value`` is None."""
        if value is None:
            self.root.delete_property(self.atom(name))
        else:
            self.root.change_property(self.atom(name), Xatom.STRING, 8, value)
        self.display.sync()

    def title(self, window):
        """The window's title, _NET_WM_NAME or else WM_NAME; None if it has neither."""
        name = self._property(window, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        if name is None:
            name = self._property(window, "WM_NAME", Xatom.STRING)
        if name is None:
            return None
        return name.decode(errors="replace") if isinstance(name, bytes) else name

    def windows_of(self, pid):
        """Every window whose _NET_WM_PID is ``pid``, in tree order, as XIDs."""
        found = []

        def visit(window):
            try:
                owner = self._property(window, "_NET_WM_PID", Xatom.CARDINAL)
                children = window.query_tree().children
            except error.BadWindow:
                return
            if owner is not None and len(owner) and owner[0] == pid:
                found.append(window.id)
            for child in children:
                visit(child)

        visit(self.root)
        return found

    def viewable(self, xid):
        """Whether the window and all its ancestors are mapped."""
        return self.window(xid).get_attributes().map_state == X.IsViewable

    def describe(self, xid):
        """The window's title and map state, for a failure."""
        window = self.window(xid)
        try:
            state = window.get_attributes().map_state
        except error.BadWindow:
            return f"window {xid:#x} (gone)"
        names = {X.IsUnmapped: "unmapped", X.IsUnviewable: "unviewable",
                 X.IsViewable: "viewable"}
        return f"window {xid:#x} {self.title(window)!r} {names.get(state, state)}"

    def geometry(self, xid):
        """The window's inside on the screen: (x, y, width, height)."""
        window = self.window(xid)
        size = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        # translate_coords gives the root's origin in the window's coordinates.
        return (-origin.x, -origin.y, size.width, size.height)

    def close_request(self, xid):
        """Asks the window manager to close the window, as its close button does
        (_NET_CLOSE_WINDOW, from a pager-like source)."""
        event = protocol.event.ClientMessage(window=self.window(xid),
                                             client_type=self.atom("_NET_CLOSE_WINDOW"),
                                             data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask |
                             X.SubstructureNotifyMask)
        self.display.sync()

    def screenshot(self, rect):
        """A picture (a PIL image in RGB) of the screen's part ``rect``: (x, y, width,
        height)."""
        x, y, width, height = rect
        image = self.root.get_image(x, y, width, height, X.ZPixmap, 0xffffffff)
        return Image.frombytes("RGB", (width, height), image.data, "raw", "BGRX")
