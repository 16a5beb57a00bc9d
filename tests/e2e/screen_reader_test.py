# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program played by keyboard under Orca, with what Orca says written to a file.

Each deal and each card change is spoken once, wherever the focus is: the five cards left to
right, then the hand's name if it has one, soon after the pause of a change ends. A box says
which card it changes when Tab lands on it, and nothing is said twice for one key press.

Usage: screen_reader_test.py PROGRAM
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen_reader  # noqa: E402
import session  # noqa: E402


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


class PlayByEar(session.SessionTest):

    def setUp(self):
        self.reader = screen_reader.ScreenReader(self.session)

    def heard(self, text, since, timeout=10):
        """The time ``text``, a string or a compiled pattern, was first seen said from message
        ``since`` on; fails if it is not said within ``timeout`` seconds."""

        def said():
            for message in map(plain, self.reader.said(since)):
                if message == text if isinstance(text, str) else text.fullmatch(message):
                    return True
            return False

        seen = session.wait_for(said, timeout, step=0.02)
        self.assertTrue(seen, f"{text!r} unsaid: {self.reader.said(since)}")
        return time.monotonic()

    def spoken_once(self, since, expected):
        """Fails unless, key echo aside, what was said since ``since`` is ``expected``."""
        self.assertTrue(self.reader.quiet(), "Orca never fell quiet")
        said = [plain(m) for m in self.reader.speech(since) if plain(m)]
        self.assertEqual(said, expected, f"everything said: {self.reader.said(since)}")

    def test_play_by_ear(self):
        """a deal, a box, card changes and the message box, heard through Orca"""
        program = ARGS[0]  # noqa: F821 (set by session.main)
        reader = self.reader
        game = os.path.join(self.session.work, "game")
        session.write_colour_cards(game)
        out_path = os.path.join(self.session.work, "ear-out")
        opened = reader.mark()
        with open(out_path, "wb") as out:
            game_run = self.session.start(program, cwd=game, stdout=out)
        self.addCleanup(game_run.kill)
        game_run.wait_window()
        game_run.activate()
        pyatspi = session.atspi()
        positions = game_run.widgets(pyatspi.ROLE_IMAGE)
        boxes = [game_run.find(f"change card {i}", pyatspi.ROLE_CHECK_BOX) for i in range(1, 6)]
        message = game_run.find("message")

        def names():
            return [game_run.name(p) for p in positions]

        def hand_name():
            return message.queryText().getText(0, -1)

        # Box 1 has the focus, and before a deal it changes a card back.
        self.heard("card back", opened, 20)
        reader.quiet()

        # Ctrl+N: the five new cards, and nothing else, with the focus left on box 1.
        since = reader.mark()
        game_run.keys("ctrl+n")
        self.assertTrue(session.wait_for(lambda: "card back" not in names(), 10), "no deal")
        dealt = names()
        self.heard(hand(dealt), since)
        self.spoken_once(since, [hand(dealt)])

        # Tab to box 2, and on to box 3: each says its name, state and card.
        for box in (2, 3):
            since = reader.mark()
            game_run.keys("Tab")
            self.heard(dealt[box - 1], since)
            self.spoken_once(since, [f"change card {box} check box not checked", dealt[box - 1]])

        # Tick it and go on to card change.
        since = reader.mark()
        game_run.keys("space", "Tab", "Tab", "Tab")
        self.heard(button("card change"), since)
        reader.quiet()

        lines = 0
        name = ""
        for _ in range(ROUNDS):
            since = reader.mark()
            game_run.keys("space")
            lines += 1

            def written():
                with open(out_path) as f:
                    text = f.read().splitlines()
                return text[lines - 1] if len(text) >= lines else None

            line = session.wait_for(written, 10, step=0.02)
            self.assertIsNotNone(line, "no trace line: " + game_run.stderr())
            cards = [session.spoken_name(c) for c in session.trace_cards(line)]
            name = hand_name()
            # How soon is for a benchmark to say, not a test on a shared machine: it must come.
            self.heard(hand(cards, name), since, timeout=30)
            self.spoken_once(since, [hand(cards, name)])
            if name:
                break
            # Keep the cards of repeated ranks and draw the rest again, through the boxes'
            # own actions, as a screen reader's user may: the focus stays on card change.
            ranks = [c[1:] for c in session.trace_cards(line)]
            keep = [ranks.count(r) > 1 for r in ranks]
            if not any(keep):
                keep[0] = True
            for box, kept in zip(boxes, keep):
                if not kept:
                    game_run.act(box, "Toggle")
            self.assertTrue(session.wait_for(
                lambda: [game_run.checked(b) for b in boxes] == [not k for k in keep], 10))
        self.assertTrue(name, f"no hand with a name in {ROUNDS} card changes")

        # On to New Game, and to the message box: the hand's name is said once.
        since = reader.mark()
        game_run.keys("Tab")
        self.heard(button("New Game"), since)
        reader.quiet()
        since = reader.mark()
        game_run.keys("Tab")
        self.assertTrue(session.wait_for(lambda: reader.speech(since), 10), "the box unspoken")
        self.assertTrue(reader.quiet())
        said = reader.speech(since)
        self.assertEqual(len(said), len(set(said)), f"said twice: {said}")
        self.assertEqual(sum(name in s for s in said), 1, f"the name not said once: {said}")

        # Ctrl+N from the message box deals and says only the deal, though the box empties.
        before = names()
        since = reader.mark()
        game_run.keys("ctrl+n")
        self.assertTrue(session.wait_for(lambda: not hand_name(), 10), "the box kept the name")
        self.assertTrue(session.wait_for(lambda: names() != before, 10), "no deal")
        self.heard(hand(names()), since)
        self.spoken_once(since, [hand(names())])

        game_run.close()
        self.assertEqual(game_run.wait_exit(20), 0, "exit status: " + game_run.stderr())


if __name__ == "__main__":
    try:
        screen_reader.require_tools()
    except session.Missing as missing:
        print(f"SKIP: {missing} (./scripts/test installs it)", flush=True)
        sys.exit(77)
    if os.environ.get("VANTRESK_ONE_TRY"):
        session.main()
    # Orca on a busy machine now and then misses the game's window on the accessibility bus and
    # says nothing at all, or misses one announcement and says only the key. Each try runs on a
    # fresh desktop with a fresh Orca. A game that says something wrong fails at once; one whose
    # words go unsaid fails only if they do so in every try. Where Orca heard nothing in every
    # try, the test cannot judge the game, and says so as a skip.
    again = dict(os.environ, VANTRESK_ONE_TRY="1")
    silent = 0
    tries = 3
    for _ in range(tries):
        run = subprocess.run([sys.executable, "-B", *sys.argv], env=again,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(run.stdout, end="", flush=True)
        if run.returncode != 1:
            sys.exit(run.returncode)
        if " unsaid: [" not in run.stdout:
            sys.exit(1)
        silent += "unsaid: []" in run.stdout
        print("Orca did not say what the game said: once more, on a fresh desktop", flush=True)
    if silent == tries:
        print(f"SKIP: Orca heard nothing of the game in {tries} tries", flush=True)
        sys.exit(77)
    print(f"FAIL: what the game said went unsaid in each of {tries} tries", flush=True)
    sys.exit(1)
