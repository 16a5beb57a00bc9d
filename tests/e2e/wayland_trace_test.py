# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reading of libwayland's protocol trace (wayland_trace), on lines each libwayland wrote
for the game on weston: Debian 12's 1.21, Debian 13's 1.23 and unstable's 1.26, the last also
in colour and with the thread. Lines that weston never made the game print (a discarded event,
the decoration's configure) are written as those versions' formats print them."""
import pytest

import wayland_trace

COLOUR_1_26 = ("\x1b[32m[02:39:27.419570] \x1b[36mTID#23182 \x1b[33m{Default Queue} "
               "\x1b[31m\x1b[0m -> \x1b[34mwl_shm_pool\x1b[35m#14\x1b[36m.create_buffer\x1b[0m"
               "(new id wl_buffer#15, 0, 398, 240, 1592, 0)\x1b[0m")

TRACE = [
    # (libwayland, a line it wrote, the buffer size or the minimum size in it)
    ("1.21", "[1192953.491]  -> wl_shm_pool@14.create_buffer(new id wl_buffer@15, 0, 398, 240, "
             "1592, 0)", (398, 240)),
    ("1.21", "[1192952.611]  -> xdg_toplevel@13.set_min_size(392, 207)", (392, 207)),
    ("1.21", "[1192944.783] wl_display@1.delete_id(3)", None),
    # For the first 1000 s of each 2^32 microseconds the milliseconds are padded.
    ("1.21", "[ 998765.432] wl_callback@16.done(600650)", None),
    ("1.21", "[1192965.120] discarded [zombie]@16.[event 0](0 fd, 12 byte)", None),
    ("1.23", "[1196958.652] {Default Queue}  -> wl_shm_pool#14.create_buffer(new id wl_buffer#15, "
             "0, 398, 240, 1592, 0)", (398, 240)),
    ("1.23", "[1196957.880] {Default Queue}  -> xdg_toplevel#13.set_min_size(392, 207)",
     (392, 207)),
    ("1.23", "[1196950.149] {Display Queue} wl_display#1.delete_id(3)", None),
    ("1.23", "[1196950.163] {Default Queue}  -> wl_registry#2.bind(1, \"wl_compositor\", 4, "
             "new id [unknown]#4)", None),
    ("1.23", "[1196971.005] {Default Queue} discarded wl_callback#16.done(600650)", None),
    ("1.26", "[02:39:17.925327] {Default Queue}  -> wl_shm_pool#14.create_buffer(new id "
             "wl_buffer#15, 0, 398, 240, 1592, 0)", (398, 240)),
    ("1.26", "[02:39:17.924559] {Default Queue}  -> xdg_toplevel#13.set_min_size(392, 207)",
     (392, 207)),
    ("1.26", "[02:39:17.916667] {Display Queue} wl_display#1.delete_id(3)", None),
    ("1.26", "[02:39:30.208811] discarded [unknown]#16.[event 0](0 fd, 12 byte)", None),
    ("1.26", COLOUR_1_26, (398, 240)),
    ("1.26", "[02:39:27.410349] TID#23182 {Display Queue} wl_display#1.delete_id(3)", None),
]

PROGRAM = [
    # Lines of the game's own, or of Qt's for it, which must not be taken for the trace.
    "qt.qpa.wayland: Wayland does not support QWindow::requestActivate()",
    "Warning: Ignoring XDG_SESSION_TYPE=wayland on Gnome. Use QT_QPA_PLATFORM=wayland to run "
    "on Wayland anyway.",
    "[1192953.491] a message that only starts like the trace",
]


@pytest.mark.parametrize("version, line, size", TRACE)
def test_trace_line(version, line, size):
    """Each line of the trace is told from the program's, with or without colours, and the
    buffer and minimum sizes are read from it."""
    assert wayland_trace.split(line) == ([wayland_trace.COLOUR.sub("", line)], []), version
    assert wayland_trace.program_messages(line) == []
    found = wayland_trace.first(wayland_trace.BUFFER, line) or \
        wayland_trace.first(wayland_trace.MIN_SIZE, line)
    assert found == size


@pytest.mark.parametrize("line", PROGRAM)
def test_program_line(line):
    """The program's own lines are kept whole, and nothing is read from them."""
    assert wayland_trace.split(line) == ([], [line])


@pytest.mark.parametrize("configure", [
    "[1193002.117] zxdg_toplevel_decoration_v1@19.configure(2)",
    "[1196990.340] {Default Queue} zxdg_toplevel_decoration_v1#19.configure(2)",
    "[02:40:03.557012] {Default Queue} zxdg_toplevel_decoration_v1#19.configure(2)",
])
def test_server_side_decoration(configure):
    """The compositor's word that it draws the title bar is found in each format, and the
    client-side mode (1) is not taken for it."""
    assert wayland_trace.has(wayland_trace.SERVER_SIDE, configure)
    assert not wayland_trace.has(wayland_trace.SERVER_SIDE, configure.replace("(2)", "(1)"))


def test_mixed_stream():
    """A whole standard error: the trace of one version interleaved with the program's own
    lines, in order, blank lines dropped."""
    stderr = "\n".join([TRACE[10][1], PROGRAM[0], "", TRACE[11][1], PROGRAM[1], COLOUR_1_26])
    trace, others = wayland_trace.split(stderr)
    assert others == PROGRAM[:2]
    assert len(trace) == 3 and "\x1b" not in "".join(trace)
    assert wayland_trace.first(wayland_trace.BUFFER, stderr) == (398, 240)
