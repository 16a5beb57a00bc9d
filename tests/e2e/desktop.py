# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A private desktop: a virtual X server (Xvfb) with a window manager (openbox, so that a close
request is what a click on the close button sends), a session D-Bus and the accessibility bus
under it. Nothing of the caller's desktop is used: programs get the environment in
``Desktop.env``.

Each part is waited for until it is ready, as it says itself: Xvfb writes its display number
once it takes clients, dbus-daemon its address once it listens, openbox runs its startup command
once it manages the screen, and the accessibility registry answers on its bus."""

import contextlib
import os
import secrets
import subprocess

import accessibility
import processes
import sessions
import window_managers
import xwindows

SCREEN = (1280, 1024)
"""The virtual screen's size in pixels."""

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

KEEP = ("PATH", "HOME", "LANG", "LC_ALL", "TMPDIR", "LD_LIBRARY_PATH", "ASAN_OPTIONS",
        "UBSAN_OPTIONS", "LSAN_OPTIONS")
"""What programs on the desktop keep of the caller's environment."""

STARTUP_TIMEOUT = 60
"""How long each part may take to say it is ready, in seconds: a bound for a part that never
will, not a wait."""


class Desktop:
    """The desktop in folder ``work``; ``start`` it, ``close`` it."""

    def __init__(self, work, screen=SCREEN):
        self.work = work
        self.screen = screen
        self.env = None
        self.display = None
        self.x = None
        self.session = None
        self._cookie = None
        self.accessibility_bus = None
        self.bus_launcher = None
        self._helpers = []

    def helper(self, args, name, env=None, **kwargs):
        """Starts a helper program that lives until the desktop closes (or ``stop_helper``),
        its output in the log ``name``; ``env`` replaces the desktop's environment."""
        process = processes.spawn(args, self._log_path(name), env or self.env, **kwargs)
        self._helpers.append(process)
        return process

    def stop_helper(self, process):
        processes.stop(process)
        self._helpers.remove(process)

    def _log_path(self, name):
        return os.path.join(self.work, name + ".log")

    def log(self, name):
        """The output of helper ``name`` (xvfb, dbus, openbox, a11y...) so far, for a
        failure."""
        with contextlib.suppress(OSError), open(self._log_path(name)) as f:
            return f.read()
        return ""

    def run(self, args, check=True, **kwargs):
        """Runs a tool on the desktop and returns its CompletedProcess, output as text."""
        return subprocess.run(args, env=kwargs.pop("env", self.env), check=check,
                              capture_output=True, text=True, timeout=kwargs.pop("timeout", 30),
                              **kwargs)

    def _read_line(self, args, name):
        """Starts a helper that writes one line to a descriptor once it is ready; returns
        the line."""
        read_end, write_end = os.pipe()
        with contextlib.closing(os.fdopen(read_end, "rb")) as ready:
            self.helper([arg.format(fd=write_end) for arg in args], name, pass_fds=(write_end, ))
            os.close(write_end)
            line = ready.readline().strip().decode()
        if not line:
            raise RuntimeError(f"{args[0]} did not start: " + self.log(name))
        return line

    def start(self):
        runtime = os.path.join(self.work, "runtime")
        config = os.path.join(self.work, "config")
        os.mkdir(runtime, 0o700)
        os.mkdir(config)
        self.env = {k: os.environ[k] for k in KEEP if k in os.environ}
        # Openbox and the rest read their defaults, never the user's settings.
        self.env.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config,
                        GSETTINGS_BACKEND="memory")

        # Only clients with the cookie may connect: a display number freed by another X server
        # may still be the target of that server's clients.
        authority = os.path.join(self.work, "xauthority")
        self._cookie = secrets.token_hex(16)
        self.env["XAUTHORITY"] = authority
        # The server takes every cookie in its file, whatever display it is written for.
        self.run(["xauth", "-f", authority, "add", ":0", "MIT-MAGIC-COOKIE-1", self._cookie])
        width, height = self.screen
        # At 96 dpi, as a desktop at 100 %: without Xft.dpi, Qt 5 scales by the server's
        # physical density.
        _, self.display = self._xvfb(["-dpi", "96", "-screen", "0", f"{width}x{height}x24"],
                                     "xvfb")
        self.env["DISPLAY"] = self.display

        bus = os.path.join(self.work, "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(
            ["dbus-daemon", "--session", "--nofork", f"--address=unix:path={bus}",
             "--print-address={fd}"], "dbus")

        os.environ["XAUTHORITY"] = authority
        self.x = xwindows.XServer(self.display)
        openbox = window_managers.openbox(self, self.env, self.x)
        self.session = sessions.XSession("openbox", self.env, self.x, openbox, "openbox")

        # The accessibility bus, enabled as a desktop enables it for a screen reader.
        self.bus_launcher = self.helper([BUS_LAUNCHER, "--launch-immediately", "--a11y=1"],
                                        "a11y")
        address = processes.wait_for(lambda: self.run([
            "dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
            "/org/a11y/bus", "org.a11y.Bus.GetAddress"
        ]).stdout.strip(), STARTUP_TIMEOUT)
        if not address:
            raise RuntimeError("the accessibility bus did not start: " + self.log("a11y"))
        # The registry, which lists the applications for a screen reader, is started on the
        # accessibility bus when first called: call it once now, so that it is up before the
        # first program registers.
        self.run(["dbus-send", "--bus=" + address, "--print-reply",
                  "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                  "org.freedesktop.DBus.Peer.Ping"], timeout=STARTUP_TIMEOUT)
        # Programs find the accessibility bus through the session bus, as on a desktop (Qt 6
        # registers nowhere when given its address directly). Qt registers when org.a11y.Status
        # says it is enabled; this makes it do so even where that check fails.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_QPA_PLATFORM"] = "xcb"
        accessibility.use_bus(self.env, address)
        self.accessibility_bus = address
        return self

    def _xvfb(self, args, name):
        """Starts an Xvfb that takes the desktop's cookie; returns its process and display."""
        number = self._read_line(["Xvfb", "-displayfd", "{fd}", "-auth", self.env["XAUTHORITY"],
                                  "-nolisten", "tcp", *args], name)
        display = ":" + number
        self.run(["xauth", "-f", self.env["XAUTHORITY"], "add", display, "MIT-MAGIC-COOKIE-1",
                  self._cookie])
        return self._helpers[-1], display

    def start_x_server(self, args=(), resources="", window_manager=None, changes=None,
                       name="xvfb"):
        """Starts another Xvfb with ``args``, holding the X resources ``resources``, on the
        desktop's buses; returns its ``sessions.XSession``, whose environment is the desktop's
        on that display with ``changes`` made. ``window_manager`` is a function of
        ``window_managers`` that starts one there; without it, a window lands where its program
        puts it. ``stop_x_server`` ends it all."""
        process, display = self._xvfb(["-noreset", *args], name + "-" + secrets.token_hex(4))
        env = sessions.merged(dict(self.env, DISPLAY=display), changes)
        if resources:
            self.run(["xrdb", "-nocpp", "-merge"], env=env, input=resources)
        x = xwindows.XServer(display)
        if not window_manager:
            return sessions.XSession(name, env, x, server=process)
        return sessions.XSession(name, env, x, window_manager(self, env, x),
                                 window_manager.__name__, server=process)

    def stop_x_server(self, session):
        """Ends an X server of ``start_x_server`` and its window manager."""
        with contextlib.suppress(Exception):
            session.x.close()
        if session.window_manager is not None:
            self.stop_helper(session.window_manager)
        self.stop_helper(session.server)

    def set_accessibility(self, enabled):
        """Says on the session bus whether accessibility is on, as a screen reader and the
        desktop's switch do (org.a11y.Status's IsEnabled and ScreenReaderEnabled; the bus
        launcher of at-spi2-core 2.62, in Debian unstable, has only the first)."""
        for name in ("IsEnabled", "ScreenReaderEnabled"):
            done = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                             "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                             "string:org.a11y.Status", "string:" + name,
                             "variant:boolean:" + ("true" if enabled else "false")], check=False)
            if done.returncode != 0 and not (name == "ScreenReaderEnabled" and
                                             "No such property" in done.stderr):
                raise AssertionError(f"cannot set {name}: {done.stderr}")

    def accessibility_process(self, name):
        """The process id of the owner of bus name ``name`` on the accessibility bus."""
        reply = self.run(["dbus-send", "--bus=" + self.accessibility_bus, "--print-reply",
                          "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name])
        return int(reply.stdout.split()[-1])

    def close(self):
        for helper in reversed(self._helpers):
            processes.stop(helper)
        self._helpers.clear()
        if self.x:
            with contextlib.suppress(Exception):
                self.x.close()
            self.x = None

    # Input from the X server, as a user gives it.

    def keys(self, *keys, delay=50):
        """Presses keys (xdotool names: ``ctrl+n``, ``Tab``, ``space``) in the focused window."""
        self.run(["xdotool", "key", "--delay", str(delay), *keys])

    def click(self, button=1, repeat=1):
        """Clicks where the pointer is, ``repeat`` times; asks the program nothing, so it works
        while the program is busy."""
        self.run(["xdotool", "click", "--repeat", str(repeat), "--delay", "20", str(button)])

    def point(self, x, y, button=1, repeat=1, move_only=False):
        """Moves the pointer to screen position (x, y) and clicks there unless ``move_only``."""
        args = ["xdotool", "mousemove", "--sync", str(x), str(y)]
        if not move_only:
            args += ["click", "--repeat", str(repeat), "--delay", "20", str(button)]
        self.run(args)

    def activate(self, xid):
        """Gives the X window ``xid`` the keyboard focus, through the window manager."""
        self.run(["xdotool", "windowactivate", "--sync", str(xid)])

    def screenshot(self, rect=None):
        """A ``Picture`` of the screen, or of its part ``rect`` (x, y, width, height)."""
        rect = rect or (0, 0, *self.screen)
        return Picture(rect, self.x.screenshot(rect))


class Picture:
    """A picture of part of the screen, its pixels addressed in screen coordinates."""

    def __init__(self, rect, image):
        self.left, self.top, self.width, self.height = rect
        self.image = image

    def pixel(self, x, y):
        """The (r, g, b) of the screen pixel at (x, y), which must lie inside the picture."""
        if not (self.left <= x < self.left + self.width and
                self.top <= y < self.top + self.height):
            raise ValueError(f"({x}, {y}) is outside the picture")
        return self.image.getpixel((x - self.left, y - self.top))

    def region(self, rect):
        """The pixels of ``rect`` (x, y, width, height) that lie in the picture, row by row,
        as bytes of r, g, b."""
        x, y, w, h = rect
        left, right = max(x, self.left), min(x + w, self.left + self.width)
        top, bottom = max(y, self.top), min(y + h, self.top + self.height)
        if right <= left or bottom <= top:
            return b""
        box = (left - self.left, top - self.top, right - self.left, bottom - self.top)
        return self.image.crop(box).tobytes()
