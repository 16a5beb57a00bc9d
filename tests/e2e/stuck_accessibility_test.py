# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program on a desktop one of whose buses, or a part on them, takes calls and never
answers: stopped (SIGSTOP) before the game starts, or in the middle of play.

One table: what is stuck, accessibility on and off, on X and as a Wayland client of weston. In
every row the window shows and a deal and two card changes played by keyboard write their
lines, within bounds far short of the 25 s D-Bus waits for an answer; once what was stuck goes
on again, a game started with accessibility on joins the tree.

What can be stuck: the accessibility bus launcher (org.a11y.Bus on the session bus, which says
whether accessibility is on), the accessibility registry, the accessibility bus itself, the
session bus (its daemon stopped, or an address whose socket takes connections and says
nothing), and a registry whose main loop is stuck while GDBus's own thread still answers Ping
for it (``half_stuck_registry.py``)."""

import contextlib
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time

import pytest

import cards
import processes

WINDOW = 2
"""How long the window may take to show, in seconds: a bound that proves "not held", well
short of one call that waits for what is stuck."""

LINE = 3
"""How long a card change's line may take from the key that starts it, pause included."""

JOIN = 30
"""How long the game may take to join the tree once what was stuck goes on."""


# The Qt versions (major, minor) for which the game's accessibility gate acts
# (app/accessibility_gate.cpp); with any other, Qt's bridge makes its own blocking calls.
GATED_QT = {(5, 15), (6, 4), (6, 8), (6, 11)}


def linked_qt(program):
    """The (major, minor) of the Qt Core the program links, as the dynamic loader finds it."""
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    for path in re.findall(r"=> (\S*libQt\dCore\.so\S*)", out):
        found = re.search(r"libQt\dCore\.so\.(\d+)\.(\d+)", os.path.realpath(path))
        if found:
            return int(found.group(1)), int(found.group(2))
    return None


@pytest.fixture(autouse=True)
def gated(program):
    """Skips where the gate stands aside for the program's Qt."""
    qt = linked_qt(program)
    if qt not in GATED_QT:
        pytest.skip(f"the accessibility gate stands aside for Qt {qt}: Qt's bridge as it ships "
                    "waits for what is stuck")


class Stopped:
    """A process stopped with SIGSTOP until ``resume``."""

    def __init__(self, pid):
        self.pid = pid
        os.kill(pid, signal.SIGSTOP)

    def resume(self):
        if self.pid:
            os.kill(self.pid, signal.SIGCONT)
            self.pid = None

    env = {}


class SilentSocket:
    """A unix socket that takes connections and says nothing until ``resume``, when it passes
    each one on to the bus at ``target`` (a ``unix:path=`` address); ``env`` points a game's
    session bus at it."""

    def __init__(self, folder, target):
        self.path = os.path.join(folder, "silent-bus")
        self.target = target.split("path=", 1)[1].split(",", 1)[0]
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(8)
        self.held = []
        self.open = []
        self.passing = threading.Event()
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()
        self.env = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.path}

    def _accept(self):
        with contextlib.suppress(OSError):
            while True:
                client, _ = self.listener.accept()
                with self.lock:
                    self.open.append(client)
                    if self.passing.is_set():
                        self._pass_on(client)
                    else:
                        self.held.append(client)

    def _pass_on(self, client):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(self.target)
        self.open.append(server)
        for source, sink in ((client, server), (server, client)):
            threading.Thread(target=self._pump, args=(source, sink), daemon=True).start()

    @staticmethod
    def _pump(source, sink):
        with contextlib.suppress(OSError):
            while data := source.recv(65536):
                sink.sendall(data)
        with contextlib.suppress(OSError):
            sink.shutdown(socket.SHUT_WR)

    def resume(self):
        with self.lock:
            self.passing.set()
            for client in self.held:
                self._pass_on(client)
            self.held.clear()

    def close(self):
        self.listener.close()
        with self.lock:
            for end in self.open:
                end.close()


class HalfStuckRegistry:
    """A session bus and an accessibility bus of their own, with a bus launcher that says
    whether accessibility is on and a registry whose main loop waits for ``resume`` while its
    GDBus thread answers Ping; ``env`` points a game at them."""

    def __init__(self, desktop, enabled):
        self.desktop = desktop
        self.helpers = []
        session = self._bus("fake-session")
        accessibility = self._bus("fake-accessibility")
        script = os.path.join(os.path.dirname(__file__), "half_stuck_registry.py")
        self.registry = self._start([sys.executable, script, "registry", accessibility])
        self.said = []
        threading.Thread(target=lambda: self.said.extend(self.registry.stdout),
                         daemon=True).start()
        self.launcher = self._start([sys.executable, script, "launcher", session, accessibility,
                                     "on" if enabled else "off"])
        self.env = {"DBUS_SESSION_BUS_ADDRESS": session}

    def _bus(self, name):
        path = os.path.join(self.desktop.work, name)
        with contextlib.suppress(FileNotFoundError):
            os.unlink(path)
        bus = processes.spawn(["dbus-daemon", "--session", "--nofork",
                               f"--address=unix:path={path}", "--print-address=1"],
                              os.path.join(self.desktop.work, name + ".log"), self.desktop.env,
                              stdout=subprocess.PIPE)
        self.helpers.append(bus)
        return bus.stdout.readline().decode().strip()

    def _start(self, args):
        process = subprocess.Popen(args, env=self.desktop.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, start_new_session=True,
                                   preexec_fn=processes.die_with_parent)
        self.helpers.append(process)
        assert process.stdout.readline().strip() == b"ready", f"{args[2]} did not start"
        return process

    def resume(self):
        self.registry.stdin.write(b"x")
        self.registry.stdin.flush()

    def embedded(self):
        """Waits for the game's Embed to reach the registry once it runs."""
        return processes.wait_for(
            lambda: any(line.startswith(b"embedded") for line in self.said), JOIN)

    def close(self):
        for helper in reversed(self.helpers):
            processes.stop(helper)


