# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program started where it finds no display: with neither DISPLAY nor
WAYLAND_DISPLAY set, as over SSH; with ``-display`` naming a display nobody serves; and with
``-platform nonsense``. Each time it must end at once with status 1, not abort, and say so in
one line of its own on standard error, last, after whatever Qt says. A display that is there
must not be affected: there the game opens its window and a close request ends it with 0."""

import os
import resource

import pytest

LINE = "vantresk: cannot open the window: no display or windowing system could be reached"

# Nothing of the desktop may tell Qt where a display is.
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


@pytest.mark.parametrize("args", [(), ("-display", unserved_display()), ("-platform", "nonsense")],
                         ids=["no display set", "a display nobody serves",
                              "a platform Qt does not have"])
def test_without_a_display_one_line_and_status_1(start_game, build_dir, args):
    run = start_game(args, cwd=build_dir, env=NO_DISPLAY, preexec=no_core_dump, wait=False)
    status = run.wait_exit(30)
    lines = run.stderr().splitlines()
    assert status == 1, run.stderr()
    assert lines[-1:] == [LINE]
    assert lines.count(LINE) == 1


def test_a_display_that_is_there_is_used(start_game, build_dir):
    run = start_game(cwd=build_dir)
    run.close()
    assert run.wait_exit(10) == 0, run.stderr()
    assert LINE not in run.stderr()
