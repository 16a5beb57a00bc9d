# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game on the desktops people log into, GNOME's mutter and KDE Plasma's kwin, both headless:
as a Wayland client and through Xwayland, it has a title bar, maps no GL driver, prints nothing
on standard error and is in the accessibility tree.

A title bar is told from what the game and the compositor say over the Wayland protocol
(WAYLAND_DEBUG): mutter draws none, so the game's buffers must be larger than its window by
Qt's frame; kwin draws its own once the game asks for a server-side decoration, and the buffers
are then the window's size."""
import re

import pytest

import accessibility
import processes
from compositors import kwin, mutter  # noqa: F401 (fixtures)

BUFFER = re.compile(r"create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),")
SERVER_SIDE = re.compile(r"zxdg_toplevel_decoration_v1@\d+\.configure\(2\)")


def qt_version(run):
    """The Qt version the game runs on, from the file name of the Qt Core it maps."""
    for name in run.mapped_libraries():
        found = re.match(r"libQt(\d)Core\.so\.(\d+)\.(\d+)\.(\d+)$", name)
        if found:
            return tuple(int(part) for part in found.groups()[1:])
    raise AssertionError("no Qt Core mapped")


def program_messages(run):
    """What the game wrote on standard error besides the protocol trace."""
    return [line for line in run.stderr().splitlines()
            if line and not re.match(r"\[\s*\d+\.\d+\]", line) and not line.startswith(" ->")]


def on_bus(run, timeout=30):
    """Waits for the game's window in the accessibility tree, whatever display it is on."""
    def found():
        run.expect_running("before its window showed")
        return accessibility.application(run.pid, "Vantresk")
    app = processes.wait_for(found, timeout)
    assert app, "the window is not on the accessibility bus; standard error: " + run.stderr()
    run.app, run.frame = app
    return run


def last_buffer(run):
    """The size of the last shared-memory buffer the game made, or None before the first."""
    sizes = BUFFER.findall(run.stderr())
    return tuple(int(n) for n in sizes[-1]) if sizes else None


@pytest.fixture(params=["mutter", "kwin"])
def compositor(request):
    return request.getfixturevalue(request.param)


def test_wayland_client(start_game, compositor):
    """As a Wayland client: a title bar where Qt can draw one without GL, no GL, the tree."""
    run = on_bus(start_game(env=dict(compositor.wayland_env, WAYLAND_DEBUG="1"), wait=False))
    # The window has drawn its dealt hand once its frame has the size the tree reports.
    _, _, width, height = accessibility.extents(run.frame)
    qt = qt_version(run)

    def drawn():
        buffer = last_buffer(run)
        return buffer if buffer and buffer[0] >= width and buffer[1] >= height else None
    buffer = processes.wait_for(drawn, 10) or last_buffer(run)
    assert buffer, "the game made no shared-memory buffer: " + run.stderr()[-2000:]
    run.expect_running("on " + compositor.name)
    assert run.gl_drivers() == []
    assert program_messages(run) == []
    if compositor.name == "kwin":
        assert SERVER_SIDE.search(run.stderr()), "kwin was not asked to draw the title bar"
        assert buffer == (width, height), "Qt drew a frame of its own inside kwin's"
    elif qt < (6, 0, 0) or qt >= (6, 8, 0):
        # Qt's frame: a title bar above, a thin border around.
        assert buffer[0] > width and buffer[1] - height >= 20, (buffer, width, height)
    else:
        # Qt 6 before 6.8 draws its title bar only with EGL up: the game goes without.
        assert buffer == (width, height)


def test_xwayland_client(start_game, compositor):
    """Through the compositor's Xwayland: no GL, nothing said, and with Qt 6 on the accessibility
    bus. Qt 5's bridge, on an X server whose root window names no accessibility bus (Xwayland
    here, as under GNOME and Plasma whose bus launcher started before it), fails to reach the
    registry ("Not connected to D-Bus server"); the game is then only shown."""
    xwayland = compositor.xwayland_env()
    env = {"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": None, **xwayland,
           "XDG_CURRENT_DESKTOP": compositor.env["XDG_CURRENT_DESKTOP"],
           "XDG_SESSION_TYPE": "wayland", **compositor.extra_env}
    run = start_game(env=env, wait=False)
    x_env = dict(compositor.env, **{k: v for k, v in xwayland.items() if v})

    def shown():
        run.expect_running("before its window showed")
        return compositor.desktop.run(["xwininfo", "-name", "Vantresk"], env=x_env,
                                      check=False).returncode == 0
    assert processes.wait_for(shown, 30), "no window on Xwayland: " + run.stderr()
    if qt_version(run) >= (6, 0, 0):
        on_bus(run)
    run.expect_running("on " + compositor.name + "'s Xwayland")
    assert run.gl_drivers() == []
    assert program_messages(run) == []


def test_deal_heard_on_wayland(screen_reader, start_game, compositor):
    """A deal made through the accessibility tree, as a screen reader's user may, is read out
    by Orca: the game's announcements reach it from a Wayland client."""
    run = on_bus(start_game(env=compositor.wayland_env, wait=False))
    pyatspi = accessibility.atspi()
    positions = [p for p in accessibility.descendants(run.frame, pyatspi.ROLE_IMAGE)]
    since = screen_reader.mark()
    run.act(run.find("New Game", pyatspi.ROLE_PUSH_BUTTON), "Press")

    def dealt():
        names = [run.name(p) for p in positions]
        return names if "card back" not in names else None
    names = processes.wait_for(dealt, 10)
    assert names, "no deal: " + run.stderr()
    hand = ", ".join(names)

    def said():
        return any(m.rstrip(".").removeprefix("notification ") == hand
                   for m in screen_reader.said(since))
    assert processes.wait_for(said, 20), f"{hand!r} unsaid: {screen_reader.said(since)}"