@pytest.fixture
def without_root_address(desktop):
    """The accessibility bus's address off the X root window, so that a game on X asks the
    bus launcher for it; put back after the test."""
    address = desktop.x.root_property("AT_SPI_BUS")
    desktop.x.set_root_property("AT_SPI_BUS", None)
    yield
    desktop.x.set_root_property("AT_SPI_BUS", address)


def session_bus_process(desktop):
    reply = desktop.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus",
                         "org.freedesktop.DBus.GetConnectionUnixProcessID",
                         "string:org.freedesktop.DBus"])
    return int(reply.stdout.split()[-1])


STUCK = {
    "bus launcher": lambda request, desktop, enabled: Stopped(desktop.bus_launcher.pid),
    "registry": lambda request, desktop, enabled: Stopped(
        desktop.accessibility_process("org.a11y.atspi.Registry")),
    "accessibility bus": lambda request, desktop, enabled: Stopped(
        desktop.accessibility_process("org.freedesktop.DBus")),
    "session bus": lambda request, desktop, enabled: Stopped(session_bus_process(desktop)),
    "silent session socket": lambda request, desktop, enabled: SilentSocket(
        str(request.getfixturevalue("tmp_path")), desktop.env["DBUS_SESSION_BUS_ADDRESS"]),
    "registry answering only Ping": lambda request, desktop, enabled: (
        request.getfixturevalue("without_root_address"), HalfStuckRegistry(desktop, enabled))[1],
}
"""What is stuck before the game starts, as a function of the test's request, the desktop and
whether accessibility is on, which returns what ``resume`` lets go on and ``env`` the game's
environment adds."""


def line(run, keys_to, number, keys):
    """Presses ``keys``, the last of which starts a card change, and checks that its trace line,
    line ``number``, is written within ``LINE`` seconds."""
    keys_to(*keys)
    written = processes.wait_for(lambda: len(run.trace()) >= number, LINE, step=0.02)
    assert written, f"no trace line {number} within {LINE} s ({run.waiting_on()})\n" + \
        processes.backtraces(run.pid)
    assert re.fullmatch(cards.TRACE_LINE, run.trace()[number - 1])


# The focus starts on box 1; card change is five Tabs on.
FIRST = ["ctrl+n", *["Tab"] * 5, "space"]


def start_on(request, start_game, where, env):
    """Starts the game on X or weston without waiting for the tree; returns the game, once its
    window shows within ``WINDOW`` seconds, and how keys reach it."""
    env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=None)
    weston = None
    if where == "weston":
        weston = request.getfixturevalue("weston")
        env.update(weston.env)
    run = start_game(env=env, wait=False)
    if weston:
        weston.wait_toplevel(run, timeout=WINDOW)
        weston.activate()
        return run, weston.keys
    run.wait_window(timeout=WINDOW, accessible=False)
    run.activate()
    return run, run.keys


@pytest.mark.parametrize("where", ["X", "weston"])
@pytest.mark.parametrize("enabled", [False, True], ids=["accessibility off", "accessibility on"])
@pytest.mark.parametrize("part", STUCK)
def test_stuck_before_the_start_holds_nothing(request, desktop, start_game, accessibility_status,
                                              part, enabled, where):
    accessibility_status(enabled)
    stuck = STUCK[part](request, desktop, enabled)
    try:
        run, keys = start_on(request, start_game, where, stuck.env)
        line(run, keys, 1, FIRST)
        line(run, keys, 2, ["space"])
        stuck.resume()
        if enabled:
            if isinstance(stuck, HalfStuckRegistry):
                assert stuck.embedded(), "the game did not register once the registry ran"
            else:
                run.wait_accessible(timeout=JOIN)
    finally:
        stuck.resume()
        if hasattr(stuck, "close"):
            stuck.close()
    run.expect_running("after play")
    run.kill()


MID_GAME = ("bus launcher", "registry", "accessibility bus", "session bus")


@pytest.mark.parametrize("where", ["X", "weston"])
@pytest.mark.parametrize("part", MID_GAME)
def test_stuck_in_the_middle_of_play_holds_nothing(request, desktop, start_game,
                                                   accessibility_status, part, where):
    accessibility_status(True)
    run, keys = start_on(request, start_game, where, {})
    run.wait_accessible(timeout=JOIN)
    line(run, keys, 1, FIRST)
    stuck = STUCK[part](request, desktop, True)
    try:
        line(run, keys, 2, ["space"])
        line(run, keys, 3, ["ctrl+n", "space"])
    finally:
        stuck.resume()
    run.wait_accessible(timeout=JOIN)
    run.expect_running("after play")
    run.kill()
