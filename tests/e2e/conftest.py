# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fixtures of the end-to-end tests: the real program on a private desktop.

CTest runs each test file with the options below (see tests/CMakeLists.txt); by hand:
``pytest tests/e2e --vantresk=build/dev/app/vantresk --build-dir=build/dev``.

A new test is a ``test_`` function in a ``*_test.py`` file here that takes ``game`` (or
``start_game`` to start it otherwise); a new file also needs its ``add_e2e_test`` line in
tests/CMakeLists.txt.

pyatspi talks to the accessibility bus of the first desktop started in the process, so one
desktop serves the whole run (``desktop``), and each test starts its own game on it. Other
desktops' window managers and compositors are fixtures too, started on the desktop's buses for
one test: a game runs in a session of theirs (``start_game(session=...)``), ``xfwm4``'s,
``lxqt``'s or ``openbox``'s as they are, ``mutter``'s, ``kwin``'s and ``sway``'s from their
``wayland_session()`` or ``xwayland_session()``."""

import glob
import os
import shutil

import pytest

import cards
import compositors
import desktop as desktop_module
import game as game_module
import screen_reader as screen_reader_module
import weston as weston_module
import window_managers

TOOLS = ("Xvfb", "xauth", "openbox", "dbus-daemon", "dbus-send", "xdotool",
         desktop_module.BUS_LAUNCHER)
"""The programs a desktop needs, all from the packages ./scripts/test installs."""


def pytest_addoption(parser):
    group = parser.getgroup("vantresk", "the program under test")
    group.addoption("--vantresk", metavar="PROGRAM", help="the built program")
    group.addoption("--build-dir", metavar="FOLDER",
                    help="the build folder, which holds the card pictures built from the deck")
    group.addoption("--weston-close-key", metavar="MODULE",
                    help="the weston module that gives weston a close key")


def require(*tools):
    """Skips the test unless every program named can be found."""
    for tool in tools:
        if shutil.which(tool) is None:
            pytest.skip(f"{tool} is not installed (./scripts/test installs it)")


def _option(config, name):
    value = config.getoption(name)
    if not value:
        raise pytest.UsageError(f"--{name.replace('_', '-')} is needed")
    return os.path.abspath(value)


@pytest.fixture(scope="session")
def program(pytestconfig):
    """The path of the built program."""
    return _option(pytestconfig, "vantresk")


@pytest.fixture(scope="session")
def build_dir(pytestconfig):
    """The build folder: its card/ holds the pictures built from the deck, so a game started
    there plays with the real cards."""
    return _option(pytestconfig, "build_dir")


@pytest.fixture(scope="session")
def desktop(tmp_path_factory):
    """A started ``desktop.Desktop``: Xvfb, openbox, a session bus and the accessibility bus,
    closed after the run."""
    require(*TOOLS)
    pytest.importorskip("pyatspi", reason="pyatspi is not installed (python3-pyatspi)")
    work = tmp_path_factory.mktemp("desktop")
    started = desktop_module.Desktop(str(work))
    try:
        yield started.start()
    finally:
        started.close()


@pytest.fixture(scope="session")
def colour_cards(tmp_path_factory):
    """A folder whose card/ holds ``cards.write_colour_cards``' pictures: a game started there
    shows each card in a colour of its own."""
    folder = tmp_path_factory.mktemp("colour-cards")
    cards.write_colour_cards(str(folder))
    return str(folder)


@pytest.fixture
def start_game(desktop, program, colour_cards, tmp_path):
    """Starts the program; every game started is killed after the test if still running.

    ``start_game(args=(), cwd=colour_cards, stdout=None, env=None, preexec=None, wait=True,
    session=None)`` returns a ``game.Game``. With ``stdout`` None the program writes to a file
    whose lines ``Game.trace()`` reads; else ``stdout`` is what ``game.start`` takes
    (``game.CLOSED`` among them). ``env`` adds to the environment of ``session`` (a
    ``sessions.Session``: a fixture's such as ``xfwm4``'s, or the desktop's own unless given).
    With ``wait`` it returns once the window shows and is on the accessibility bus
    (``Game.wait_window``)."""
    started = []

    def start(args=(), cwd=None, stdout=None, env=None, preexec=None, wait=True, session=None):
        trace_path = None
        if stdout is None:
            trace_path = str(tmp_path / f"trace-{len(started) + 1}")
            stdout = open(trace_path, "wb")
        try:
            run = game_module.start(desktop, program, args, cwd=cwd or colour_cards,
                                    stdout=stdout, env=env, preexec=preexec, session=session)
        finally:
            # The program has its own copy: a reader of a pipe meets its end when it ends.
            if hasattr(stdout, "close"):
                stdout.close()
        run.trace_path = trace_path
        started.append(run)
        if wait:
            run.wait_window()
        return run

    yield start
    for run in started:
        run.kill()


@pytest.fixture
def game(start_game):
    """The program started in ``colour_cards``, its window shown and on the accessibility bus,
    its trace written to a file (``Game.trace()``); killed after the test if still running."""
    return start_game()


@pytest.fixture
def accessibility_status(desktop):
    """``accessibility_status(enabled)`` says on the desktop's session bus whether accessibility
    is on (``Desktop.set_accessibility``); it is on again after the test, as the desktop starts
    it."""
    yield desktop.set_accessibility
    desktop.set_accessibility(True)


@pytest.fixture
def weston(desktop, pytestconfig):
    """A ``weston.Weston`` nested in the desktop, with the close key module loaded; stopped
    after the test."""
    require("weston", "weston-debug")
    module = pytestconfig.getoption("weston_close_key")
    if not module:
        pytest.skip("weston's close key was not built: no libweston-dev (see the configure "
                    "output)")
    started = weston_module.Weston(desktop, modules=[module])
    try:
        yield started.start()
    finally:
        started.stop()


@pytest.fixture
def screen_reader(desktop):
    """Orca listening on the desktop's accessibility bus (``screen_reader.ScreenReader``),
    stopped after the test."""
    require(*screen_reader_module.TOOLS)
    reader = screen_reader_module.ScreenReader(desktop)
    try:
        yield reader.start()
    finally:
        reader.stop()



def _started(compositor):
    try:
        yield compositor.start()
    finally:
        compositor.stop()


@pytest.fixture
def mutter(desktop):
    """GNOME's compositor, headless, with one virtual monitor and Xwayland
    (``compositors.Compositor``); stopped after the test."""
    require("mutter", "Xwayland")
    yield from _started(compositors.mutter(desktop))


@pytest.fixture
def kwin(desktop, tmp_path):
    """KDE Plasma's compositor, virtual, with Xwayland and Plasma's platform theme
    (``compositors.Kwin``); stopped after the test."""
    require("kwin_wayland", "Xwayland")
    themes = glob.glob("/usr/lib/*/qt*/plugins/platformthemes/KDEPlasmaPlatformTheme*.so")
    if not themes:
        pytest.skip("plasma-integration is not installed (./scripts/test installs it)")
    yield from _started(compositors.kwin(desktop, str(tmp_path)))


@pytest.fixture
def sway(desktop):
    """sway, a wlroots compositor, headless (``compositors.Sway``); stopped after the test."""
    require("sway", "swaymsg", "setpriv")
    yield from _started(compositors.Sway(desktop))


@pytest.fixture
def xfwm4(desktop):
    """Xfce's window manager on an X server of its own, in the session Xfce gives its programs
    (``sessions.XSession``); stopped after the test."""
    require("xfwm4")
    session = desktop.start_x_server(window_manager=window_managers.xfwm4, changes={
        "XDG_CURRENT_DESKTOP": "XFCE", "XDG_SESSION_TYPE": "x11",
        "XDG_SESSION_DESKTOP": "xfce"}, name="Xfce")
    try:
        yield session
    finally:
        desktop.stop_x_server(session)


@pytest.fixture
def openbox(desktop):
    """The desktop's own openbox on its Xvfb, in a session that names no desktop, as a plain
    window manager's has it (``sessions.XSession``)."""
    return desktop.session


@pytest.fixture
def lxqt(desktop):
    """The session LXQt gives its programs, under the openbox it runs (the desktop's own), with
    its Qt platform theme (``sessions.XSession``)."""
    return desktop.session.with_env("LXQt", {
        "XDG_CURRENT_DESKTOP": "LXQt", "XDG_SESSION_TYPE": "x11",
        "XDG_SESSION_DESKTOP": "lxqt", "QT_QPA_PLATFORMTHEME": "lxqt"})
