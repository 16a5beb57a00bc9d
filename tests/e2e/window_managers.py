# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""X window managers of the desktops Debian offers, started on a test desktop's X server and
waited for until they manage the screen: openbox (LXQt's, and the test desktop's own) and Xfce's
xfwm4."""

import os
import shlex

import processes

STARTUP_TIMEOUT = 60
"""How long a window manager may take to manage the screen, in seconds: a bound for one that
never will, not a wait."""


def _wait(desktop, process, name, ready):
    def managing():
        if process.poll() is not None:
            raise AssertionError(f"{name} ended with status {process.returncode}: " +
                                 desktop.log(name))
        return ready()

    if not processes.wait_for(managing, STARTUP_TIMEOUT):
        raise RuntimeError(f"{name} did not start: " + desktop.log(name))
    return process


def openbox(desktop, env, x, name="openbox"):
    """Starts openbox on the X server ``x`` (an ``xwindows.XServer``) whose clients get
    ``env``, as the desktop's helper ``name``; returns its process once it manages the screen.

    Openbox takes the screen (WM_S0, _NET_SUPPORTING_WM_CHECK) before it reads its settings and
    theme, which takes seconds where fontconfig's cache is cold; a MapRequest that comes in that
    time is lost, and the window stays unmapped for good. Its startup command runs once it is
    done, just before its event loop."""
    started = os.path.join(desktop.work, name + "-started")
    process = desktop.helper(["openbox", "--startup", "touch " + shlex.quote(started)], name,
                             env=env)
    return _wait(desktop, process, name, lambda: os.path.exists(started) and x.managed())


def xfwm4(desktop, env, x, name="xfwm4"):
    """Starts Xfce's window manager on the X server ``x`` whose clients get ``env``, its
    compositor off as on a machine without GL; returns its process once it manages the screen.
    It reads its settings over D-Bus from xfconfd, which the session bus starts for it."""
    process = desktop.helper(["xfwm4", "--compositor=off", "--sm-client-disable"], name,
                             env=env)
    return _wait(desktop, process, name, lambda: x.managed() and x.supporting_wm())
