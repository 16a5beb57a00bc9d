# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Widgets as a screen reader finds them, over AT-SPI with pyatspi.

The AT-SPI library keeps the first accessibility bus it connects to: one process talks to one
desktop's bus, chosen by ``use_bus`` before the first call."""

import os

_bus_address = None


def use_bus(env, address):
    """Points this process's AT-SPI client (and X client) at a desktop's accessibility bus and
    display, as given in its environment ``env``."""
    global _bus_address
    if _bus_address not in (None, address):
        raise RuntimeError("pyatspi already talks to another desktop's accessibility bus")
    _bus_address = address
    for key in ("DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"):
        os.environ[key] = env[key]
    os.environ["AT_SPI_BUS_ADDRESS"] = address


def atspi():
    """The pyatspi module, imported once ``use_bus`` has chosen the bus."""
    import pyatspi
    # A card change blocks the window for a second: calls must outlast it.
    pyatspi.Atspi.set_timeout(10000, 30000)
    return pyatspi


def application(pid, title):
    """The application of process ``pid`` on the bus and its top-level window named
    ``title``, as a pair; None if the registry does not list it yet."""
    desktop = atspi().Registry.getDesktop(0)
    desktop.clear_cache()
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            for child in app:
                if child is not None and child.name == title:
                    return app, child
    return None


def applications(pid):
    """The names of the applications on the bus of process ``pid``: one for a program whose
    only bridge is Qt's (GTK's own would list a second, empty one)."""
    desktop = atspi().Registry.getDesktop(0)
    desktop.clear_cache()
    return [app.name for app in desktop if app is not None and app.get_process_id() == pid]


def descendants(node, role=None):
    """Every accessible under ``node``, in tree order, of ``role`` if given (a pyatspi role
    such as ``pyatspi.ROLE_CHECK_BOX``)."""
    node.clear_cache()
    found = []

    def visit(parent):
        for child in parent:
            if child is None:
                continue
            if role is None or child.getRole() == role:
                found.append(child)
            visit(child)

    visit(node)
    return found


def name(accessible):
    """The accessible's name as it is now."""
    accessible.clear_cache()
    return accessible.name


def has_state(accessible, state):
    accessible.clear_cache()
    return accessible.getState().contains(state)


def checked(accessible):
    """Whether a check box is ticked."""
    return has_state(accessible, atspi().STATE_CHECKED)


def focused(accessible):
    return has_state(accessible, atspi().STATE_FOCUSED)


def act(accessible, action):
    """Performs the accessible's action named ``action`` (``Press``, ``Toggle``...), as a
    screen reader does."""
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        raise AssertionError(f"{accessible.name!r} has no action {action!r}: {names}")
    actions.doAction(names.index(action))


def extents(accessible):
    """Where the application says the accessible is: (x, y, width, height) in its
    device-independent pixels."""
    accessible.clear_cache()
    box = accessible.queryComponent().getExtents(atspi().DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)
