# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A private desktop for end-to-end tests of the real program.

``Session`` starts, in a temporary folder, a virtual X server (Xvfb) with a window manager
(openbox, so that a close request is what a click on the close button sends), a session D-Bus
and the accessibility bus under it, and stops them all again, also when a test fails. Nothing of
the caller's desktop is used: children get the environment in ``Session.env``.

``Session.start`` runs the program and returns a ``Program``: its window, its widgets found by
accessible name and role over AT-SPI (the names a screen reader speaks), keys and clicks sent
through the X server, a close request as the window manager sends it, and pictures of the
screen for what only pixels can show.

``Weston`` (``SessionTest.weston``) nests a weston compositor in the session's display, for the
program as a Wayland client: keys reach it through weston's window.

A test file is a ``unittest`` module that ends with ``session.main()``: one line per check, exit
status 0 on pass, 1 on fail, and 77 (CTest's skip code) where a tool is missing, which
``./scripts/test`` installs.

pyatspi talks to the accessibility bus of the first session started in the process, so a test
file starts one ``Session`` and shares it (``SessionTest`` does that).
"""

import contextlib
import ctypes
import glob
import os
import re
import secrets
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SCREEN = (1280, 1024)
"""The virtual screen's size in pixels."""

TOOLS = ("Xvfb", "xauth", "openbox", "dbus-daemon", "dbus-send", "xdotool", "wmctrl", "xwininfo",
         "import")
"""The programs a session needs, all from the packages ./scripts/test installs."""

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

CLOSED = "closed"
"""A ``stdout`` for ``Session.start``: the program starts with its standard output closed."""

TRACE_LINE = re.compile(r"\[(\['[SHCD]', (?:1[0-3]|[1-9])\], ){4}\['[SHCD]', (?:1[0-3]|[1-9])\]\]")
"""A whole trace line, without its line end."""

MARKS = "SHCD"
SUITS = {"S": "spades", "H": "hearts", "C": "clubs", "D": "diamonds"}
RANKS = {1: "ace", 11: "jack", 12: "queen", 13: "king"}


class Missing(Exception):
    """A tool the tests need is not installed."""


def require_tools(*tools):
    """Raises ``Missing`` unless every program named, and pyatspi, can be found."""
    for tool in tools or TOOLS:
        if shutil.which(tool) is None:
            raise Missing(f"{tool} is not installed")
    if not os.access(BUS_LAUNCHER, os.X_OK):
        raise Missing(f"{BUS_LAUNCHER} is not installed (at-spi2-core)")
    try:
        import gi  # noqa: F401
    except ImportError:
        raise Missing("pyatspi is not installed (python3-pyatspi)") from None


def wait_for(condition, timeout, step=0.05):
    """Calls ``condition`` until it returns something true, which is returned, for at most
    ``timeout`` seconds; returns None on timeout. Exceptions count as false, except a failed
    check (AssertionError), which ends the wait."""
    end = time.monotonic() + timeout
    while True:
        try:
            result = condition()
            if result:
                return result
        except AssertionError:
            raise
        except Exception:  # noqa: BLE001 (a widget that went, a tool that failed: try again)
            pass
        if time.monotonic() >= end:
            return None
        time.sleep(step)


def _die_with_parent():
    # A helper must not outlive a test killed by CTest's timeout.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM)


def _stop(process, timeout=5):
    """Ends a helper started in a session of its own, with everything it started."""
    if process.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    else:
        # Whatever it started may still run in its process group.
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)


# Card pictures --------------------------------------------------------------------------------


def card_code(mark, number):
    """``card_code('S', 1)`` is ``'S1'``, the name of the card's picture without ``.bmp``."""
    return f"{mark}{number}"


def spoken_name(code):
    """What the window calls a card for a screen reader: ``'S1'`` is ``'ace of spades'``."""
    number = int(code[1:])
    return f"{RANKS.get(number, str(number))} of {SUITS[code[0]]}"


def trace_cards(line):
    """The five card codes of a trace line, ``['S1', 'H10', ...]``."""
    return [m + n for m, n in re.findall(r"\['([SHCD])', (\d+)\]", line)]


def bmp_bytes(width, height, rgb):
    """A 24-bit BMP of one colour, ``rgb`` a triple of 0..255."""
    row = bytes((rgb[2], rgb[1], rgb[0])) * width
    row += b"\0" * (-len(row) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0,
                       0)
    return header + info + pixels


