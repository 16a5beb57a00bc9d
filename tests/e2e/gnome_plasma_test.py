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
import wayland_trace
from compositors import kwin, mutter  # noqa: F401 (fixtures)
from wayland_trace import BUFFER, MIN_SIZE, SERVER_SIDE


def qt_version(run):
    """The Qt version the game runs on, from the file name of the Qt Core it maps."""
    for name in run.mapped_libraries():
        found = re.match(r"libQt(\d)Core\.so\.(\d+)\.(\d+)\.(\d+)$", name)
        if found:
            return tuple(int(part) for part in found.groups()[1:])
    return None


def program_messages(run):
    """What the game wrote on standard error besides the protocol trace."""
    return wayland_trace.program_messages(run.stderr())


def on_bus(run, timeout=30):
    """Waits for the game's window in the accessibility tree, whatever display it is on."""
    def found():
        run.expect_running("before its window showed")
        return accessibility.application(run.pid, "Vantresk")
    app = processes.wait_for(found, timeout)
    assert app, "the window is not on the accessibility bus; standard error: " + run.stderr()
    run.app, run.frame = app
    return run


def first_buffer(run):
    """Waits for the game's first Wayland buffer: its size, and the minimum size Qt gave the
    compositor before it (the window opens at that size)."""
    def drawn():
        run.expect_running("before its window showed")
        return wayland_trace.first(BUFFER, run.stderr())
    buffer = processes.wait_for(drawn, 30)
    assert buffer, "the game made no Wayland buffer: " + run.stderr()[-2000:]
    minimum = wayland_trace.first(MIN_SIZE, run.stderr())
    assert minimum, "the game gave no minimum size: " + run.stderr()[-2000:]
    return buffer, minimum


def has_title_bar(buffer, minimum):
    """Whether Qt's frame made the buffer larger than the window: by a title bar above and a
    thin border around."""
    return buffer[0] > minimum[0] and buffer[1] - minimum[1] >= 20


@pytest.fixture(params=["mutter", "kwin"])
def compositor(request):
    return request.getfixturevalue(request.param)


def test_wayland_client(start_game, compositor):
    """As a Wayland client: a title bar where Qt can draw one without GL, no GL, nothing said,
    and the window in the accessibility tree."""
    run = start_game(env=dict(compositor.wayland_env, WAYLAND_DEBUG="1"), wait=False)
    buffer, minimum = first_buffer(run)
    qt = qt_version(run)
    assert qt, "no Qt Core mapped"
    on_bus(run)
    run.expect_running("on " + compositor.name)
    assert program_messages(run) == []
    framed = has_title_bar(buffer, minimum)
    if compositor.name == "kwin":
        assert wayland_trace.has(SERVER_SIDE, run.stderr()), \
            "kwin was not asked to draw the title bar"
        assert not framed, f"Qt drew a frame of its own inside kwin's: {buffer}, {minimum}"
    else:
        # Qt 6 before 6.8 draws its title bar only with EGL up: the game goes without.
        assert framed == (qt < (6, 0, 0) or qt >= (6, 8, 0)), (qt, buffer, minimum)
    assert run.gl_drivers() == []


def x_tools_env(compositor, xwayland):
    """Where the test's own X tools reach the compositor's Xwayland."""
    return dict(compositor.env, **{k: v for k, v in xwayland.items() if v})


def x_window(run, env):
    """Waits for the game's window on the X server of ``env`` and returns its id."""
    def shown():
        run.expect_running("before its window showed")
        found = run.desktop.run(["xwininfo", "-name", "Vantresk"], env=env, check=False)
        window = re.search(r"Window id: (0x[0-9a-f]+)", found.stdout)
        return window[1] if found.returncode == 0 and window else None
    window = processes.wait_for(shown, 30)
    assert window, "no window on Xwayland: " + run.stderr()[-2000:]
    return window


def frame_extents(run, window, env):
    """The left, right, top and bottom of the frame the window manager drew around the X
    window, or None before it says."""
    found = run.desktop.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=env, check=False)
    extents = re.search(r"= (\d+), (\d+), (\d+), (\d+)$", found.stdout.strip())
    return tuple(int(e) for e in extents.groups()) if extents else None


def test_xwayland_client(start_game, compositor):
    """Through the compositor's Xwayland: no GL, nothing said, and the window in the
    accessibility tree, although this X server's root window names no accessibility bus (as
    under GNOME and Plasma, whose bus launcher started before it)."""
    xwayland = compositor.xwayland_env()
    env = {"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": None, **xwayland,
           "XDG_CURRENT_DESKTOP": compositor.env["XDG_CURRENT_DESKTOP"],
           "XDG_SESSION_TYPE": "wayland", **compositor.extra_env}
    run = start_game(env=env, wait=False)
    x_window(run, x_tools_env(compositor, xwayland))
    on_bus(run)
    run.expect_running("on " + compositor.name + "'s Xwayland")
    assert run.gl_drivers() == []
    assert program_messages(run) == []


def test_gnome_session(start_game, mutter):
    """Started as GNOME's menu starts it, with the Wayland and the X display both at hand and no
    platform chosen: a title bar, no GL, nothing said, and the window in the accessibility tree.

    Qt 6 before 6.8 draws no title bar of its own on Wayland without EGL, so the game takes
    Xwayland, where mutter frames its X window; Qt 5 and Qt 6.8 and later stay on Wayland and
    draw their own, which makes the first buffer larger than the minimum size."""
    xwayland = mutter.xwayland_env()
    env = dict(mutter.wayland_env, QT_QPA_PLATFORM=None, WAYLAND_DEBUG="1", **xwayland)
    run = start_game(env=env, wait=False)
    qt = processes.wait_for(lambda: qt_version(run), 30)
    assert qt, "no Qt Core mapped: " + run.stderr()
    if (6, 0, 0) <= qt < (6, 8, 0):
        x_env = x_tools_env(mutter, xwayland)
        window = x_window(run, x_env)
        extents = processes.wait_for(lambda: frame_extents(run, window, x_env), 30)
        assert extents, "mutter framed no X window of the game's"
        assert extents[2] >= 20, f"no title bar above the X window: {extents}"
        assert not wayland_trace.has(BUFFER, run.stderr()), \
            "the game drew a Wayland buffer of its own"
    else:
        buffer, minimum = first_buffer(run)
        assert has_title_bar(buffer, minimum), (qt, buffer, minimum)
    on_bus(run)
    run.expect_running("on mutter")
    assert run.gl_drivers() == []
    assert program_messages(run) == []


def test_deal_heard_on_wayland(screen_reader, start_game, compositor):
    """A deal made through the accessibility tree, as a screen reader's user may, is read out
    by Orca: the game's announcements reach it from a Wayland client."""
    run = start_game(env=compositor.wayland_env, wait=False)
    on_bus(run)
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
