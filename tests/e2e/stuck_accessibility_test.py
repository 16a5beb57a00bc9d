# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program on a desktop whose accessibility registry, or the accessibility bus itself,
is stopped (SIGSTOP) before the game starts: it takes calls and connections and never answers.

With accessibility off and with it on, the window shows, and a deal and two card changes played
by keyboard write their lines, well within the 25 s that D-Bus waits for an answer. Once the
stopped part goes on, a game started with accessibility on joins the tree."""

import contextlib
import os
import re
import signal

import pytest

import cards
import processes

PATIENCE = 10
"""How long the window and each line may take, in seconds: ample on a loaded machine, and less
than half of one call that waits for the stopped registry."""


@contextlib.contextmanager
def stopped(pid):
    os.kill(pid, signal.SIGSTOP)
    try:
        yield
    finally:
        os.kill(pid, signal.SIGCONT)


STOPPED = {"registry": "org.a11y.atspi.Registry", "bus": "org.freedesktop.DBus"}
"""What is stopped, and its name on the accessibility bus."""


@pytest.mark.parametrize("enabled", [False, True], ids=["accessibility off", "accessibility on"])
@pytest.mark.parametrize("part", STOPPED)
def test_a_stopped_part_delays_nothing(desktop, start_game, accessibility_status, part, enabled):
    accessibility_status(enabled)
    process = desktop.accessibility_process(STOPPED[part])
    # Only the status says whether accessibility is on.
    env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None}
    with stopped(process):
        run = start_game(env=env, wait=False)
        run.wait_window(timeout=PATIENCE, accessible=False)
        run.activate()

        def line(number, keys):
            run.keys(*keys)
            written = processes.wait_for(lambda: len(run.trace()) >= number, PATIENCE)
            assert written, f"no trace line {number} within {PATIENCE} s ({run.waiting_on()})"
            assert re.fullmatch(cards.TRACE_LINE, run.trace()[number - 1])

        # The focus starts on box 1; card change is five Tabs on.
        line(1, ["ctrl+n", *["Tab"] * 5, "space"])
        line(2, ["space"])
    if enabled:
        run.wait_window(timeout=30)
    run.close()
    assert run.wait_exit(20) == 0, run.stderr()
