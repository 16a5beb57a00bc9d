# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Weston nested in a test desktop's X display, for the program as a Wayland client.

Weston 10 has no input of its own without a display: its x11 backend shows the output in an X
window and passes on the keys and pointer that window gets, so xdotool drives the Wayland
clients. The pixman renderer keeps GL out of it."""

import os
import re
import subprocess

import desktop as desktop_module
import processes


class Weston:
    """Weston on ``desktop``, with weston ``modules`` loaded, its output of ``size`` at ``scale``
    in an X window of ``x_session`` (a ``sessions.XSession``; the desktop's own unless given);
    ``env`` is what a program adds to the desktop's environment to run as its Wayland client."""

    def __init__(self, desktop, size=(1024, 768), modules=(), scale=1, x_session=None,
                 socket="wayland-vantresk"):
        self.desktop = desktop
        self.size = size
        self.modules = modules
        self.scale = scale
        self.x_session = x_session or desktop.session
        self.socket = socket
        self.env = {"WAYLAND_DISPLAY": self.socket, "QT_QPA_PLATFORM": "wayland",
                    "DISPLAY": None}
        self.xid = None
        self.process = None

    def start(self):
        width, height = self.size
        self.process = self.desktop.helper([
            "weston", "--backend=x11-backend.so", self._pixman(), f"--width={width}",
            f"--height={height}", f"--scale={self.scale}", f"--socket={self.socket}",
            "--idle-time=0", "--debug",
            *(["--modules=" + ",".join(os.path.abspath(m) for m in self.modules)]
              if self.modules else [])
        ], "weston", env=self.x_session.env)
        socket = os.path.join(self.desktop.env["XDG_RUNTIME_DIR"], self.socket)

        def ready():
            if self.process.poll() is not None:
                raise AssertionError("weston ended: " + self.desktop.log("weston"))
            return os.path.exists(socket) and self.x_session.x.find_window(
                wm_class="Weston Compositor")

        self.xid = processes.wait_for(ready, 60)
        if not self.xid:
            raise AssertionError("weston did not start: " + self.desktop.log("weston"))
        return self

    def stop(self):
        if self.process:
            self.desktop.stop_helper(self.process)
            self.process = None

    @staticmethod
    def _pixman():
        """Weston's option for its software renderer: --use-pixman before weston 12."""
        usage = subprocess.run(["weston", "--help"], capture_output=True, text=True,
                               timeout=10)
        known = "--renderer=" in usage.stdout + usage.stderr
        return "--renderer=pixman" if known else "--use-pixman"

    def wait_toplevel(self, game, timeout=30):
        """Waits until ``game`` (a ``game.Game``) shows a top-level window on weston."""

        def shown():
            game.expect_running("before its window showed")
            return self.shows_window_of(game.pid)

        if not processes.wait_for(shown, timeout):
            raise AssertionError(f"no window on weston within {timeout} s "
                                 f"({game.waiting_on()}); standard error: {game.stderr()}")

    def screenshot(self):
        """A ``desktop.Picture`` of weston's output, in the X server's pixels: the output's size
        times its scale."""
        rect = self.x_session.x.geometry(self.xid)
        return desktop_module.Picture(rect, self.x_session.x.screenshot(rect))

    def activate(self):
        """Gives weston's X window the keyboard, which weston passes to its focused client."""
        self.desktop.activate(self.xid)

    def shows_window_of(self, pid):
        """Whether process ``pid`` has a top-level window on weston, from weston's scene
        graph."""
        env = dict(self.desktop.env, WAYLAND_DISPLAY=self.socket)
        graph = subprocess.run(["weston-debug", "scene-graph"], env=env, check=True,
                               capture_output=True, text=True, timeout=10).stdout
        return re.search(r"role xdg_toplevel, PID " + str(pid) + ",", graph) is not None

    def keys(self, *keys):
        """Presses keys in weston, which passes them to the focused client unless it binds
        them itself."""
        self.activate()
        self.desktop.keys(*keys)
