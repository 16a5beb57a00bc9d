# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program writing its trace to a reader that pauses: a terminal stopped with Ctrl+S, a
terminal nobody reads until it is full, and a pipe another writer has filled.

The window answers throughout, as each card change is played to its end through the
accessibility tree. Once the reader reads again, every line comes out, whole and in order: while
the game plays on, and after a close or SIGTERM, for which the game waits a moment with its
window gone. A close then ends with status 0 and a signal as the signal does. Lines the reader
has not taken by then are counted on standard error, and the writer held in the kernel's wait for
them does not hold the exit. A signal during a card change's pause lets the change finish and
write its line first. The descriptor the game shares with the terminal keeps its flags."""

import fcntl
import os
import pty
import select
import signal
import termios
import time

import pytest

import accessibility
import cards
import processes

def fill(fd):
    """Writes line ends to what descriptor ``fd`` names, through a descriptor of its own opened
    with O_NONBLOCK, until no more fit: the reader will meet empty lines before the game's."""
    own = os.open(f"/proc/self/fd/{fd}", os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
    try:
        while os.write(own, b"\n" * 64):
            pass
    except BlockingIOError:
        pass
    finally:
        os.close(own)


def read_lines(fd, count, timeout=10):
    """The lines with something on them read from ``fd`` until ``count`` have ended or
    ``timeout`` seconds have passed, without line ends (a terminal's are CR LF)."""
    text = b""

    def lines():
        ended = text[:text.rfind(b"\n") + 1]
        return [line for line in ended.replace(b"\r", b"").decode().split("\n") if line]

    end = time.monotonic() + timeout
    while len(lines()) < count and time.monotonic() < end:
        if select.select([fd], [], [], 0.1)[0]:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            text += chunk
    return lines()


def nothing_to_read(fd):
    return not select.select([fd], [], [], 0)[0]


def play(run, changes):
    """New Game, then ``changes`` card changes, the n-th (from 0) with box n % 5 + 1 ticked.
    Each change is played to its end: the window answered."""
    pyatspi = accessibility.atspi()
    run.act(run.find("New Game", pyatspi.ROLE_PUSH_BUTTON), "Press")
    for change in range(changes):
        run.change_cards(change % 5 + 1)


def assert_in_order(lines, changes):
    """The lines of ``play``'s changes, all there and whole: each but the first kept every card
    of the line before but the one its change ticked."""
    assert len(lines) == changes, lines
    hands = []
    for line in lines:
        assert cards.TRACE_LINE.fullmatch(line), line
        hands.append(cards.trace_cards(line))
    for change in range(1, changes):
        ticked = change % 5
        kept = [c for i, c in enumerate(hands[change]) if i != ticked]
        before = [c for i, c in enumerate(hands[change - 1]) if i != ticked]
        assert kept == before, f"line {change + 1} is not the change after line {change}"


@pytest.fixture
def terminal():
    """A pseudo-terminal as (master, terminal) descriptors, closed after the test. The test holds
    the master end: it reads what the game writes, or does not."""
    master, terminal = pty.openpty()
    yield master, terminal
    os.close(master)
    os.close(terminal)


@pytest.fixture
def pipe():
    """A pipe as (read end, write end), closed after the test."""
    read_end, write_end = os.pipe()
    yield read_end, write_end
    for fd in read_end, write_end:
        try:
            os.close(fd)
        except OSError:
            pass


def start_on(start_game, build_dir, fd, weston=None):
    """The game with ``fd`` as its standard output, on X or, given ``weston``, as its client."""
    if weston is None:
        return start_game(cwd=build_dir, stdout=fd)
    run = start_game(cwd=build_dir, stdout=fd, env=weston.env, wait=False)
    weston.wait_toplevel(run)
    return run.wait_window()


def close(run, weston=None):
    if weston is None:
        run.close()
    else:
        # The close key of weston_close_key.cpp: weston sends the window xdg_toplevel.close.
        weston.keys("super+shift+q")


@pytest.mark.parametrize("pause", ["Ctrl+S", "full"])
def test_a_terminal_read_again_gets_every_line(start_game, build_dir, terminal, pause):
    """Stopped with Ctrl+S, or filled to the brim and left unread."""
    master, terminal = terminal
    if pause == "Ctrl+S":
        termios.tcflow(terminal, termios.TCOOFF)
    else:
        fill(terminal)
    flags = fcntl.fcntl(terminal, fcntl.F_GETFL)
    run = start_on(start_game, build_dir, terminal)
    changes = 6 if pause == "Ctrl+S" else 16
    play(run, changes)
    assert fcntl.fcntl(terminal, fcntl.F_GETFL) == flags
    if pause == "Ctrl+S":
        assert nothing_to_read(master)
        termios.tcflow(terminal, termios.TCOON)
    assert_in_order(read_lines(master, changes), changes)
    run.close()
    assert run.wait_exit(10) == 0, run.stderr()
    assert run.own_messages() == []


def test_a_full_pipe_drained_gets_every_line(start_game, build_dir, pipe):
    read_end, write_end = pipe
    fill(write_end)
    run = start_on(start_game, build_dir, write_end)
    # The game's end of the pipe is its own: it alone keeps the reader from meeting the end.
    os.close(write_end)
    play(run, 4)
    assert_in_order(read_lines(read_end, 4), 4)
    run.close()
    assert run.wait_exit(10) == 0, run.stderr()


@pytest.mark.parametrize("end, where", [("close", "X"), ("SIGTERM", "X"), ("close", "weston"),
                                       ("SIGTERM", "weston")])
def test_lines_held_at_the_end_come_out(start_game, build_dir, terminal, end, where, request):
    """Four card changes under Ctrl+S, then a close or SIGTERM, then Ctrl+Q half a second
    later."""
    weston = request.getfixturevalue("weston") if where == "weston" else None
    master, terminal = terminal
    termios.tcflow(terminal, termios.TCOOFF)
    run = start_on(start_game, build_dir, terminal, weston)
    play(run, 4)
    ended = time.monotonic()
    if end == "close":
        close(run, weston)
    else:
        run.process.send_signal(signal.SIGTERM)
    # Gone long before the two seconds the game gives the reader.
    if weston is None:
        x = run.x
        gone = processes.wait_for(lambda: not any(x.viewable(w) for w in x.windows_of(run.pid)),
                                  1.2)
    else:
        gone = processes.wait_for(lambda: not weston.shows_window_of(run.pid), 1.2)
    assert gone, f"the window is still shown 1.2 s after {end}: {run.waiting_on()}"
    time.sleep(max(0, ended + 0.5 - time.monotonic()))
    run.expect_running(f"half a second after {end}, with lines waiting for the reader")
    termios.tcflow(terminal, termios.TCOON)
    assert_in_order(read_lines(master, 4), 4)
    status = run.wait_exit(10)
    assert status == (0 if end == "close" else -signal.SIGTERM), run.stderr()


@pytest.mark.parametrize("end, where", [("close", "X"), ("SIGTERM", "weston")])
def test_lines_never_read_are_counted_at_the_end(start_game, build_dir, terminal, end, where,
                                                 request):
    """Two card changes under Ctrl+S, then a close or SIGTERM, and the reader never reads
    again."""
    weston = request.getfixturevalue("weston") if where == "weston" else None
    _, terminal = terminal
    termios.tcflow(terminal, termios.TCOOFF)
    run = start_on(start_game, build_dir, terminal, weston)
    play(run, 2)
    if end == "close":
        close(run, weston)
    else:
        run.process.send_signal(signal.SIGTERM)
    status = run.wait_exit(10)
    assert status == (0 if end == "close" else -signal.SIGTERM), run.stderr()
    assert run.own_messages() == [
        "vantresk: 2 trace lines dropped while standard output was not read"]


@pytest.mark.parametrize("number", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP],
                         ids=lambda n: signal.Signals(n).name)
def test_a_signal_during_the_pause_lets_the_change_finish(game, number):
    pyatspi = accessibility.atspi()
    game.act(game.find("New Game", pyatspi.ROLE_PUSH_BUTTON), "Press")
    box = game.find("change card 2", pyatspi.ROLE_CHECK_BOX)
    game.act(box, "Toggle")
    assert processes.wait_for(lambda: game.checked(box), 5)
    # Pressed through the accessibility tree, a button clicks a tenth of a second later: the
    # signal comes about halfway through the one-second pause.
    game.act(game.find("card change", pyatspi.ROLE_PUSH_BUTTON), "Press")
    time.sleep(0.6)
    game.process.send_signal(number)
    sent = time.monotonic()
    assert game.wait_exit(10) == -number, game.stderr()
    # Had the pause been over, the game would have ended at once.
    assert time.monotonic() - sent >= 0.2, "the signal came after the pause"
    trace = game.trace()
    assert len(trace) == 1 and cards.TRACE_LINE.fullmatch(trace[0]), trace
