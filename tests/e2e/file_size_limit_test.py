# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program writing its trace to a file under a file size limit (``ulimit -f``).

The file already holds nearly as much as the limit allows. The first trace line is cut where the
limit falls, as on a full disk, and the lines after it cannot be written at all; the kernel's
SIGXFSZ must not end the game. It goes on, and a close request ends it with status 0."""

import resource

import accessibility

LIMIT = 1024
"""The largest file the program may write, in bytes."""

ROOM = 20
"""How many bytes of the first trace line fit under the limit."""


def test_the_game_goes_on_at_the_limit(start_game, build_dir, tmp_path):
    path = tmp_path / "trace"
    before = b"-" * (LIMIT - ROOM - 1) + b"\n"
    path.write_bytes(before)

    def limit_file_size():
        resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))

    run = start_game(cwd=build_dir, stdout=open(path, "ab"), preexec=limit_file_size)
    pyatspi = accessibility.atspi()
    run.act(run.find("New Game", pyatspi.ROLE_PUSH_BUTTON), "Press")
    for box in (1, 3, 5):
        run.change_cards(box)
    run.close()
    assert run.wait_exit(10) == 0, run.stderr()

    text = path.read_bytes()
    assert len(text) == LIMIT
    assert text.startswith(before)
    assert text[len(before):].startswith(b"[['"), text[len(before):]
