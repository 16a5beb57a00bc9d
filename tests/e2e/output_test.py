# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program played with clicks while its standard output is closed, /dev/full, a pipe
whose reader has gone, and a pipe read as the game goes on, then closed as a user closes a
window.

Each time the game must go on, exit with status 0 and write nothing of its own to standard
error, and the screen must show every card change happen: the ticks show and go, ticked cards
are replaced and the others stay. Through the live pipe each card change must arrive at once, as
one well-formed line naming the cards on the screen.

Last, a close request made during a card change's pause, with clicks queued behind it, must end
the run at once, after the one line of the change under way.

The controls are found by their accessible names; a picture of the screen tells which card each
position shows, as each card picture has a colour of its own."""

import os
import re
import select
import time

import pytest

import accessibility
import cards
import game as game_module
import processes

# The boxes ticked before each card change.
ROUNDS = ({1, 3}, {2}, {4, 5})


class Controls:
    """A game's controls found by name, and what its window shows."""

    def __init__(self, run):
        self.run = run
        pyatspi = accessibility.atspi()
        self.new_game = run.find("New Game", pyatspi.ROLE_PUSH_BUTTON)
        self.change = run.find("card change", pyatspi.ROLE_PUSH_BUTTON)
        self.boxes = [run.find(f"change card {i}", pyatspi.ROLE_CHECK_BOX) for i in range(1, 6)]
        self.positions = run.positions()
        # The window stays where it opened: where the boxes are need not be asked again.
        self.box_extents = [run.extents(b) for b in self.boxes]
        self.unticked = None

    def look(self):
        """What the positions show, and each box's pixels, in one picture of the window."""
        picture = self.run.screenshot()
        return (self.run.cards_shown(self.positions, picture),
                [picture.region(extents) for extents in self.box_extents])

    def deal(self):
        """Clicks New Game; returns the hand shown, once all five faces are."""
        self.run.click(self.new_game)
        seen = processes.wait_for(lambda: self.dealt(self.look()[0]), 10)
        assert seen, f"New Game dealt no cards: {self.look()[0]}"
        # The boxes as they look unticked, now that New Game has the focus.
        self.unticked = self.look()[1]
        return seen

    @staticmethod
    def dealt(shown):
        return shown if all(s not in (None, "?", "cover") for s in shown) else None

    def ticked(self, expected):
        """Whether exactly the boxes in ``expected`` are ticked, for a screen reader and on the
        screen; returns the hand shown then."""
        states = [self.run.checked(b) for b in self.boxes]
        shown, boxes = self.look()
        looks_ticked = [now != before for now, before in zip(boxes, self.unticked)]
        wanted = [i in expected for i in range(1, 6)]
        return shown if states == wanted and looks_ticked == wanted else None

    def finish(self, timeout):
        """The run must end within ``timeout`` seconds of the close request, with status 0 and
        nothing of its own on standard error."""
        status = self.run.wait_exit(timeout)
        assert status == 0, "exit status; standard error: " + self.run.stderr()
        own = self.run.own_messages()
        assert own == [], "written to standard error"


def play(start_game, stdout, live=None):
    """Three card changes by clicks, each proved on the screen; with ``live``, the read end of
    the program's standard output, each must come as its line at once."""
    game = Controls(start_game(stdout=stdout))
    run = game.run
    game.deal()
    drawn = False
    for round_boxes in ROUNDS:
        before = game.look()[0]
        for i in sorted(round_boxes):
            run.click(game.boxes[i - 1])
        # Off the boxes, so that none of them looks hovered.
        run.click(game.change, move_only=True)
        assert processes.wait_for(lambda: game.ticked(round_boxes), 10), \
            f"ticking boxes {round_boxes} did not show"
        run.desktop.click()
        # Only a card change clears the boxes, a second after the click.
        shown = processes.wait_for(lambda: game.ticked(set()), 10)
        assert shown, "no card change within 10 s of the click"
        assert game.dealt(shown), f"a position shows no card: {shown}"
        for i in range(1, 6):
            if i in round_boxes:
                drawn |= shown[i - 1] != before[i - 1]
            else:
                assert shown[i - 1] == before[i - 1], \
                    f"position {i} changed unticked: {before} -> {shown}"
        names = [run.name(p) for p in game.positions]
        assert names == [cards.spoken_name(c) for c in shown], \
            "the positions are named for other cards than they show"
        if live is not None:
            ready, _, _ = select.select([live], [], [], 10)
            assert ready, "no line within 10 s of a card change"
            line = live.readline().decode()
            assert re.search("^" + cards.TRACE_LINE.pattern + "\n$", line)
            assert cards.trace_cards(line) == shown, "the line is not the hand shown"
    # Five ticked cards were drawn again: all five coming back as they were is a 1 in 52^5
    # chance.
    assert drawn, "no ticked card was ever replaced on the screen"
    run.close()
    game.finish(20)
    if live is not None:
        assert live.read() == b"", "more lines than card changes"


def broken_pipe():
    read_end, write_end = os.pipe()
    os.close(read_end)
    return open(write_end, "wb")


@pytest.mark.parametrize("stdout", [lambda: game_module.CLOSED, lambda: open("/dev/full", "wb"),
                                    broken_pipe],
                         ids=["standard output closed", "standard output /dev/full",
                              "standard output a pipe whose reader has gone"])
def test_broken_output(start_game, stdout):
    play(start_game, stdout())


def test_live(start_game):
    """standard output a pipe read during play"""
    read_end, write_end = os.pipe()
    with open(read_end, "rb", buffering=0) as live:
        play(start_game, open(write_end, "wb"), live)


def test_queued_close(game):
    """a close queued during a pause, five clicks behind it"""
    controls = Controls(game)
    dealt = controls.deal()
    game.click(controls.change)
    clicked = time.monotonic()
    time.sleep(0.2)
    closed_at = time.monotonic()
    game.close()
    game.desktop.click(repeat=5)
    # The pause lasts a second: what was queued later never met it.
    assert time.monotonic() - clicked < 0.9, \
        "the close and clicks took too long to be queued during the pause"
    controls.finish(4)
    ended = time.monotonic() - closed_at
    lines = game.trace()
    assert len(lines) == 1, "lines after a close queued behind one card change"
    assert re.search("^" + cards.TRACE_LINE.pattern + "$", lines[0])
    assert cards.trace_cards(lines[0]) == dealt, "the line is not the hand dealt"
    print(f"the run ended {ended * 1000:.0f} ms after the close request")
