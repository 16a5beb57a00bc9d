# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game under each Qt integration a Debian desktop brings, each on one window manager or
compositor that uses it, with the variables that desktop's session sets: GTK's platform theme
under GNOME (mutter's Xwayland) and Xfce (xfwm4), Plasma's under kwin, LXQt's under openbox,
and none under sway and a bare openbox.

In each the window manager or compositor gives the window a title bar, no GL driver is mapped,
the accessibility tree holds one application for the game, and a deal is played through it:
New Game, a card change and its trace line, the positions named for its cards. Where the
desktop's own platform theme is installed for the game's Qt, the game loads it."""
import glob
import os
import re

import pytest

import accessibility
import cards
import processes

GTK = "libqgtk3"
"""Qt's GTK platform theme, which Qt loads under GNOME, Xfce and their kin: whether the game
keeps it is the game's own choice, so its loading is not checked."""

# Each desktop: the session its programs run in, from the fixtures' compositor or window
# manager, and the file name of the platform theme Qt is to load there ("" for none).
DESKTOPS = {
    "GNOME on Xwayland": (lambda get: get("mutter").xwayland_session(), GTK),
    "Xfce": (lambda get: get("xfwm4"), GTK),
    "Plasma on Wayland": (lambda get: get("kwin").wayland_session(), "KDEPlasmaPlatformTheme"),
    "LXQt": (lambda get: get("lxqt"), "libqtlxqt"),
    "sway": (lambda get: get("sway").wayland_session(), ""),
    "openbox": (lambda get: get("openbox"), ""),
}


@pytest.fixture(params=list(DESKTOPS))
def desktop_session(request):
    """The session of one desktop of ``DESKTOPS``, and the platform theme Qt is to load in it."""
    make, theme = DESKTOPS[request.param]
    return make(request.getfixturevalue), theme


def platform_themes(run):
    """The file names of the Qt platform theme plugins mapped into the game."""
    return sorted(os.path.basename(p) for p in run.mapped_files() if "/platformthemes/" in p)


def installed(theme, qt):
    """Whether a platform theme of that name is installed for Qt ``qt`` (a version)."""
    return bool(glob.glob(f"/usr/lib/*/qt{qt[0]}/plugins/platformthemes/{theme}*.so"))


def test_desktop(start_game, desktop_session):
    session, theme = desktop_session
    run = start_game(session=session, wait=False)
    print(f"{session.name}: title bar {session.title_bar(run)}")
    run.wait_accessible()

    pyatspi = accessibility.atspi()
    positions = run.positions()
    run.act(run.find("New Game", pyatspi.ROLE_PUSH_BUTTON), "Press")
    run.change_cards(1, 3)
    line = run.wait_trace_line(1)
    assert re.fullmatch(cards.TRACE_LINE, line), line
    spoken = [cards.spoken_name(c) for c in cards.trace_cards(line)]
    assert processes.wait_for(lambda: [run.name(p) for p in positions] == spoken, 5), \
        f"the positions are not named as the line: {spoken}"

    run.expect_running("in " + session.name)
    assert run.gl_drivers() == [], "GL drivers mapped into the game"
    # Late enough for a second accessibility bridge in the process to have registered too.
    names = accessibility.applications(run.pid)
    assert len(names) == 1, f"applications of the game's in the accessibility tree: {names}"
    loaded = platform_themes(run)
    qt = run.qt_version()
    if theme == "":
        assert loaded == [], f"platform themes loaded where the desktop brings none: {loaded}"
    elif theme != GTK and installed(theme, qt):
        assert [t for t in loaded if t.startswith(theme)], \
            f"{theme} is installed for Qt {qt[0]} but not loaded: {loaded}"
    print(f"Qt {'.'.join(map(str, qt))}, platform themes loaded: {loaded or 'none'}")
