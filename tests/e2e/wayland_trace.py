# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a game started with WAYLAND_DEBUG=1 and its compositor said over the Wayland protocol,
from the trace libwayland writes to the game's standard error: the size of its buffers, the
minimum size of its window, and who draws its title bar."""

import re

import processes
import sessions

# libwayland names objects wl_buffer@12 up to 1.22, wl_buffer#12 from 1.23 on.
BUFFER = re.compile(r"create_buffer\(new id wl_buffer[@#]\d+, \d+, (\d+), (\d+),")
MIN_SIZE = re.compile(r"xdg_toplevel[@#]\d+\.set_min_size\((\d+), (\d+)\)")
SERVER_SIDE = re.compile(r"zxdg_toplevel_decoration_v1[@#]\d+\.configure\(2\)")


def program_messages(run):
    """What the game wrote on standard error besides the protocol trace."""
    return [line for line in run.stderr().splitlines()
            if line and not re.match(r"\[\s*\d+\.\d+\]", line) and not line.startswith(" ->")]


def first(pattern, run):
    """The two numbers of the first match of ``pattern`` in the protocol trace, or None."""
    found = pattern.search(run.stderr())
    return (int(found[1]), int(found[2])) if found else None


def first_buffer(run):
    """Waits for the game's first Wayland buffer: its size, and the minimum size Qt gave the
    compositor before it (the window opens at that size)."""
    def drawn():
        run.expect_running("before its window showed")
        return first(BUFFER, run)
    buffer = processes.wait_for(drawn, 30)
    assert buffer, "the game made no Wayland buffer: " + run.stderr()[-2000:]
    minimum = first(MIN_SIZE, run)
    assert minimum, "the game gave no minimum size: " + run.stderr()[-2000:]
    return buffer, minimum


def has_title_bar(buffer, minimum):
    """Whether Qt's frame made the buffer larger than the window: by a title bar above and a
    thin border around."""
    return buffer[0] > minimum[0] and buffer[1] - minimum[1] >= sessions.TITLE_BAR
