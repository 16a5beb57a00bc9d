# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game on the desktops Debian offers, one row of ``DESKTOPS`` each: the window manager or
compositor that desktop runs (a fixture of conftest.py), the variables its session sets, how the
game reaches it (an X client, a Wayland client, an X client of the compositor's Xwayland, or as
GNOME's menu starts it, with both displays at hand), and which checks apply there.

The checks: the window manager or compositor gives the window a title bar (or, on mutter, Qt
draws its own where it can without GL); no GL driver is mapped; the game is one application in
the accessibility tree (GTK's bridge would list a second); nothing of the game's own is said on
standard error; a deal is played through the tree (New Game, a card change and its trace line,
the positions named for its cards); the platform theme the desktop brings is the one Qt loads;
and Orca, started before the game or after its window shows with accessibility off until then,
reads a deal out.

Each check names what it needs to be able to fail at all: no GL only means something where a GL
driver is installed, one application only where Qt's GTK theme could bring GTK in, the
desktop's theme only where it is installed for the game's Qt. A check whose need is missing is
left out, the others are made, and the row then ends as skipped with the reason. A row marked
``undone`` names the adjustment's override in its variables and expects its checks to fail.

A title bar on Wayland is told from what the game and the compositor say over the protocol
(WAYLAND_DEBUG): mutter draws none, so the game's buffers must be larger than its window by
Qt's frame; kwin draws its own once the game asks for a server-side decoration, and the buffers
are then the window's size."""
import dataclasses
import glob
import os
import re

import pytest

import accessibility
import cards
import processes
import wayland_trace
from game import TITLE

TEST_BED_NOTE = re.compile(
    r"^(qt\.qpa\.(theme\.gnome|services): |qt\.accessibility\.atspi: |QStandardPaths: )")
"""Qt's notes of what the headless desktops lack: Qt 6.11 missing the desktop portal, for its
GNOME theme and to register the application with it, and its AT-SPI bridge answering what the
test's AT-SPI client asks. Any other note of Qt's, such as those of its Wayland platform, counts
as the program's."""


@dataclasses.dataclass(frozen=True)
class Need:
    """Something installed that a check needs to be able to fail: a file matching ``pattern``
    (``{qt}`` is the game's Qt major version), from ``packages``, by Qt major version where
    Debian's releases differ."""
    what: str
    pattern: str
    packages: object

    def met(self, qt):
        return bool(glob.glob(self.pattern.format(qt=qt[0])))

    def reason(self, qt):
        packages = self.packages
        if isinstance(packages, dict):
            packages = packages[qt[0]]
        return f"{self.what} is not installed for Qt {qt[0]} ({packages.format(qt=qt[0])})"


def theme_plugin(what, name, packages):
    return Need(what, "/usr/lib/*/qt{qt}/plugins/platformthemes/" + name + "*.so", packages)


GTK_THEME = theme_plugin("Qt's GTK platform theme", "libqgtk3", "qt{qt}-gtk-platformtheme")
PLASMA_THEME = theme_plugin("Plasma's platform theme", "KDEPlasmaPlatformTheme", {
    5: "plasma-integration of Plasma 5, to Debian 12",
    6: "plasma-integration of Plasma 6, from Debian 13 on"})
LXQT_THEME = theme_plugin("LXQt's platform theme", "libqtlxqt", {
    5: "lxqt-qtplugin in Debian 12, lxqt-qt5plugin from Debian 13 on",
    6: "lxqt-qtplugin from Debian 13 on"})
GLX = Need("Mesa's GLX driver", "/usr/lib/*/libGLX_mesa.so.0", "libglx-mesa0")
EGL = Need("Mesa's EGL driver", "/usr/lib/*/libEGL_mesa.so.0", "libegl-mesa0")

# The checks a row makes.
TITLE_BAR = "title bar"
NO_GL = "no GL"
ONE_APPLICATION = "one application"
QUIET = "nothing said"
DEAL = "a deal played"
THEME = "the desktop's platform theme"
EVERY = (TITLE_BAR, NO_GL, ONE_APPLICATION, QUIET)
"""The checks every row makes but the one with an adjustment undone."""

GTK = "libqgtk3"
"""Qt's GTK platform theme, which Qt loads under GNOME, Xfce and their kin: whether the game
keeps it is the game's own choice, so its loading is not checked."""


@dataclasses.dataclass(frozen=True)
class Desktop:
    """A row of ``DESKTOPS``.

    ``host`` is the fixture of the window manager or compositor; ``display`` is ``X`` (the
    host's own X server), ``Wayland``, ``Xwayland`` or ``menu`` (GNOME's menu: both displays,
    no platform chosen); ``changes`` are made to the session's environment (None removes a
    variable). ``checks`` are the checks the row makes, and ``needs`` what some of them need
    installed to be able to fail. ``theme`` is the file name of the platform theme Qt is to load
    ("" for none, ``GTK`` for GTK's, not checked). ``reader`` is when Orca starts: ``before``
    the game, or ``late``, once its window shows, with accessibility off until then.
    ``undone`` names the override in ``changes`` that undoes the game's adjustment: the row's
    checks must then fail."""
    host: str
    display: str
    needs: dict
    checks: tuple = EVERY
    changes: dict = dataclasses.field(default_factory=dict)
    theme: str = ""
    reader: str = None
    undone: str = None


def needs(display, *more):
    """What the checks need on ``display``: a GL driver for its platform, where no GL is
    checked, and ``more``, pairs of a check and a need."""
    gl = {"X": (GLX, ), "Xwayland": (GLX, ), "Wayland": (EGL, ), "menu": (EGL, GLX)}[display]
    found = {NO_GL: gl}
    for check, need in more:
        found[check] = found.get(check, ()) + (need, )
    return found


# Under a GTK-based desktop Qt would load GTK's theme, whose accessibility bridge lists the game
# a second time, and which on an X server with no GTK client yet probes GLX.
GTK_BRIDGE = (ONE_APPLICATION, GTK_THEME)
GTK_GLX = (NO_GL, GTK_THEME)

DESKTOPS = {
    "GNOME": Desktop("mutter", "Wayland", needs("Wayland", GTK_BRIDGE), reader="before"),
    "GNOME on Xwayland": Desktop("mutter", "Xwayland", needs("Xwayland", GTK_BRIDGE),
                                 checks=EVERY + (DEAL, ), theme=GTK),
    "GNOME from its menu": Desktop("mutter", "menu", needs("menu", GTK_BRIDGE)),
    "GNOME, reader late": Desktop("mutter", "Wayland", needs("Wayland", GTK_BRIDGE),
                                  reader="late"),
    "GNOME on Xwayland, reader late": Desktop("mutter", "Xwayland",
                                              needs("Xwayland", GTK_BRIDGE), reader="late"),
    "GNOME on Xwayland, GTK theme named": Desktop(
        "mutter", "Xwayland", needs("Xwayland", GTK_BRIDGE, GTK_GLX),
        checks=(NO_GL, ONE_APPLICATION), changes={"QT_QPA_PLATFORMTHEME": "gtk3"},
        undone="QT_QPA_PLATFORMTHEME"),
    "Plasma": Desktop("kwin", "Wayland", needs("Wayland", (THEME, PLASMA_THEME)),
                      checks=EVERY + (DEAL, THEME), theme="KDEPlasmaPlatformTheme",
                      reader="before"),
    "Plasma on Xwayland": Desktop("kwin", "Xwayland", needs("Xwayland", (THEME, PLASMA_THEME)),
                                  checks=EVERY + (THEME, ), theme="KDEPlasmaPlatformTheme"),
    "Plasma, reader late": Desktop("kwin", "Wayland", needs("Wayland"), reader="late"),
    "Plasma on Xwayland, reader late": Desktop("kwin", "Xwayland", needs("Xwayland"),
                                               reader="late"),
    # xfwm4 is a GTK program: GTK in the game would find its visuals on the root window and
    # probe no GLX, so only its bridge shows it there.
    "Xfce": Desktop("xfwm4", "X", needs("X", GTK_BRIDGE), checks=EVERY + (DEAL, ), theme=GTK),
    "LXQt": Desktop("lxqt", "X", needs("X", (THEME, LXQT_THEME)), checks=EVERY + (DEAL, THEME),
                    theme="libqtlxqt"),
    "sway": Desktop("sway", "Wayland", needs("Wayland"), checks=EVERY + (DEAL, THEME)),
    "openbox": Desktop("openbox", "X", needs("X"), checks=EVERY + (DEAL, THEME)),
}


def session_of(row, host):
    """The session a game of ``row`` runs in, on ``host``, its window manager or compositor."""
    changes = dict(row.changes)
    if row.reader == "late":
        # Only the accessibility status says whether accessibility is on.
        changes["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = None
    if row.display == "X":
        return host.with_env(host.name, changes) if changes else host
    if row.display == "Wayland":
        # The title bar is told from the protocol trace.
        return host.wayland_session(dict({"WAYLAND_DEBUG": "1"}, **changes))
    if row.display == "Xwayland":
        return host.xwayland_session(changes)
    return host.xwayland_session(dict({"WAYLAND_DISPLAY": host.socket, "QT_QPA_PLATFORM": None,
                                       "WAYLAND_DEBUG": "1"}, **changes))


def shown_with_title_bar(run, row, session):
    """Waits until the window shows, and fails unless it has a title bar: mutter draws none on
    Wayland, so there Qt draws its own, but Qt 6 before 6.8 only with EGL up, which the game goes
    without. From GNOME's menu Qt 6 before 6.8 takes Xwayland, where mutter frames its X window;
    Qt 5 and Qt 6.8 and later stay on Wayland and draw their own."""
    if row.host != "mutter" or row.display == "Xwayland":
        return session.title_bar(run)
    qt = processes.wait_for(run.qt_version, 30)
    assert qt, "no Qt Core mapped: " + run.stderr()
    if row.display == "menu" and (6, 0, 0) <= qt < (6, 8, 0):
        assert not wayland_trace.has(wayland_trace.BUFFER, run.stderr()), \
            "the game drew a Wayland buffer of its own"
        return session.title_bar(run)
    buffer, minimum = wayland_trace.first_buffer(run)
    framed = wayland_trace.has_title_bar(buffer, minimum)
    assert framed == (qt < (6, 0, 0) or qt >= (6, 8, 0)), (qt, buffer, minimum)
    return f"Qt's own: {framed}, buffer {buffer} for a window of {minimum}"


def shown(run, row):
    """Waits until the window shows, where its title bar is not checked."""
    if row.display == "Wayland":
        wayland_trace.first_buffer(run)
    else:
        run.wait_x_window()


def in_tree(run, timeout):
    """Waits until the window is in the accessibility tree, and returns the names of the game's
    applications there."""
    def listed():
        run.expect_running("before its window showed")
        return accessibility.application(run.pid, TITLE)
    found = processes.wait_for(listed, timeout)
    assert found, "the window is not on the accessibility bus; standard error: " + run.stderr()
    run.app, run.frame = found
    return accessibility.applications(run.pid)


def deal_played(run):
    """New Game and a card change, pressed through the tree: the trace line is whole, and the
    positions are named for its cards."""
    pyatspi = accessibility.atspi()
    positions = run.positions()
    run.act(run.find("New Game", pyatspi.ROLE_PUSH_BUTTON), "Press")
    run.change_cards(1, 3)
    line = run.wait_trace_line(1)
    assert re.fullmatch(cards.TRACE_LINE, line), line
    spoken = [cards.spoken_name(c) for c in cards.trace_cards(line)]
    assert processes.wait_for(lambda: [run.name(p) for p in positions] == spoken, 5), \
        f"the positions are not named as the line: {spoken}"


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


def platform_themes(run):
    """The file names of the Qt platform theme plugins mapped into the game."""
    return sorted(os.path.basename(p) for p in run.mapped_files() if "/platformthemes/" in p)


def check_theme(run, theme):
    loaded = platform_themes(run)
    if theme == "":
        assert loaded == [], f"platform themes loaded where the desktop brings none: {loaded}"
    else:
        assert [t for t in loaded if t.startswith(theme)], f"{theme} is not loaded: {loaded}"


@pytest.mark.parametrize("name", list(DESKTOPS))
def test_desktop(request, start_game, name):
    """The game in the session of row ``name``, making the row's checks in the order a player
    meets them: the window, the tree, a deal, then what the game has mapped and said."""
    row = DESKTOPS[name]
    host = request.getfixturevalue(row.host)
    if row.reader == "before":
        screen_reader = request.getfixturevalue("screen_reader")
    elif row.reader == "late":
        request.getfixturevalue("accessibility_status")(False)
    session = session_of(row, host)
    run = start_game(session=session, wait=False)
    if TITLE_BAR in row.checks:
        print(f"{name}: title bar {shown_with_title_bar(run, row, session)}")
    else:
        shown(run, row)
    if row.reader == "late":
        screen_reader = request.getfixturevalue("screen_reader")
    applications = in_tree(run, 15 if row.reader == "late" else 30)
    qt = run.qt_version()
    missing = {check: [n for n in row.needs.get(check, ()) if not n.met(qt)]
               for check in row.checks}
    missing = {check: lacking for check, lacking in missing.items() if lacking}
    made = [check for check in row.checks if check not in missing]
    if row.undone:
        if missing:
            pytest.skip(f"{row.undone} cannot be shown to matter: " + "; ".join(
                n.reason(qt) for lacking in missing.values() for n in lacking))
        undone(run, made)
        return

    if ONE_APPLICATION in made:
        assert len(applications) == 1, f"applications of the game's as it joined: {applications}"
    if row.reader:
        deal_heard(run, screen_reader)
    if DEAL in made:
        deal_played(run)
    run.expect_running("in " + session.name)
    if NO_GL in made:
        assert run.gl_drivers() == [], "GL drivers mapped into the game"
    if ONE_APPLICATION in made:
        # Late enough for a second accessibility bridge in the process to have registered too.
        names = accessibility.applications(run.pid)
        assert len(names) == 1, f"applications of the game's in the accessibility tree: {names}"
    if QUIET in made:
        assert run.own_messages(TEST_BED_NOTE) == []
    if THEME in made:
        check_theme(run, row.theme)
    print(f"Qt {'.'.join(map(str, qt))}, platform themes loaded: "
          f"{platform_themes(run) or 'none'}")
    if missing:
        pytest.skip("; ".join(f"{check} not checked: " + ", ".join(n.reason(qt) for n in lacking)
                              for check, lacking in missing.items()))


def undone(run, made):
    """With the adjustment's override set, the checks ``made`` fail: a GL driver is mapped, a
    second bridge lists the game again."""
    if NO_GL in made:
        assert processes.wait_for(run.gl_drivers, 10), "no GL driver mapped"
    if ONE_APPLICATION in made:
        names = processes.wait_for(lambda: accessibility.applications(run.pid)[1:], 10)
        assert names, "one application of the game's in the accessibility tree"
