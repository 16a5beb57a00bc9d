# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The compositors of the desktops people log into, headless: GNOME's mutter and KDE Plasma's
kwin_wayland, each with its Xwayland, on the desktop's session bus and in its runtime folder.
Test files take the fixtures by importing them: ``from compositors import mutter, kwin``."""
import contextlib
import glob
import os
import re
import shutil
import socket
import stat

import pytest

import conftest
import processes

SIZE = (1280, 800)
X11_UNIX = "/tmp/.X11-unix"


class Compositor:
    """A compositor started by ``start``: ``env`` is what a game adds to the desktop's
    environment to be its Wayland client, ``xwayland_env`` to be its X client."""

    def __init__(self, desktop, name, args, env):
        self.desktop = desktop
        self.name = name
        self.socket = "wayland-" + name
        self.args = args
        self.env = env
        self.process = None
        self.display = None

    def start(self):
        path = os.path.join(self.env["XDG_RUNTIME_DIR"], self.socket)
        # A socket left by the last compositor of the same name refuses connections.
        for stale in (path, path + ".lock"):
            with contextlib.suppress(FileNotFoundError):
                os.unlink(stale)
        self.process = self.desktop.helper(self.args, self.name, env=self.env)

        def listening():
            if self.process.poll() is not None:
                raise AssertionError(f"{self.name} ended with status {self.process.returncode}: "
                                     + self.desktop.log(self.name))
            with socket.socket(socket.AF_UNIX) as client:
                client.connect(path)
            return True
        if not processes.wait_for(listening, 60):
            raise AssertionError(f"{self.name} did not start: " + self.desktop.log(self.name))
        return self

    def stop(self):
        if self.process:
            self.desktop.stop_helper(self.process)

    @property
    def wayland_env(self):
        return {"WAYLAND_DISPLAY": self.socket, "QT_QPA_PLATFORM": "wayland",
                "XDG_SESSION_TYPE": "wayland", "DISPLAY": None,
                "XDG_CURRENT_DESKTOP": self.env["XDG_CURRENT_DESKTOP"],
                **self.extra_env}

    extra_env = {}

    # Where the compositor's first client writes the DISPLAY and XAUTHORITY it was given.
    x_client_file = None

    def xwayland_env(self, timeout=30):
        """DISPLAY and XAUTHORITY of the compositor's Xwayland: as its first client was given
        them, or from Xwayland's command line once it listens."""
        def told():
            with open(self.x_client_file) as f:
                lines = f.read().split("\n")
            if len(lines) < 3 or not lines[0]:
                return None
            return {"DISPLAY": lines[0], "XAUTHORITY": lines[1] or None}

        def find():
            for pid in descendants(self.process.pid):
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    args = f.read().split(b"\0")
                if os.path.basename(args[0]) == b"Xwayland":
                    args = [a.decode() for a in args]
                    display = next(a for a in args[1:] if re.match(r":\d+$", a))
                    env = {"DISPLAY": display, "XAUTHORITY": None}
                    if "-auth" in args:
                        env["XAUTHORITY"] = args[args.index("-auth") + 1]
                    if os.path.exists(os.path.join(X11_UNIX, "X" + display[1:])):
                        return env
            return None
        env = processes.wait_for(told if self.x_client_file else find, timeout)
        assert env, f"{self.name} started no Xwayland: " + self.desktop.log(self.name)
        return env


def descendants(pid):
    """The processes started by ``pid``, and by them, in turn."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def x11_unix_writable():
    """Xwayland's compositors refuse a socket folder that not everyone may write to, as a
    booted system has it (systemd's tmpfiles make it 1777); an X server started earlier by root
    may have left it 1755. Root sets the usual mode back."""
    os.makedirs(X11_UNIX, exist_ok=True)
    mode = stat.S_IMODE(os.stat(X11_UNIX).st_mode)
    if mode != 0o1777 and os.geteuid() == 0:
        os.chmod(X11_UNIX, 0o1777)


@pytest.fixture
def mutter(desktop):
    """GNOME's compositor, headless, with one virtual monitor and Xwayland."""
    conftest.require("mutter", "Xwayland")
    x11_unix_writable()
    env = dict(desktop.env, XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_TYPE="wayland")
    env.pop("DISPLAY", None)
    started = Compositor(desktop, "mutter",
                         ["mutter", "--wayland", "--headless", "--virtual-monitor",
                          "%dx%d" % SIZE, "--wayland-display=wayland-mutter"], env)
    try:
        yield started.start()
    finally:
        started.stop()


@pytest.fixture
def kwin(desktop, tmp_path):
    """KDE Plasma's compositor, virtual, with Xwayland and Plasma's platform theme."""
    conftest.require("kwin_wayland", "Xwayland")
    themes = glob.glob("/usr/lib/*/qt*/plugins/platformthemes/KDEPlasmaPlatformTheme*.so")
    if not themes:
        pytest.skip("plasma-integration is not installed (./scripts/test installs it)")
    x11_unix_writable()
    # Debian gives kwin_wayland the file capability cap_sys_resource, which a container may
    # refuse to grant at exec; a copy carries no capabilities.
    binary = str(tmp_path / "kwin_wayland")
    shutil.copy(shutil.which("kwin_wayland"), binary)
    env = dict(desktop.env, XDG_CURRENT_DESKTOP="KDE", XDG_SESSION_TYPE="wayland",
               KDE_FULL_SESSION="true")
    env.pop("DISPLAY", None)
    # Plasma 6's kwin starts Xwayland only once an X client connects: the client it starts
    # itself says where that is.
    told = str(tmp_path / "kwin-x-client")
    client = tmp_path / "kwin-x-client.sh"
    client.write_text(f'#!/bin/sh\nprintf "%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" >{told}\n')
    client.chmod(0o755)
    started = Compositor(desktop, "kwin",
                         [binary, "--virtual", "--width", str(SIZE[0]), "--height", str(SIZE[1]),
                          "--xwayland", "--socket", "wayland-kwin", "--no-lockscreen",
                          str(client)], env)
    started.x_client_file = told
    version = desktop.run([binary, "--version"]).stdout.split()[-1]
    started.extra_env = {"KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": version.split(".")[0]}
    try:
        yield started.start()
    finally:
        started.stop()
