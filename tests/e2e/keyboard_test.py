# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program played with the keyboard alone on a private X display with a window manager.

Ctrl+N deals, Tab moves from box to box and on to the buttons, Space ticks a box and presses
card change, and each change writes its trace line; the positions are named for a screen reader
by the cards of that line. Played left to right, with -reverse, and at scale factor 2, where the
window must still open wholly on the screen; and once more as a Wayland client of weston, where
the compositor asks the window to close. No play loads a GL driver into the game.

On weston too the boxes and positions are read from the accessibility tree; the window's place on
the screen is checked on X only."""

import re

import pytest

import accessibility
import cards
import desktop
import processes


def play(run, weston=None):
    """One game by keyboard on ``run``, a game started with its trace in a file; on X unless
    ``weston`` is given."""
    if weston:
        weston.wait_toplevel(run)
        run.wait_window()
        weston.activate()
    else:
        x, y, width, height = run.geometry()
        screen_width, screen_height = desktop.SCREEN
        assert x >= 0 and y >= 0 and x + width <= screen_width and y + height <= screen_height, \
            f"the window is not wholly on the screen: {width}x{height} at {x},{y}"
        run.activate()
    pyatspi = accessibility.atspi()
    boxes = [run.find(f"change card {i}", pyatspi.ROLE_CHECK_BOX) for i in range(1, 6)]
    positions = run.positions()

    lines = []

    def next_line():
        """Waits for the next trace line, which must be well formed and name the positions for
        a screen reader, and returns it."""
        number = len(lines) + 1
        text = run.wait_trace_line(number)
        assert re.search("^" + cards.TRACE_LINE.pattern + "$", text)
        spoken = [cards.spoken_name(c) for c in cards.trace_cards(text)]
        names = processes.wait_for(lambda: spoken == [run.name(p) for p in positions], 5)
        assert names, f"the positions are not named as line {number}: {spoken}"
        lines.append(text)
        return text

    def ticked(expected):
        """Waits until exactly the boxes ``expected`` are ticked."""
        wanted = [i in expected for i in range(1, 6)]
        shown = processes.wait_for(lambda: [run.checked(b) for b in boxes] == wanted, 10)
        assert shown, f"not exactly boxes {expected} ticked"

    def kept(before, after, ticked_boxes):
        for i, (a, b) in enumerate(zip(cards.trace_cards(before), cards.trace_cards(after)),
                                   start=1):
            if i not in ticked_boxes:
                assert a == b, f"position {i} changed unticked: {before} -> {after}"

    # The focus starts on box 1; card change is five Tabs on. Nothing ticked: the dealt hand.
    run.keys("ctrl+n", *["Tab"] * 5, "space")
    next_line()

    # Back to box 1 and tick it, on to box 3 and tick it, on to card change and press it. The
    # ticked cards are drawn again, so they may come back; three rounds make that near certain
    # to show as a change at least once.
    changed = False
    for _ in range(3):
        run.keys(*["shift+Tab"] * 5, "space", "Tab", "Tab", "space")
        ticked({1, 3})
        run.keys("Tab", "Tab", "Tab", "space")
        before, again = lines[-1], next_line()
        ticked(set())
        kept(before, again, {1, 3})
        changed |= again != before
    assert changed, "three changes of boxes 1 and 3 changed nothing"

    # On past New Game into the message box, type, and Tab out again to box 1: had the box kept
    # the Tab, the Space would go into it rather than tick box 1. Then a new deal by Ctrl+N and
    # one more change.
    run.keys("Tab", "Tab", "x", "Tab", "space", *["Tab"] * 5, "space")
    kept(lines[-1], next_line(), {1})
    run.keys("ctrl+n", "space")
    assert next_line() != lines[-2], "Ctrl+N dealt the same hand again"

    # The window paints into shared memory; no GL driver was loaded for it.
    assert run.gl_drivers() == [], "GL drivers mapped into the game"

    if weston:
        # The close key of weston_close_key.cpp: weston sends the window xdg_toplevel.close.
        weston.keys("super+shift+q")
        gone = processes.wait_for(lambda: not run.running() or
                                  not weston.shows_window_of(run.pid), 20, step=0.2)
        assert gone, "the window is still on weston 20 s after the close key (" \
            f"{run.waiting_on()}); standard error: {run.stderr()}"
    else:
        run.close()
    status = run.wait_exit(20)
    assert status == 0, "exit status; standard error: " + run.stderr()
    assert len(run.trace()) == 6, "trace lines for 6 card changes"


@pytest.mark.parametrize("args, env", [((), None), (("-reverse", ), None),
                                       ((), {"QT_SCALE_FACTOR": "2"})],
                         ids=["left to right", "-reverse",
                              "scale factor 2, the window wholly on the screen"])
def test_keyboard_play(start_game, build_dir, args, env):
    play(start_game(args, cwd=build_dir, env=env))


def test_keyboard_play_on_weston(start_game, build_dir, weston):
    """As a Wayland client, closed by the compositor."""
    play(start_game(cwd=build_dir, env=weston.env, wait=False), weston)
