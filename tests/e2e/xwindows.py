# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The X server of a test desktop through python-xlib: who manages the screen, a program's
window and where it is, a close request as a window manager's close button sends it, and
pictures of the screen."""

import os

from PIL import Image
from Xlib import X, Xatom, display, error, protocol
from Xlib.protocol import display as protocol_display, event as protocol_event


class XServer:
    """A connection to the X display ``name``, with the cookie of the file ``authority`` (else
    of the caller's XAUTHORITY)."""

    def __init__(self, name, authority=None):
        # python-xlib takes the cookie from the file XAUTHORITY names as it connects.
        before = os.environ.get("XAUTHORITY")
        if authority:
            os.environ["XAUTHORITY"] = authority
        # python-xlib 0.33 keeps the event types of every connection's extensions in one
        # table of its class: a server that numbers its extensions' events otherwise (Xwayland
        # beside Xvfb) breaks the next connection. Each gets a table of its own.
        shared = protocol_display.Display.event_classes
        protocol_display.Display.event_classes = protocol_event.event_class.copy()
        try:
            self.display = display.Display(name)
            self.display.display.event_classes = protocol_display.Display.event_classes
        finally:
            protocol_display.Display.event_classes = shared
            if before is None:
                os.environ.pop("XAUTHORITY", None)
            else:
                os.environ["XAUTHORITY"] = before
        self.name = name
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

    def supporting_wm(self):
        """Whether a window manager has said it runs, by the window that the root's
        _NET_SUPPORTING_WM_CHECK names, and that names itself."""
        check = self._property(self.root, "_NET_SUPPORTING_WM_CHECK", Xatom.WINDOW)
        if check is None or not len(check):
            return False
        own = self._property(self.window(check[0]), "_NET_SUPPORTING_WM_CHECK", Xatom.WINDOW)
        return own is not None and len(own) and own[0] == check[0]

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
                owner = self._pid(window)
                children = window.query_tree().children
            except error.BadWindow:
                return
            if owner == pid:
                found.append(window.id)
            for child in children:
                visit(child)

        visit(self.root)
        return found

    def find_window(self, pid=None, title=None, wm_class=None):
        """The first viewable window, in tree order, whose _NET_WM_PID is ``pid``, whose title
        is ``title`` and whose WM_CLASS class is ``wm_class``, of those given; None if none
        is."""
        def matches(window):
            if title is not None and self.title(window) != title:
                return False
            if wm_class is not None:
                names = self._property(window, "WM_CLASS", Xatom.STRING)
                if names is None or names.split(b"\0")[1:2] != [wm_class.encode()]:
                    return False
            return window.get_attributes().map_state == X.IsViewable

        def visit(window):
            try:
                if window.id != self.root.id and (
                        pid is None or self._pid(window) == pid) and matches(window):
                    return window.id
                children = window.query_tree().children
            except error.BadWindow:
                return None
            for child in children:
                found = visit(child)
                if found:
                    return found
            return None

        return visit(self.root)

    def _pid(self, window):
        owner = self._property(window, "_NET_WM_PID", Xatom.CARDINAL)
        return owner[0] if owner is not None and len(owner) else None

    def frame_extents(self, xid):
        """The left, right, top and bottom of the frame the window manager put around the
        window (_NET_FRAME_EXTENTS); None before it says."""
        extents = self._property(self.window(xid), "_NET_FRAME_EXTENTS", Xatom.CARDINAL)
        return tuple(extents) if extents is not None and len(extents) == 4 else None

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