COVER_COLOUR = (200, 10, 90)


def card_colour(code):
    """The colour of a card's picture in ``write_colour_cards``' folder: card i of the deck,
    S1 ... D13, is (200, 40 + 2i, 20), all red above green and blue, so that no control of the
    window is taken for a card."""
    i = MARKS.index(code[0]) * 13 + int(code[1:]) - 1
    return (200, 40 + 2 * i, 20)


def write_colour_cards(folder, size=(36, 48)):
    """Writes ``folder/card/``: the back and the 52 faces, each a picture of a colour of its own
    (``card_colour``, ``COVER_COLOUR``), so a picture of the screen tells which card is where."""
    card = os.path.join(folder, "card")
    os.makedirs(card, exist_ok=True)
    with open(os.path.join(card, "cover.bmp"), "wb") as f:
        f.write(bmp_bytes(*size, COVER_COLOUR))
    for mark in MARKS:
        for number in range(1, 14):
            code = card_code(mark, number)
            with open(os.path.join(card, code + ".bmp"), "wb") as f:
                f.write(bmp_bytes(*size, card_colour(code)))


def colour_card(rgb):
    """What a pixel of ``write_colour_cards``' pictures shows: a card code, ``'cover'``, or
    None for anything else."""
    if tuple(rgb) == COVER_COLOUR:
        return "cover"
    r, g, b = rgb
    if r == 200 and b == 20 and 40 <= g <= 142 and g % 2 == 0:
        i = (g - 40) // 2
        return card_code(MARKS[i // 13], i % 13 + 1)
    return None


# Pictures of the screen -----------------------------------------------------------------------


class Picture:
    """A picture of part of the screen, its pixels addressed in screen coordinates."""

    def __init__(self, left, top, width, height, data):
        self.left, self.top, self.width, self.height = left, top, width, height
        self.data = data

    def pixel(self, x, y):
        """The (r, g, b) of the screen pixel at (x, y), which must lie inside the picture."""
        if not (self.left <= x < self.left + self.width and
                self.top <= y < self.top + self.height):
            raise ValueError(f"({x}, {y}) is outside the picture")
        i = ((y - self.top) * self.width + (x - self.left)) * 3
        return tuple(self.data[i:i + 3])

    def region(self, rect):
        """The pixels of ``rect`` (x, y, width, height) that lie in the picture, row by row,
        as bytes of r, g, b."""
        x, y, w, h = rect
        left, right = max(x, self.left), min(x + w, self.left + self.width)
        top, bottom = max(y, self.top), min(y + h, self.top + self.height)
        rows = []
        for row in range(top, bottom):
            i = ((row - self.top) * self.width + (left - self.left)) * 3
            rows.append(self.data[i:i + max(right - left, 0) * 3])
        return b"".join(rows)


def parse_ppm(raw):
    """A ``Picture`` at (0, 0) from a binary PPM (P6) of depth 8."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        if raw[pos:pos + 1] == b"#":
            pos = raw.index(b"\n", pos)
            continue
        end = pos
        while not raw[end:end + 1].isspace():
            end += 1
        fields.append(raw[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    data = raw[pos + 1:pos + 1 + width * height * 3]
    if len(data) != width * height * 3:
        raise ValueError("PPM cut short")
    return Picture(0, 0, width, height, data)


# The session ----------------------------------------------------------------------------------


class Session:
    """A private X display with openbox, session bus and accessibility bus.

    Use as a context manager; ``env`` is the environment for programs in it, ``work`` a
    temporary folder removed at exit."""

    def __init__(self, screen=SCREEN):
        self.screen = screen
        self.work = None
        self.env = None
        self.display = None
        self._helpers = []
        self._programs = []

    def __enter__(self):
        require_tools()
        # A busy machine now and then loses a helper while it starts; a second start is clean.
        for attempt in (1, 2):
            try:
                self._start()
                return self
            except RuntimeError as failure:
                self.__exit__(*sys.exc_info())
                if attempt == 2:
                    raise
                print(f"starting the session again: {failure}", file=sys.stderr, flush=True)
            except BaseException:
                self.__exit__(*sys.exc_info())
                raise

    def __exit__(self, *exc):
        for program in self._programs:
            program.kill()
        for helper in reversed(self._helpers):
            _stop(helper)
        self._helpers.clear()
        self._programs.clear()
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)
            self.work = None
        return False

    def _spawn(self, args, name, **kwargs):
        log = open(os.path.join(self.work, name + ".log"), "wb")
        with log:
            process = subprocess.Popen(args, env=kwargs.pop("env", self.env),
                                       stdin=subprocess.DEVNULL,
                                       stdout=kwargs.pop("stdout", log), stderr=log,
                                       start_new_session=True, preexec_fn=_die_with_parent,
                                       **kwargs)
        self._helpers.append(process)
        return process

    def helper(self, args, name, env=None):
        """Starts a helper program that lives as long as the session, its output in the log
        ``name``; ``env`` replaces the session's environment."""
        return self._spawn(args, name, env=env or self.env)

    def log(self, name):
        """The output of helper ``name`` (xvfb, openbox, dbus, a11y) so far, for a failure."""
        with contextlib.suppress(OSError), open(os.path.join(self.work, name + ".log")) as f:
            return f.read()
        return ""

    def _start(self):
        self.work = tempfile.mkdtemp(prefix="vantresk-e2e-")
        runtime = os.path.join(self.work, "runtime")
        config = os.path.join(self.work, "config")
        os.mkdir(runtime, 0o700)
        os.mkdir(config)
        keep = ("PATH", "HOME", "LANG", "LC_ALL", "TMPDIR", "LD_LIBRARY_PATH", "ASAN_OPTIONS",
                "UBSAN_OPTIONS", "LSAN_OPTIONS")
        self.env = {k: os.environ[k] for k in keep if k in os.environ}
        # Openbox and the rest read their defaults, never the user's settings.
        self.env.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config,
                        GSETTINGS_BACKEND="memory")

        # Only clients with the cookie may connect: a display number freed by another X server
        # may still be the target of that server's clients.
        authority = os.path.join(self.work, "xauthority")
        cookie = secrets.token_hex(16)
        self.env["XAUTHORITY"] = authority
        # The server takes every cookie in its file, whatever display it is written for.
        self.run(["xauth", "-f", authority, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie])
        read_end, write_end = os.pipe()
        width, height = self.screen
        with contextlib.closing(os.fdopen(read_end, "rb")) as display:
            # At 96 dpi, as a desktop at 100 %: without Xft.dpi, Qt 5 scales by the server's
            # physical density.
            self._spawn(["Xvfb", "-dpi", "96", "-displayfd", str(write_end), "-auth", authority,
                         "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"], "xvfb",
                        pass_fds=(write_end, ))
            os.close(write_end)
            number = display.readline().strip().decode()
        if not number:
            raise RuntimeError("Xvfb did not start: " + self.log("xvfb"))
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        self.run(["xauth", "-f", authority, "add", self.display, "MIT-MAGIC-COOKIE-1", cookie])

        bus = os.path.join(self.work, "bus")
        read_end, write_end = os.pipe()
        with contextlib.closing(os.fdopen(read_end, "rb")) as address:
            self._spawn(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={bus}",
                         f"--print-address={write_end}"], "dbus", pass_fds=(write_end, ))
            os.close(write_end)
            line = address.readline().strip().decode()
        if not line:
            raise RuntimeError("dbus-daemon did not start: " + self.log("dbus"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = line

        self.window_manager = self._spawn(["openbox"], "openbox")
        if not wait_for(lambda: self.run(["wmctrl", "-m"], check=False).returncode == 0, 10):
            raise RuntimeError(f"openbox did not start on {self.display}: " +
                               self.log("openbox") + self.log("xvfb"))

        # The accessibility bus, enabled as a desktop enables it for a screen reader.
        self._spawn([BUS_LAUNCHER, "--launch-immediately", "--a11y=1"], "a11y")
        reply = wait_for(lambda: self.run([
            "dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
            "/org/a11y/bus", "org.a11y.Bus.GetAddress"
        ]).stdout.strip(), 10)
        if not reply:
            raise RuntimeError("the accessibility bus did not start: " + self.log("a11y"))
        # Programs find the accessibility bus through the session bus, as on a desktop (Qt 6
        # registers nowhere when given its address directly). Qt registers when org.a11y.Status
        # says it is enabled; this makes it do so even where that check fails.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_QPA_PLATFORM"] = "xcb"
        _use_bus(self.env, reply)

    def run(self, args, check=True, **kwargs):
        """Runs a tool in the session and returns its CompletedProcess, output as text."""
        return subprocess.run(args, env=self.env, check=check, capture_output=True, text=True,
                              timeout=kwargs.pop("timeout", 30), **kwargs)

    def start(self, program, args=(), cwd=None, stdout=subprocess.DEVNULL, env=None,
              stdin=subprocess.DEVNULL, preexec=None):
        """Starts ``program`` with ``args`` in folder ``cwd`` (the card folder's parent).

        ``stdout`` is anything ``subprocess.Popen`` takes (a file, a descriptor, DEVNULL) or
        ``CLOSED``. ``env`` adds to the session's environment (a value None removes a
        variable). ``preexec``, if given, runs in the new process just before the program
        starts, to set a resource limit for example. Standard error goes to a file,
        ``Program.stderr()``."""
        full_env = dict(self.env)
        for key, value in (env or {}).items():
            if value is None:
                full_env.pop(key, None)
            else:
                full_env[key] = value
        err_path = os.path.join(self.work, f"stderr-{len(self._programs)}")
        before = preexec
        if stdout is CLOSED:
            stdout = subprocess.DEVNULL

            def preexec():
                if before:
                    before()
                os.close(1)

        with open(err_path, "wb") as err:
            process = subprocess.Popen([os.path.abspath(program), *args], cwd=cwd, env=full_env,
                                       stdin=stdin, stdout=stdout, stderr=err,
                                       preexec_fn=preexec)
        result = Program(self, process, err_path, full_env)
        self._programs.append(result)
        return result

    def keys(self, *keys, delay=50):
        """Presses keys (xdotool names: ``ctrl+n``, ``Tab``, ``space``) in the focused window."""
        self.run(["xdotool", "key", "--delay", str(delay), *keys])

    def click(self, button=1, repeat=1):
        """Clicks where the pointer is, ``repeat`` times; asks the program nothing, so it works
        while the program is busy."""
        self.run(["xdotool", "click", "--repeat", str(repeat), "--delay", "20", str(button)])

    def screenshot(self, rect=None):
        """A ``Picture`` of the screen, or of its part ``rect`` (x, y, width, height)."""
        args = ["import", "-silent", "-window", "root"]
        if rect:
            x, y, w, h = rect
            args += ["-crop", f"{w}x{h}+{x}+{y}"]
        args += ["-depth", "8", "ppm:-"]
        raw = subprocess.run(args, env=self.env, check=True, capture_output=True,
                             timeout=30).stdout
        picture = parse_ppm(raw)
        if rect:
            picture.left, picture.top = rect[0], rect[1]
        return picture


_bus_address = None


def _use_bus(env, address):
    """Points this process's AT-SPI client at the session's accessibility bus."""
    global _bus_address
    # The AT-SPI library keeps the first bus it connects to.
    if _bus_address and _bus_address != address and "pyatspi" in sys.modules:
        raise RuntimeError("pyatspi already talks to another session's accessibility bus")
    _bus_address = address
    for key in ("DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"):
        os.environ[key] = env[key]
    os.environ["AT_SPI_BUS_ADDRESS"] = address


def atspi():
    """The pyatspi module, imported once the session has pointed it at its bus."""
    import pyatspi
    # A card change blocks the window for a second: calls must outlast it.
    pyatspi.Atspi.set_timeout(10000, 30000)
    return pyatspi


# The program ----------------------------------------------------------------------------------


class Program:
    """The program running in a ``Session``: its process, X window and accessible tree."""

    def __init__(self, session, process, err_path, env):
        self.session = session
        self.process = process
        self.err_path = err_path
        self.env = env
        self.xid = None
        self.app = None
        self.frame = None

    @property
    def wayland(self):
        """Whether the program runs as a Wayland client, with no X window of its own."""
        return self.env.get("QT_QPA_PLATFORM") == "wayland"

    @property
    def pid(self):
        return self.process.pid

    def stderr(self):
        """What the program has written to standard error so far."""
        with open(self.err_path, errors="replace") as f:
            return f.read()

    def running(self):
        return self.process.poll() is None

    def expect_running(self, when):
        """Fails if the program has ended; ``when`` says what it should have been doing."""
        if not self.running():
            raise AssertionError(f"the program ended with status {self.process.returncode} "
                                 f"{when}; standard error: {self.stderr()}")

    def gl_drivers(self):
        """The GL driver libraries mapped into the program: Mesa's EGL and GLX drivers, DRI
        drivers, gbm, glapi, LLVM. The vendor-neutral libEGL, libGL and libOpenGL that Qt links
        load no driver by themselves."""
        with open(f"/proc/{self.pid}/maps") as f:
            names = {line.split()[-1].rsplit("/", 1)[-1] for line in f if "/" in line}
        driver = re.compile(r"^lib(EGL|GLX)_mesa|_dri\.so|^libLLVM|^libgbm|^libglapi")
        return sorted(name for name in names if driver.search(name))

    def waiting_on(self):
        """Where each of the program's threads waits in the kernel; on X also its windows as the
        server has them, title and map state, and where openbox waits: enough to tell a program
        stuck on a call from a window manager that never mapped its window."""
        report = "threads: " + _threads(self.pid)
        if not self.wayland:
            for xid in self.session.run(["xdotool", "search", "--pid", str(self.pid)],
                                        check=False).stdout.split():
                info = self.session.run(["xwininfo", "-id", xid], check=False).stdout
                title = re.search(r"Window id: \S+ (.*)", info)
                state = re.search(r"Map State: (\S+)", info)
                report += (f"; window {xid} {title.group(1) if title else '(no title)'} "
                           f"{state.group(1) if state else '(gone)'}")
            wm = self.session.window_manager
            report += ("; openbox: " + _threads(wm.pid) if wm.poll() is None else
                       f"; openbox ended with status {wm.returncode}")
        return report

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()

    def wait_window(self, title="Vantresk", timeout=30):
        """Waits until the program's window is shown and its accessible tree is on the bus.
        On Wayland only the accessible tree tells."""
        pattern = "^" + re.escape(title) + "$"

        def shown():
            self.expect_running("before its window showed")
            out = self.session.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(self.pid), "--name", pattern], check=False).stdout
            return out.split()[0] if out.split() else None

        def on_bus():
            self.expect_running("before its window showed")
            return self._find_app(title)

        end = time.monotonic() + timeout
        if not self.wayland:
            self.xid = wait_for(shown, timeout)
            if not self.xid:
                raise AssertionError(f"no window within {timeout} s ({self.waiting_on()}); "
                                     f"standard error: {self.stderr()}")
        self.app = wait_for(on_bus, max(end - time.monotonic(), 5))
        if not self.app:
            raise AssertionError("the window is not on the accessibility bus; standard error: " +
                                 self.stderr())
        return self

    def _find_app(self, title):
        pyatspi = atspi()
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clear_cache()
        for app in desktop:
            if app is not None and app.get_process_id() == self.pid:
                for child in app:
                    if child is not None and child.name == title:
                        self.frame = child
                        return app
        return None

    def activate(self):
        """Gives the window the keyboard focus."""
        self.session.run(["xdotool", "windowactivate", "--sync", self.xid])

    def geometry(self):
        """The window's inside as the X server has it: (x, y, width, height) on the screen."""
        out = self.session.run(["xwininfo", "-id", self.xid]).stdout
        value = {
            key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        }
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"],
                value["Height"])

    # The accessible tree.

    def widgets(self, role=None):
        """Every accessible in the window, in tree order, of ``role`` if given (a pyatspi
        role such as ``pyatspi.ROLE_CHECK_BOX``)."""
        self.app.clear_cache()
        found = []

        def visit(node):
            for child in node:
                if child is None:
                    continue
                if role is None or child.getRole() == role:
                    found.append(child)
                visit(child)

        visit(self.app)
        return found

    def find(self, name, role=None, timeout=5):
        """The one accessible named ``name`` (of ``role`` if given); fails if none or many."""

        def one():
            matches = [w for w in self.widgets(role) if w.name == name]
            if len(matches) > 1:
                raise AssertionError(f"{len(matches)} widgets named {name!r}")
            return matches[0] if matches else None

        found = wait_for(one, timeout)
        if found is None:
            raise AssertionError(f"no widget named {name!r}")
        return found

    def name(self, accessible):
        """The accessible's name as it is now."""
        accessible.clear_cache()
        return accessible.name

    def checked(self, accessible):
        """Whether a check box is ticked."""
        accessible.clear_cache()
        return accessible.getState().contains(atspi().STATE_CHECKED)

    def focused(self, accessible):
        accessible.clear_cache()
        return accessible.getState().contains(atspi().STATE_FOCUSED)

    def act(self, accessible, action):
        """Performs the accessible's action named ``action`` (``Press``, ``Toggle``...), as a
        screen reader does."""
        actions = accessible.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if action not in names:
            raise AssertionError(f"{accessible.name!r} has no action {action!r}: {names}")
        actions.doAction(names.index(action))

    def extents(self, accessible, mapping=None):
        """Where the accessible is on the screen in the X server's pixels: (x, y, width,
        height). On Wayland, where a client knows no place of its own, within the window.

        Qt gives its widgets' places in device-independent pixels, from where it believes its
        window is; the window's place and size on the X server turn them into the screen's.
        ``mapping`` (from ``window_mapping``) saves asking for them again."""
        accessible.clear_cache()
        box = accessible.queryComponent().getExtents(atspi().DESKTOP_COORDS)
        rect = (box.x, box.y, box.width, box.height)
        if self.wayland:
            return rect
        (frame_x, frame_y, frame_width, _), (x, y, width, _) = mapping or self.window_mapping()
        scale = width / frame_width
        return (x + round((rect[0] - frame_x) * scale), y + round((rect[1] - frame_y) * scale),
                round(rect[2] * scale), round(rect[3] * scale))

    def window_mapping(self):
        """The window as Qt places it over AT-SPI and as the X server has it, for ``extents``."""
        frame = self.frame
        frame.clear_cache()
        box = frame.queryComponent().getExtents(atspi().DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height), self.geometry()

    # Input from the X server, as a user gives it.

    def keys(self, *keys, delay=50):
        """Presses keys in the window, which has the focus; fails if the program has ended."""
        self.expect_running("during play")
        self.session.keys(*keys, delay=delay)

    def click(self, accessible, button=1, repeat=1, move_only=False):
        """Clicks the middle of an accessible with the pointer (or only moves there)."""
        x, y, w, h = self.extents(accessible)
        self.point(x + w // 2, y + h // 2, button, repeat, move_only)

    def point(self, x, y, button=1, repeat=1, move_only=False):
        """Moves the pointer to screen position (x, y) and clicks there unless ``move_only``."""
        args = ["xdotool", "mousemove", "--sync", str(x), str(y)]
        if not move_only:
            args += ["click", "--repeat", str(repeat), "--delay", "20", str(button)]
        self.session.run(args)

    def close(self):
        """A close request, as the window manager sends it for the close button."""
        self.session.run(["wmctrl", "-i", "-c", self.xid])

    def wait_exit(self, timeout):
        """The exit status, which must come within ``timeout`` seconds; else the program is
        killed and the check fails."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            where = self.waiting_on()
            self.kill()
            raise AssertionError(f"still running {timeout} s after the close request ({where})"
                                 ) from None

    def screenshot(self):
        """A ``Picture`` of the window's inside, in screen coordinates."""
        return self.session.screenshot(self.geometry())

    def change_cards(self, *boxes, timeout=10):
        """Plays one card change as a screen reader does: ticks the boxes numbered in ``boxes``
        (1 to 5) and presses card change. Returns once the change is over, which unticks the
        boxes; fails if the program ends or the window stops answering within ``timeout``
        seconds."""
        pyatspi = atspi()
        ticks = [self.find(f"change card {i}", pyatspi.ROLE_CHECK_BOX) for i in boxes]
        for box in ticks:
            self.act(box, "Toggle")
        if not wait_for(lambda: all(self.checked(b) for b in ticks), timeout):
            raise AssertionError(f"boxes {boxes} did not tick; standard error: {self.stderr()}")
        self.act(self.find("card change", pyatspi.ROLE_PUSH_BUTTON), "Press")

        def over():
            self.expect_running("during a card change")
            return not any(self.checked(b) for b in ticks)

        if not wait_for(over, timeout):
            raise AssertionError(f"a card change was not over within {timeout} s")

    def positions(self, title="Vantresk"):
        """The five card positions, left to right as created, as accessibles: the labels after
        the heading, ``title``. A position showing no picture is a text label."""
        pyatspi = atspi()
        found = [w for w in self.widgets() if w.getRole() == pyatspi.ROLE_IMAGE or
                 w.getRole() == pyatspi.ROLE_LABEL and w.name != title]
        if len(found) != 5:
            raise AssertionError(f"{len(found)} card positions")
        return found

    def cards_shown(self, positions=None, picture=None):
        """What each card position shows on the screen, with ``write_colour_cards``' pictures:
        a card code, ``'cover'``, None for no picture, ``'?'`` for more than one."""
        positions = positions or self.positions()
        picture = picture or self.screenshot()
        mapping = None if self.wayland else self.window_mapping()
        shown = []
        for position in positions:
            pixels = picture.region(self.extents(position, mapping))
            colours = {pixels[i:i + 3] for i in range(0, len(pixels), 3)}
            cards = {colour_card(tuple(c)) for c in colours} - {None}
            shown.append(cards.pop() if len(cards) == 1 else "?" if cards else None)
        return shown


def _threads(pid):
    """Each thread of process ``pid`` and where it waits in the kernel."""
    threads = []
    for task in sorted(glob.glob(f"/proc/{pid}/task/*")):
        with contextlib.suppress(OSError), open(task + "/comm") as comm, \
                open(task + "/wchan") as wchan:
            threads.append(f"{comm.read().strip()} in {wchan.read().strip() or 'none'}")
    return ", ".join(threads)


# Weston ---------------------------------------------------------------------------------------

WESTON_TOOLS = ("weston", "weston-debug")


class Weston:
    """A weston compositor nested in the session's X display, as a context manager.

    Weston 10 has no input of its own without a display: its x11 backend shows the output in an
    X window and passes on the keys and pointer that window gets, so xdotool drives the Wayland
    clients. The pixman renderer keeps GL out of it. ``env`` is what a program needs to run as
    its Wayland client."""

    def __init__(self, session, size=(1024, 768), modules=()):
        self.session = session
        self.size = size
        self.modules = modules
        self.socket = "wayland-vantresk"
        self.env = {"WAYLAND_DISPLAY": self.socket, "QT_QPA_PLATFORM": "wayland",
                    "DISPLAY": None}
        self.xid = None
        self._process = None

    def __enter__(self):
        require_tools(*WESTON_TOOLS)
        width, height = self.size
        self._process = self.session._spawn([
            "weston", "--backend=x11-backend.so", self._pixman(), f"--width={width}",
            f"--height={height}", f"--socket={self.socket}", "--idle-time=0", "--debug",
            *(["--modules=" + ",".join(os.path.abspath(m) for m in self.modules)]
              if self.modules else [])
        ], "weston")
        socket = os.path.join(self.session.env["XDG_RUNTIME_DIR"], self.socket)

        def ready():
            if self._process.poll() is not None:
                raise AssertionError("weston ended: " + self.session.log("weston"))
            return os.path.exists(socket) and self.session.run(
                ["xdotool", "search", "--onlyvisible", "--class", "^Weston Compositor$"],
                check=False).stdout.split()

        found = wait_for(ready, 20)
        if not found:
            raise AssertionError("weston did not start: " + self.session.log("weston"))
        self.xid = found[0]
        return self

    @staticmethod
    def _pixman():
        """Weston's option for its software renderer: --use-pixman before weston 12."""
        usage = subprocess.run(["weston", "--help"], capture_output=True, text=True,
                               timeout=10)
        known = "--renderer=" in usage.stdout + usage.stderr
        return "--renderer=pixman" if known else "--use-pixman"

    def __exit__(self, *exc):
        if self._process:
            _stop(self._process)
            self.session._helpers.remove(self._process)
            self._process = None
        return False

    def wait_toplevel(self, program, timeout=30):
        """Waits until ``program`` (a ``Program``) shows a top-level window on weston."""

        def shown():
            program.expect_running("before its window showed")
            return self.shows_window_of(program.pid)

        if not wait_for(shown, timeout):
            raise AssertionError(f"no window on weston within {timeout} s "
                                 f"({program.waiting_on()}); standard error: {program.stderr()}")

    def activate(self):
        """Gives weston's X window the keyboard, which weston passes to its focused client."""
        self.session.run(["xdotool", "windowactivate", "--sync", self.xid])

    def shows_window_of(self, pid):
        """Whether process ``pid`` has a top-level window on weston, from weston's scene
        graph."""
        env = dict(self.session.env, WAYLAND_DISPLAY=self.socket)
        graph = subprocess.run(["weston-debug", "scene-graph"], env=env, check=True,
                               capture_output=True, text=True, timeout=10).stdout
        return re.search(r"role xdg_toplevel, PID " + str(pid) + ",", graph) is not None

    def keys(self, *keys):
        """Presses keys in weston, which passes them to the focused client unless it binds
        them itself."""
        self.activate()
        self.session.keys(*keys)


# Running a test file --------------------------------------------------------------------------


class SessionTest(unittest.TestCase):
    """A test case sharing one ``Session`` (``self.session``) for its tests; ``PROGRAM`` and
    ``ARGS`` are the command line's words after the script's options."""

    session = None
    _stack = None

    @classmethod
    def setUpClass(cls):
        if SessionTest.session is None:
            SessionTest._stack = contextlib.ExitStack()
            SessionTest.session = SessionTest._stack.enter_context(Session())

    def note(self, text):
        """Adds ``text`` to the test's line in the output."""
        self._notes = getattr(self, "_notes", []) + [text]

    def weston(self, modules=()):
        """A ``Weston`` in the session for this test, with weston ``modules`` loaded, stopped
        after it; the test is skipped where weston is not installed."""
        try:
            weston = Weston(self.session, modules=modules).__enter__()
        except Missing as missing:
            self.skipTest(f"{missing} (./scripts/test installs it)")
        self.addCleanup(weston.__exit__, None, None, None)
        return weston

    @classmethod
    def end_session(cls):
        if SessionTest._stack:
            SessionTest._stack.close()
            SessionTest._stack = SessionTest.session = None


class _LineResult(unittest.TextTestResult):
    """One line per test: ``ok: ...``, ``FAIL: ...`` with its reason, ``SKIP: ...``."""

    def _title(self, test):
        return test.shortDescription() or test.id().rsplit(".", 1)[-1]

    def addSuccess(self, test):
        unittest.TestResult.addSuccess(self, test)
        notes = "".join(f"; {note}" for note in getattr(test, "_notes", []))
        print(f"ok: {self._title(test)}{notes}", flush=True)

    def addFailure(self, test, err):
        unittest.TestResult.addFailure(self, test, err)
        print(f"FAIL: {self._title(test)}: {err[1]}", flush=True)

    def addError(self, test, err):
        unittest.TestResult.addError(self, test, err)
        print(f"FAIL: {self._title(test)}: {self._exc_info_to_string(err, test)}", flush=True)

    def addSkip(self, test, reason):
        unittest.TestResult.addSkip(self, test, reason)
        print(f"SKIP: {self._title(test)}: {reason}", flush=True)

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            print(f"FAIL: {subtest.id()}: {err[1]}", flush=True)


def main(argv=None):
    """Runs the ``unittest`` tests of ``__main__`` and exits: 0 all passed, 1 a failure, else
    77 where a tool is missing (a test skipped). ``-k PATTERN`` options first choose tests as
    unittest's do; the other arguments are left in ``ARGS`` of ``__main__``."""
    argv = list(sys.argv if argv is None else argv)[1:]
    patterns = []
    while len(argv) >= 2 and argv[0] == "-k":
        patterns.append(f"*{argv[1]}*")
        del argv[:2]
    module = sys.modules["__main__"]
    module.ARGS = argv
    try:
        require_tools()
    except Missing as missing:
        print(f"SKIP: {missing} (./scripts/test installs it)", flush=True)
        sys.exit(77)

    def stop(signum, _frame):
        raise SystemExit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)
    loader = unittest.TestLoader()
    loader.testNamePatterns = patterns or None
    suite = loader.loadTestsFromModule(module)
    runner = unittest.TextTestRunner(stream=open(os.devnull, "w"), resultclass=_LineResult,
                                     verbosity=0)
    try:
        result = runner.run(suite)
    finally:
        SessionTest.end_session()
    for test, text in result.errors + result.failures:
        print(f"--- {test.id()}\n{text}", file=sys.stderr)
    # Tests skip only where a tool is missing.
    sys.exit(1 if not result.wasSuccessful() else 77 if result.skipped else 0)
