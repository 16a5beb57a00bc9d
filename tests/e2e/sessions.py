# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Where a game runs: the environment a desktop's session gives its programs, the X server that
shows the game's window (none for a Wayland client), and the window manager or compositor that
frames it, which tells whether it gave the window a title bar."""

import copy

import processes

TITLE_BAR = 20
"""The least height in pixels of a title bar: more than any border a frame has around."""


def merged(env, changes):
    """``env`` with ``changes`` made to it: a value None removes a variable."""
    full = dict(env)
    for key, value in (changes or {}).items():
        if value is None:
            full.pop(key, None)
        else:
            full[key] = value
    return full


class Session:
    """A session ``name`` whose programs get the environment ``env``."""

    def __init__(self, name, env):
        self.name = name
        self.env = env

    x = None
    """The ``xwindows.XServer`` the session's programs open their windows on, None on
    Wayland."""

    def with_env(self, name, changes):
        """The same session under another name, its programs' environment changed as
        ``merged`` does: another desktop's variables on the same display."""
        other = copy.copy(self)
        other.name, other.env = name, merged(self.env, changes)
        return other

    def title_bar(self, run):
        """Waits until the window manager or compositor has framed the window of ``run`` (a
        ``game.Game``) with a title bar, and says how it is seen; fails if it gives none."""
        raise NotImplementedError

    def state(self, pid):
        """What the session knows of process ``pid``'s windows, and how its window manager
        is, for a failure."""
        return ""


class XSession(Session):
    """A session on the X server ``x`` (an ``xwindows.XServer``; its helper process ``server``
    where the desktop started it), its windows framed by ``window_manager`` (a helper process
    named ``window_manager_name``) if given."""

    def __init__(self, name, env, x, window_manager=None, window_manager_name=None,
                 server=None):
        super().__init__(name, env)
        self.x = x
        self.window_manager = window_manager
        self.window_manager_name = window_manager_name
        self.server = server

    def title_bar(self, run):
        xid = run.wait_x_window()
        extents = processes.wait_for(lambda: self.x.frame_extents(xid), 30)
        assert extents, f"{self.name} framed no window of the game's ({self.state(run.pid)})"
        assert extents[2] >= TITLE_BAR, f"no title bar above the X window: {extents}"
        return f"a frame of {extents} (left, right, top, bottom)"

    def state(self, pid):
        report = "; ".join(self.x.describe(xid) for xid in self.x.windows_of(pid))
        wm = self.window_manager
        if wm is not None:
            name = self.window_manager_name
            report += (f"; {name}: " + processes.threads(wm.pid) if wm.poll() is None else
                       f"; {name} ended with status {wm.returncode}")
        return report


class WaylandSession(Session):
    """A session whose programs are Wayland clients of ``compositor``, which tells its title
    bar (``compositor.title_bar(run)``)."""

    def __init__(self, name, env, compositor):
        super().__init__(name, env)
        self.compositor = compositor

    def title_bar(self, run):
        return self.compositor.title_bar(run)

    def state(self, pid):
        return self.compositor.state()
