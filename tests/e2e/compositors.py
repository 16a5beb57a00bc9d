# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The compositors of the desktops people log into, headless: GNOME's mutter and KDE Plasma's
kwin_wayland, each with its Xwayland, and sway, a wlroots compositor; on the desktop's session
bus and in its runtime folder (sway in one of its own). The fixtures of conftest.py start
them."""
import contextlib
import json
import os
import re
import shutil
import socket
import stat
import subprocess
import tempfile

import processes
import sessions
import wayland_trace
import xwindows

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
        self._x_servers = []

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
        for x in self._x_servers:
            with contextlib.suppress(Exception):
                x.close()
        self._x_servers.clear()
        if self.process:
            self.desktop.stop_helper(self.process)
            self.process = None

    def state(self):
        """Whether the compositor still runs, for a failure."""
        if self.process is None:
            return f"{self.name} stopped"
        if self.process.poll() is None:
            return f"{self.name} runs"
        return (f"{self.name} ended with status {self.process.returncode}: " +
                self.desktop.log(self.name)[-2000:])

    def title_bar(self, run):
        """Waits until the compositor has given the window of ``run`` a title bar of its own,
        and says how it is seen; fails if it gives none."""
        raise NotImplementedError(f"{self.name} tells no title bar of its own")

    def wayland_session(self, changes=None):
        """The session of the compositor's Wayland clients, ``changes`` made to their
        environment."""
        env = sessions.merged(self.desktop.env, dict(self.wayland_env, **(changes or {})))
        return sessions.WaylandSession(self.name, env, self)

    def xwayland_session(self, changes=None):
        """The session of the compositor's X clients, through its Xwayland, ``changes`` made
        to their environment. This X server's root window names no accessibility bus, as under
        GNOME and Plasma, whose bus launcher started before it."""
        xwayland = self.xwayland_env()
        env = sessions.merged(self.desktop.env, {
            "QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": None, **xwayland,
            "XDG_CURRENT_DESKTOP": self.env["XDG_CURRENT_DESKTOP"],
            "XDG_SESSION_TYPE": "wayland", **self.extra_env, **(changes or {})})
        x = xwindows.XServer(xwayland["DISPLAY"], xwayland["XAUTHORITY"])
        self._x_servers.append(x)
        return sessions.XSession(self.name + "'s Xwayland", env, x)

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


def mutter(desktop):
    """GNOME's compositor, headless, with one virtual monitor and Xwayland; not started."""
    x11_unix_writable()
    env = dict(desktop.env, XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_TYPE="wayland")
    env.pop("DISPLAY", None)
    return Compositor(desktop, "mutter",
                      ["mutter", "--wayland", "--headless", "--virtual-monitor", "%dx%d" % SIZE,
                       "--wayland-display=wayland-mutter"], env)


class Kwin(Compositor):
    """KDE Plasma's compositor, virtual, with Xwayland, from the copy of kwin_wayland at
    ``binary``; its first X client writes where its Xwayland is to ``told``."""

    def __init__(self, desktop, binary, client, told):
        x11_unix_writable()
        env = dict(desktop.env, XDG_CURRENT_DESKTOP="KDE", XDG_SESSION_TYPE="wayland",
                   KDE_FULL_SESSION="true")
        env.pop("DISPLAY", None)
        super().__init__(desktop, "kwin",
                         [binary, "--virtual", "--width", str(SIZE[0]), "--height", str(SIZE[1]),
                          "--xwayland", "--socket", "wayland-kwin", "--no-lockscreen", client],
                         env)
        self.x_client_file = told
        version = desktop.run([binary, "--version"]).stdout.split()[-1]
        self.extra_env = {"KDE_FULL_SESSION": "true",
                          "KDE_SESSION_VERSION": version.split(".")[0]}

    def wayland_session(self, changes=None):
        # Its title bar is told from the protocol trace.
        return super().wayland_session(dict({"WAYLAND_DEBUG": "1"}, **(changes or {})))

    def title_bar(self, run):
        """kwin draws its own title bar once the game asks for a server-side decoration, and the
        game's buffers are then the window's size: Qt draws no frame of its own inside it."""
        buffer, minimum = wayland_trace.first_buffer(run)
        assert wayland_trace.has(wayland_trace.SERVER_SIDE, run.stderr()), \
            "kwin was not asked to draw the title bar"
        assert not wayland_trace.has_title_bar(buffer, minimum), \
            f"Qt drew a frame of its own inside kwin's: {buffer}, {minimum}"
        return "kwin's own, server-side"


