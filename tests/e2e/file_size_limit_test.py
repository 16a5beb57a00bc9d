# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program writing its trace to a file under a file size limit (``ulimit -f``).

The file already holds nearly as much as the limit allows. The first trace line is cut where the
limit falls, as on a full disk, and the lines after it cannot be written at all; the kernel's
SIGXFSZ must not end the game. It goes on, and a close request ends it with status 0.

Usage: file_size_limit_test.py PROGRAM CARD_FOLDER_PARENT
"""

import os
import resource
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session  # noqa: E402

LIMIT = 1024
"""The largest file the program may write, in bytes."""

ROOM = 20
"""How many bytes of the first trace line fit under the limit."""


class FileSizeLimit(session.SessionTest):

    def test_the_game_goes_on_at_the_limit(self):
        """a file size limit cuts the trace as a full disk does, and the game goes on"""
        program, game = ARGS  # noqa: F821 (set by session.main)
        path = os.path.join(self.session.work, "trace")
        before = b"-" * (LIMIT - ROOM - 1) + b"\n"
        with open(path, "wb") as out:
            out.write(before)

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))

        with open(path, "ab") as out:
            run = self.session.start(program, cwd=game, stdout=out, preexec=limit_file_size)
        self.addCleanup(run.kill)
        run.wait_window()
        pyatspi = session.atspi()
        run.act(run.find("New Game", pyatspi.ROLE_PUSH_BUTTON), "Press")
        for box in (1, 3, 5):
            run.change_cards(box)
        run.close()
        self.assertEqual(run.wait_exit(10), 0, run.stderr())

        with open(path, "rb") as written:
            text = written.read()
        self.assertEqual(len(text), LIMIT)
        self.assertTrue(text.startswith(before))
        self.assertTrue(text[len(before):].startswith(b"[['"), text[len(before):])


if __name__ == "__main__":
    session.main()
