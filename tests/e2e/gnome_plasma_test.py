# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game on the desktops people log into, GNOME's mutter and KDE Plasma's kwin, both headless:
as a Wayland client and through Xwayland, it has a title bar, maps no GL driver, prints nothing
on standard error and is in the accessibility tree, once. Each game sees its desktop's session
variables, so Qt picks the platform theme a session of it would: Plasma's, or under GNOME its GTK
theme where installed (Debian's Qt recommends it).

A title bar is told from what the game and the compositor say over the Wayland protocol
(WAYLAND_DEBUG): mutter draws none, so the game's buffers must be larger than its window by
Qt's frame; kwin draws its own once the game asks for a server-side decoration, and the buffers
are then the window's size."""
import re

import pytest

import accessibility
import processes
import wayland_trace

TEST_BED_NOTE = re.compile(
    r"^(qt\.qpa\.(theme\.gnome|services): |qt\.accessibility\.atspi: |QStandardPaths: )")
"""Qt's notes of what the headless desktops lack: Qt 6.11 missing the desktop portal, for its
GNOME theme and to register the application with it, and its AT-SPI bridge answering what the
test's AT-SPI client asks. Any other note of Qt's, such as those of its Wayland platform, counts
as the program's."""


@pytest.fixture(params=["mutter", "kwin"])
def compositor(request):
    return request.getfixturevalue(request.param)


def test_wayland_client(start_game, compositor):
    """As a Wayland client: a title bar where Qt can draw one without GL, no GL, nothing said,
    and the window in the accessibility tree."""
    run = start_game(session=compositor.wayland_session({"WAYLAND_DEBUG": "1"}), wait=False)
    buffer, minimum = wayland_trace.first_buffer(run)
    qt = run.qt_version()
    assert qt, "no Qt Core mapped"
    run.wait_accessible()
    run.expect_running("on " + compositor.name)
    assert run.own_messages(TEST_BED_NOTE) == []
    if compositor.name == "kwin":
        compositor.title_bar(run)
    else:
        # mutter draws none: Qt 6 before 6.8 draws its title bar only with EGL up, and the game
        # goes without.
        framed = wayland_trace.has_title_bar(buffer, minimum)
        assert framed == (qt < (6, 0, 0) or qt >= (6, 8, 0)), (qt, buffer, minimum)
    assert run.gl_drivers() == []


def test_xwayland_client(start_game, compositor):
    """Through the compositor's Xwayland: no GL, nothing said, and the window in the
    accessibility tree, although this X server's root window names no accessibility bus (as
    under GNOME and Plasma, whose bus launcher started before it)."""
    run = start_game(session=compositor.xwayland_session(), wait=False)
    run.wait_x_window()
    run.wait_accessible()
    run.expect_running("on " + compositor.name + "'s Xwayland")
    assert run.gl_drivers() == []
    assert run.own_messages(TEST_BED_NOTE) == []


def test_gnome_session(start_game, mutter):
    """Started as GNOME's menu starts it, with the Wayland and the X display both at hand and no
    platform chosen: a title bar, no GL, nothing said, and the window in the accessibility tree.

    Qt 6 before 6.8 draws no title bar of its own on Wayland without EGL, so the game takes
    Xwayland, where mutter frames its X window; Qt 5 and Qt 6.8 and later stay on Wayland and
    draw their own, which makes the first buffer larger than the minimum size."""
    session = mutter.xwayland_session({"WAYLAND_DISPLAY": mutter.socket, "QT_QPA_PLATFORM": None,
                                       "WAYLAND_DEBUG": "1"})
    run = start_game(session=session, wait=False)
    qt = processes.wait_for(run.qt_version, 30)
    assert qt, "no Qt Core mapped: " + run.stderr()
    if (6, 0, 0) <= qt < (6, 8, 0):
        session.title_bar(run)
        assert not wayland_trace.has(wayland_trace.BUFFER, run.stderr()), \
            "the game drew a Wayland buffer of its own"
    else:
        buffer, minimum = wayland_trace.first_buffer(run)
        assert wayland_trace.has_title_bar(buffer, minimum), (qt, buffer, minimum)
    run.wait_accessible()
    run.expect_running("on mutter")
    assert run.gl_drivers() == []
    assert run.own_messages(TEST_BED_NOTE) == []


def deal_heard(run, screen_reader):
    """Makes a deal through the accessibility tree, as a screen reader's user may, and checks
    that Orca reads it out."""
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


def test_deal_heard_on_wayland(screen_reader, start_game, compositor):
    """The game's announcements reach Orca from a Wayland client."""
    run = start_game(session=compositor.wayland_session(), wait=False)
    run.wait_accessible()
    deal_heard(run, screen_reader)


@pytest.mark.parametrize("display", ["Wayland", "Xwayland"])
def test_heard_when_the_reader_starts_late(request, start_game, compositor, accessibility_status,
                                          display):
    """Accessibility off as the game starts, as where the desktop's screen reader is off; Orca,
    started after the window shows, switches it on: the game joins the tree, once, and Orca
    reads the next deal."""
    accessibility_status(False)
    # Only the status says whether accessibility is on.
    changes = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None}
    if display == "Wayland":
        run = start_game(session=compositor.wayland_session(dict(changes, WAYLAND_DEBUG="1")),
                         wait=False)
        wayland_trace.first_buffer(run)
    else:
        run = start_game(session=compositor.xwayland_session(changes), wait=False)
        run.wait_x_window()
    screen_reader = request.getfixturevalue("screen_reader")
    run.wait_accessible(timeout=15)
    deal_heard(run, screen_reader)
