# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Wayland protocol trace libwayland writes on standard error under WAYLAND_DEBUG, told
apart from the program's own messages, and what the tests read in it, in the trace of every
libwayland from 1.21 (Debian 12) to 1.26 (Debian unstable)."""
import re

COLOUR = re.compile(r"\x1b\[[0-9;]*m")
"""The colours libwayland 1.26 gives the trace on a terminal or with FORCE_COLOR set."""

LINE = re.compile(r"""
    \[(?:\ *\d+\.\d{3}|\d{2}:\d{2}:\d{2}\.\d{6})\]\   # milliseconds to 1.23, time of day in 1.26
    (?:TID\#\d+\ )?                                   # the thread (1.26, WAYLAND_DEBUG=1,thread_id)
    (?:\{[^}]*\}\ )?                                  # the event queue, if named (1.23 on)
    (?:discarded\ )?                                  # an event for an object gone or unknown
    (?:\ ->\ )?                                       # a request, where not an event
    (?:\w+|\[\w+\])[@\#]\d+                           # the object: wl_surface@3 to 1.22, then #3
    \.(?:\w+|\[event\ \d+\])\(                        # the message
    """, re.VERBOSE)
"""The start of a line of the trace, without its colours."""

OBJECT = r"[@#]\d+"
BUFFER = re.compile(r"create_buffer\(new id wl_buffer" + OBJECT + r", \d+, (\d+), (\d+),")
"""A buffer made in a pool: its width and height."""
MIN_SIZE = re.compile(r"xdg_toplevel" + OBJECT + r"\.set_min_size\((\d+), (\d+)\)")
"""The minimum size a window asks for: its width and height."""
SERVER_SIDE = re.compile(r"zxdg_toplevel_decoration_v1" + OBJECT + r"\.configure\(2\)")
"""The compositor saying it draws the window's decoration."""


def split(text):
    """The lines of ``text``, a program's standard error: those of the trace, without their
    colours, and the program's own, as two lists."""
    trace, others = [], []
    for line in text.splitlines():
        plain = COLOUR.sub("", line)
        if LINE.match(plain):
            trace.append(plain)
        elif line:
            others.append(line)
    return trace, others


def protocol(text):
    """The trace in ``text``, a program's standard error, one line each, without colours."""
    return "\n".join(split(text)[0])


def program_messages(text):
    """What the program wrote in ``text``, its standard error, besides the trace."""
    return split(text)[1]


def has(pattern, text):
    """Whether ``pattern`` is found in the trace of ``text``."""
    return pattern.search(protocol(text)) is not None


def first(pattern, text):
    """The two numbers of the first match of ``pattern`` in the trace of ``text``, or None."""
    found = pattern.search(protocol(text))
    return (int(found[1]), int(found[2])) if found else None
