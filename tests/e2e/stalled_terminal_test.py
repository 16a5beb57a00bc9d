# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program writing its trace to a terminal that nobody reads.

The terminal (a pseudo-terminal whose other end the test holds) is filled beforehand until it
has room for only a few more lines, and then the game is played past them. A terminal says
it has room while it has any at all: a write that waits for the rest would freeze the window for
good. The game must go on instead, dropping what cannot go out, without changing the flags of
the descriptor it shares with whoever else uses the terminal. Once the terminal is read again,
the next line arrives whole, and a close request ends the game with status 0."""

import fcntl
import os
import pty
import re
import select

import pytest

import accessibility
import cards

LINE = b"[['S', 1], ['H', 10], ['C', 5], ['D', 13], ['S', 7]]\n"
"""A trace line as long as the longest the game writes."""

CHANGES = 16
"""How many card changes are played on the full terminal: more than the lines it has room for."""


def write_lines(terminal, count=None):
    """Writes ``LINE`` to the terminal named by descriptor ``terminal`` through a descriptor of
    its own opened with O_NONBLOCK, ``count`` times or until one does not fit; returns how many
    went in whole."""
    own = os.open(os.ttyname(terminal), os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
    written = 0
    try:
        while count is None or written < count:
            if os.write(own, LINE) != len(LINE):
                break
            written += 1
    except BlockingIOError:
        pass
    finally:
        os.close(own)
    return written


def drain(master, quiet=0.2):
    """Reads what the terminal holds, until nothing more comes for ``quiet`` seconds: it passes
    on what it holds in steps, as room is made."""
    while select.select([master], [], [], quiet)[0]:
        if not os.read(master, 65536):
            break


@pytest.fixture
def terminal():
    """A pseudo-terminal as (master, terminal) descriptors, closed after the test."""
    master, terminal = pty.openpty()
    yield master, terminal
    os.close(master)
    os.close(terminal)


def test_the_game_goes_on_past_a_full_terminal(start_game, build_dir, terminal):
    master, terminal = terminal
    # Filled to the brim, then read a byte at a time until the terminal says it has room:
    # it gives room back in steps of a few lines.
    assert write_lines(terminal) > 0
    room = select.poll()
    room.register(terminal, select.POLLOUT)
    while not room.poll(50):
        os.read(master, 1)

    flags = fcntl.fcntl(terminal, fcntl.F_GETFL)
    run = start_game(cwd=build_dir, stdout=terminal)
    pyatspi = accessibility.atspi()
    run.act(run.find("New Game", pyatspi.ROLE_PUSH_BUTTON), "Press")
    for change in range(CHANGES):
        run.change_cards(change % 5 + 1)
    # The game's standard output is the test's descriptor, shared.
    assert fcntl.fcntl(terminal, fcntl.F_GETFL) == flags

    drain(master)
    run.change_cards(1)
    text = b""
    # The end of a line cut short before is written on its own and may come alone: read on
    # until a line with something on it has ended.
    while not text.lstrip(b"\r\n").endswith(b"\n") and select.select([master], [], [], 5)[0]:
        text += os.read(master, 65536)
    # The terminal sends each line end as CR LF; a line cut short before ends first.
    assert re.search(r"^(\r\n)?" + cards.TRACE_LINE.pattern + r"\r\n$",
                     text.decode(errors="replace"))
    run.close()
    assert run.wait_exit(10) == 0, run.stderr()
