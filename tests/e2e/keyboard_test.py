# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program played with the keyboard alone on a private X display with a window manager.

Ctrl+N deals, Tab moves from box to box and on to the buttons, Space ticks a box and presses
card change, and each change writes its trace line; the positions are named for a screen reader
by the cards of that line. Played left to right, with -reverse, and at scale factor 2, where the
window must still open wholly on the screen; and once more as a Wayland client of weston, where
the compositor asks the window to close. No play loads a GL driver into the game.

On weston the game is played as a sighted player plays it, keys in and trace lines out, without
AT-SPI: Qt 5.15.15's bridge (Debian 13 and unstable) asks the registry for its place before it
has reached the accessibility bus, and never asks again, so a Qt 5 window on Wayland is not on
the bus there. The names are checked on X.

Usage: keyboard_test.py PROGRAM CARD_FOLDER_PARENT [WESTON_CLOSE_KEY_MODULE]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session  # noqa: E402


class KeyboardPlay(session.SessionTest):

    def play(self, args=(), env=None, weston=None):
        """One game by keyboard; on X unless ``weston`` is given."""
        program, game = ARGS[0], ARGS[1]  # noqa: F821 (set by session.main)
        out_path = os.path.join(self.session.work, "out")
        with open(out_path, "wb") as out:
            game_run = self.session.start(program, args, cwd=game, stdout=out,
                                          env=dict(env or {}, **(weston.env if weston else {})))
        self.addCleanup(game_run.kill)

        if weston:
            weston.wait_toplevel(game_run)
            weston.activate()
            boxes = positions = None
        else:
            game_run.wait_window()
            x, y, width, height = game_run.geometry()
            screen_width, screen_height = session.SCREEN
            self.assertTrue(
                x >= 0 and y >= 0 and x + width <= screen_width and y + height <= screen_height,
                f"the window is not wholly on the screen: {width}x{height} at {x},{y}")
            game_run.activate()
            pyatspi = session.atspi()
            boxes = [game_run.find(f"change card {i}", pyatspi.ROLE_CHECK_BOX)
                     for i in range(1, 6)]
            positions = game_run.positions()

        lines = []

        def next_line():
            """Waits for the next trace line, which must be well formed and name the positions
            for a screen reader, and returns it."""
            number = len(lines) + 1

            def written():
                with open(out_path) as f:
                    text = f.read().splitlines()
                return text[number - 1] if len(text) >= number else None

            text = session.wait_for(written, 10)
            self.assertIsNotNone(text, f"no trace line {number} within 10 s; standard error: "
                                 f"{game_run.stderr()}")
            self.assertRegex(text, "^" + session.TRACE_LINE.pattern + "$")
            if positions:
                spoken = [session.spoken_name(c) for c in session.trace_cards(text)]
                names = session.wait_for(
                    lambda: spoken == [game_run.name(p) for p in positions], 5)
                self.assertTrue(names, f"the positions are not named as line {number}: {spoken}")
            lines.append(text)
            return text

        def ticked(expected):
            """Waits until exactly the boxes ``expected`` are ticked; without AT-SPI the next
            trace line tells instead."""
            if boxes is None:
                return
            wanted = [i in expected for i in range(1, 6)]
            shown = session.wait_for(lambda: [game_run.checked(b)
                                              for b in boxes] == wanted, 10)
            self.assertTrue(shown, f"not exactly boxes {expected} ticked")

        def kept(before, after, ticked_boxes):
            for i, (a, b) in enumerate(zip(session.trace_cards(before),
                                           session.trace_cards(after)), start=1):
                if i not in ticked_boxes:
                    self.assertEqual(a, b, f"position {i} changed unticked: {before} -> {after}")

        # The focus starts on box 1; card change is five Tabs on. Nothing ticked: the dealt hand.
        game_run.keys("ctrl+n", *["Tab"] * 5, "space")
        next_line()

        # Back to box 1 and tick it, on to box 3 and tick it, on to card change and press it. The
        # ticked cards are drawn again, so they may come back; three rounds make that near
        # certain to show as a change at least once.
        changed = False
        for _ in range(3):
            game_run.keys(*["shift+Tab"] * 5, "space", "Tab", "Tab", "space")
            ticked({1, 3})
            game_run.keys("Tab", "Tab", "Tab", "space")
            before, again = lines[-1], next_line()
            ticked(set())
            kept(before, again, {1, 3})
            changed |= again != before
        self.assertTrue(changed, "three changes of boxes 1 and 3 changed nothing")

        # On past New Game into the message box, type, and Tab out again to box 1: had the box
        # kept the Tab, the Space would go into it rather than tick box 1. Then a new deal by
        # Ctrl+N and one more change.
        game_run.keys("Tab", "Tab", "x", "Tab", "space", *["Tab"] * 5, "space")
        kept(lines[-1], next_line(), {1})
        game_run.keys("ctrl+n", "space")
        self.assertNotEqual(next_line(), lines[-2], "Ctrl+N dealt the same hand again")

        # The window paints into shared memory; no GL driver was loaded for it.
        self.assertEqual(game_run.gl_drivers(), [], "GL drivers mapped into the game")

        if weston:
            # The close key of weston_close_key.cpp: weston sends the window xdg_toplevel.close.
            weston.keys("super+shift+q")
            gone = session.wait_for(lambda: not game_run.running() or
                                    not weston.shows_window_of(game_run.pid), 20, step=0.2)
            self.assertTrue(gone, "the window is still on weston 20 s after the close key ("
                            f"{game_run.waiting_on()}); standard error: {game_run.stderr()}")
        else:
            game_run.close()
        status = game_run.wait_exit(20)
        self.assertEqual(status, 0, "exit status; standard error: " + game_run.stderr())
        with open(out_path) as f:
            self.assertEqual(len(f.read().splitlines()), 6, "trace lines for 6 card changes")

    def test_left_to_right(self):
        """keyboard play, left to right"""
        self.play()

    def test_reverse(self):
        """keyboard play, -reverse"""
        self.play(["-reverse"])

    def test_scale_2(self):
        """keyboard play at scale factor 2, the window wholly on the screen"""
        self.play(env={"QT_SCALE_FACTOR": "2"})

    def test_weston(self):
        """keyboard play on weston, as a Wayland client, closed by the compositor"""
        if len(ARGS) < 3:  # noqa: F821
            self.skipTest("weston's close key was not built: no libweston-dev (see the configure "
                          "output)")
        self.play(weston=self.weston(modules=[ARGS[2]]))  # noqa: F821


if __name__ == "__main__":
    session.main()
