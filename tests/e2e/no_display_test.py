# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program started where it finds no display: with neither DISPLAY nor
WAYLAND_DISPLAY set, as over SSH; with ``-display`` naming a display nobody serves; and with
``-platform nonsense``. Each time it must end at once with status 1, not abort, and say so in
one line of its own on standard error, last, after whatever Qt says. A display that is there
must not be affected: there the game opens its window and a close request ends it with 0.

Usage: no_display_test.py PROGRAM CARD_FOLDER_PARENT
"""

import os
import resource
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session  # noqa: E402

LINE = "vantresk: cannot open the window: no display or windowing system could be reached"

# Nothing of the session may tell Qt where a display is.
NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None,
              "XDG_SESSION_TYPE": None, "XAUTHORITY": None}


def unserved_display():
    """An X display number that no server on this machine has taken."""
    for number in range(200, 1000):
        if not any(os.path.exists(p) for p in (f"/tmp/.X11-unix/X{number}",
                                                f"/tmp/.X{number}-lock")):
            return f":{number}"
    raise AssertionError("every display number is taken")


def no_core_dump():
    # A program that still aborts must not leave a core dump behind.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class NoDisplay(session.SessionTest):

    def test_without_a_display_one_line_and_status_1(self):
        """without a display: one line on standard error, and exit status 1"""
        program, game = ARGS  # noqa: F821 (set by session.main)
        for name, args in (("no display set", ()),
                           ("a display nobody serves", ("-display", unserved_display())),
                           ("a platform Qt does not have", ("-platform", "nonsense"))):
            with self.subTest(name):
                run = self.session.start(program, args, cwd=game, env=NO_DISPLAY,
                                         preexec=no_core_dump)
                self.addCleanup(run.kill)
                status = run.wait_exit(30)
                lines = run.stderr().splitlines()
                self.assertEqual(status, 1, run.stderr())
                self.assertEqual(lines[-1:], [LINE])
                self.assertEqual(lines.count(LINE), 1)

    def test_a_display_that_is_there_is_used(self):
        """with a display the window opens and a close ends the game with 0"""
        program, game = ARGS  # noqa: F821 (set by session.main)
        run = self.session.start(program, cwd=game)
        self.addCleanup(run.kill)
        run.wait_window()
        run.close()
        self.assertEqual(run.wait_exit(10), 0, run.stderr())
        self.assertNotIn(LINE, run.stderr())


if __name__ == "__main__":
    session.main()