def kwin(desktop, folder):
    """KDE Plasma's compositor, with Xwayland, its files in ``folder``; not started.

    Debian gives kwin_wayland the file capability cap_sys_resource, which a container may
    refuse to grant at exec; a copy carries no capabilities. Plasma 6's kwin starts Xwayland
    only once an X client connects: the client it starts itself says where that is."""
    binary = os.path.join(folder, "kwin_wayland")
    shutil.copy(shutil.which("kwin_wayland"), binary)
    told = os.path.join(folder, "kwin-x-client")
    client = os.path.join(folder, "kwin-x-client.sh")
    with open(client, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" >{told}\n')
    os.chmod(client, 0o755)
    return Kwin(desktop, binary, client, told)


class Sway(Compositor):
    """sway, headless, on pixman: no GL of its own, no Xwayland, no input devices. It refuses
    to run as root: it runs as nobody then, in folders of its own that nobody may write."""

    NOBODY = 65534

    def __init__(self, desktop):
        self.folder = tempfile.mkdtemp(prefix="vantresk-sway-")
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            f.write("xwayland disable\noutput HEADLESS-1 resolution %dx%d\n" % SIZE)
        args = ["sway", "--config", config]
        if os.geteuid() == 0:
            for path in (self.folder, runtime):
                os.chown(path, self.NOBODY, self.NOBODY)
            args = ["setpriv", f"--reuid={self.NOBODY}", f"--regid={self.NOBODY}",
                    "--clear-groups", *args]
        env = dict(desktop.env, XDG_RUNTIME_DIR=runtime, HOME=self.folder,
                   XDG_CONFIG_HOME=self.folder, XDG_CACHE_HOME=self.folder,
                   XDG_CURRENT_DESKTOP="sway", XDG_SESSION_TYPE="wayland",
                   WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"):
            env.pop(key, None)
        super().__init__(desktop, "sway", args, env)
        self.ipc = None

    def start(self):
        runtime = self.env["XDG_RUNTIME_DIR"]
        self.process = self.desktop.helper(self.args, self.name, env=self.env)

        def listening():
            if self.process.poll() is not None:
                raise AssertionError(f"sway ended with status {self.process.returncode}: " +
                                     self.desktop.log(self.name))
            names = os.listdir(runtime)
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            wayland = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            if not ipc or not wayland:
                return None
            for name in (ipc[0], wayland[0]):
                with socket.socket(socket.AF_UNIX) as client:
                    client.connect(os.path.join(runtime, name))
            return ipc[0], wayland[0]
        found = processes.wait_for(listening, 60)
        if not found:
            raise AssertionError("sway did not start: " + self.desktop.log(self.name))
        self.ipc = os.path.join(runtime, found[0])
        # Clients keep a runtime folder of their own: the socket is named by its path.
        self.socket = os.path.join(runtime, found[1])
        return self

    def stop(self):
        super().stop()
        subprocess.run(["rm", "-rf", "--one-file-system", self.folder], check=False)

    def tree(self):
        """sway's tree of outputs, workspaces and windows, as its IPC gives it."""
        return json.loads(self.desktop.run(["swaymsg", "--socket", self.ipc, "--raw", "--type",
                                            "get_tree"]).stdout)

    def window_of(self, pid):
        """sway's node of the window of process ``pid``, or None."""
        todo = [self.tree()]
        while todo:
            node = todo.pop()
            if node.get("pid") == pid:
                return node
            todo += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def title_bar(self, run):
        """sway's own decoration: the window's border is "normal", with a title bar, where a
        client that draws its own frame gets "csd" and none."""
        seen = [None]

        # The window is in the tree before its decoration is settled, with a border of "none"
        # until then: waited for, as a client drawing its own frame keeps "csd" or "none".
        def framed():
            run.expect_running("before its window showed")
            node = self.window_of(run.pid)
            seen[:] = [node]
            return node if node and node["border"] == "normal" else None
        node = processes.wait_for(framed, 30)
        assert seen[0], f"no window of the game's in sway's tree: {self.tree()}"
        assert node, f"sway draws no title bar: border {seen[0]['border']}"
        height = node["deco_rect"]["height"]
        assert height >= sessions.TITLE_BAR, f"sway's title bar is {height} pixels high"
        return f"sway's own, {height} pixels high"
