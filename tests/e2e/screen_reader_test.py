# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program played by keyboard under Orca, with what Orca says written to a file.

Each deal and each card change is spoken once, wherever the focus is: the five cards left to
right, then the hand's name if it has one, soon after the pause of a change ends. A box says
which card it changes when Tab lands on it, and nothing is said twice for one key press. An Orca
started after the game, which turns accessibility on, finds it and reads the next deal."""

import re
import time

import pytest

import accessibility
import cards
import processes


def button(name):
    """What Orca says as the focus lands on button ``name``: "push button" up to Orca 47,
    "button" from Orca 48 on."""
    return re.compile(re.escape(name) + " (push )?button")


# Card changes tried for a hand with a name, each keeping the cards of repeated ranks.
ROUNDS = 40


def hand(cards, name=""):
    """What the window announces for a hand: ``cards`` as it names them, and the hand's name."""
    return ", ".join(cards) + (". " + name if name else "")


def plain(message):
    """A message without the full stop Orca ends it with, nor the word "notification" Orca
    puts before a notification (where the window announces through one). Orca 48 says that word
    as a message of its own, which is the empty message here."""
    message = message[:-1] if message.endswith(".") else message
    if message == "notification":
        return ""
    return message[len("notification "):] if message.startswith("notification ") else message


def heard(reader, text, since, timeout=10):
    """The time ``text``, a string or a compiled pattern, was first seen said from message
    ``since`` on; fails if it is not said within ``timeout`` seconds."""

    def said():
        for message in map(plain, reader.said(since)):
            if message == text if isinstance(text, str) else text.fullmatch(message):
                return True
        return False

    seen = processes.wait_for(said, timeout, step=0.02)
    assert seen, f"{text!r} unsaid: {reader.said(since)} ({reader.state()})"
    return time.monotonic()


def spoken_once(reader, since, expected):
    """Fails unless, key echo aside, what was said since ``since`` is ``expected``."""
    assert reader.quiet(), f"Orca never fell quiet ({reader.state()})"
    said = [plain(m) for m in reader.speech(since) if plain(m)]
    assert said == expected, f"everything said: {reader.said(since)}"


def test_play_by_ear(screen_reader, start_game):
    """A deal, a box, card changes and the message box, heard through Orca."""
    reader = screen_reader
    opened = reader.mark()
    game_run = start_game()
    game_run.activate()
    pyatspi = accessibility.atspi()
    positions = game_run.widgets(pyatspi.ROLE_IMAGE)
    boxes = [game_run.find(f"change card {i}", pyatspi.ROLE_CHECK_BOX) for i in range(1, 6)]
    message = game_run.find("message")

    def names():
        return [game_run.name(p) for p in positions]

    def hand_name():
        return message.queryText().getText(0, -1)
    # Box 1 has the focus, and before a deal it changes a card back.
    heard(reader, "card back", opened, 20)
    reader.quiet()

    # Ctrl+N: the five new cards, and nothing else, with the focus left on box 1.
    since = reader.mark()
    game_run.keys("ctrl+n")
    assert processes.wait_for(lambda: "card back" not in names(), 10), "no deal"
    dealt = names()
    heard(reader, hand(dealt), since)
    spoken_once(reader, since, [hand(dealt)])

    # Tab to box 2, and on to box 3: each says its name, state and card.
    for box in (2, 3):
        since = reader.mark()
        game_run.keys("Tab")
        heard(reader, dealt[box - 1], since)
        spoken_once(reader, since, [f"change card {box} check box not checked", dealt[box - 1]])

    # Tick it and go on to card change.
    since = reader.mark()
    game_run.keys("space", "Tab", "Tab", "Tab")
    heard(reader, button("card change"), since)
    reader.quiet()

    lines = 0
    name = ""
    for _ in range(ROUNDS):
        since = reader.mark()
        game_run.keys("space")
        lines += 1
        line = game_run.wait_trace_line(lines)
        spoken = [cards.spoken_name(c) for c in cards.trace_cards(line)]
        name = hand_name()
        # How soon is for a benchmark to say, not a test on a shared machine: it must come.
        heard(reader, hand(spoken, name), since, timeout=30)
        spoken_once(reader, since, [hand(spoken, name)])
        if name:
            break
        # Keep the cards of repeated ranks and draw the rest again, through the boxes'
        # own actions, as a screen reader's user may: the focus stays on card change.
        ranks = [c[1:] for c in cards.trace_cards(line)]
        keep = [ranks.count(r) > 1 for r in ranks]
        if not any(keep):
            keep[0] = True
        for box, kept in zip(boxes, keep):
            if not kept:
                game_run.act(box, "Toggle")
        assert processes.wait_for(
            lambda: [game_run.checked(b) for b in boxes] == [not k for k in keep], 10)
    assert name, f"no hand with a name in {ROUNDS} card changes"

    # On to New Game, and to the message box: the hand's name is said once.
    since = reader.mark()
    game_run.keys("Tab")
    heard(reader, button("New Game"), since)
    reader.quiet()
    since = reader.mark()
    game_run.keys("Tab")
    assert processes.wait_for(lambda: reader.speech(since), 10), "the box unspoken"
    assert reader.quiet()
    said = reader.speech(since)
    assert len(said) == len(set(said)), f"said twice: {said}"
    assert sum(name in s for s in said) == 1, f"the name not said once: {said}"

    # Ctrl+N from the message box deals and says only the deal, though the box empties.
    before = names()
    since = reader.mark()
    game_run.keys("ctrl+n")
    assert processes.wait_for(lambda: not hand_name(), 10), "the box kept the name"
    assert processes.wait_for(lambda: names() != before, 10), "no deal"
    heard(reader, hand(names()), since)
    spoken_once(reader, since, [hand(names())])

    game_run.close()
    assert game_run.wait_exit(20) == 0, "exit status: " + game_run.stderr()


@pytest.fixture
def without_root_address(desktop):
    """The accessibility bus's address off the X root window, as where the bus launcher started
    without an X display (on a Wayland session); put back after the test."""
    address = desktop.x.root_property("AT_SPI_BUS")
    desktop.x.set_root_property("AT_SPI_BUS", None)
    yield
    desktop.x.set_root_property("AT_SPI_BUS", address)


@pytest.mark.parametrize("where", ["X", "X, no address on the root window", "Wayland"])
def test_heard_when_the_reader_starts_late(request, desktop, start_game, accessibility_status,
                                          where):
    """Accessibility off as the game starts; Orca, started after, switches it on: the game
    joins the tree, and Orca reads the next deal."""
    accessibility_status(False)
    # Only the status says whether accessibility is on.
    env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None}
    weston = None
    if where == "Wayland":
        weston = request.getfixturevalue("weston")
        env.update(weston.env)
    elif "no address" in where:
        request.getfixturevalue("without_root_address")
    game_run = start_game(env=env, wait=False)
    if weston:
        weston.wait_toplevel(game_run)
    else:
        game_run.wait_window(accessible=False)
    reader = request.getfixturevalue("screen_reader")
    game_run.wait_window(timeout=15)
    if weston:
        weston.activate()
    else:
        game_run.activate()
    reader.quiet()
    positions = game_run.widgets(accessibility.atspi().ROLE_IMAGE)
    since = reader.mark()
    game_run.keys("ctrl+n")
    assert processes.wait_for(lambda: "card back" not in [game_run.name(p) for p in positions],
                              10), "no deal"
    heard(reader, hand([game_run.name(p) for p in positions]), since)
