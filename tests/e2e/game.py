# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program on a test desktop: its process, its window, its widgets found by the names
a screen reader speaks, keys and clicks as a user gives them, and what only pixels show."""

import os
import re
import subprocess
import time

import accessibility
import cards
import processes
import sessions
import wayland_trace

CLOSED = "closed"
"""A ``stdout`` for ``start``: the program starts with its standard output closed."""

TITLE = "Vantresk"
"""The window's title, and the heading's text."""

QT_NOTE = re.compile(r"^(qt\.qpa\.|qt\.accessibility\.atspi: |QStandardPaths: )")
"""A line of Qt's own on standard error: its notes about the platform, and its AT-SPI bridge's
about what the test's AT-SPI client asks it (Qt 6.11 warns that it has no bus of its own to
give)."""


def start(desktop, program, args=(), cwd=None, stdout=subprocess.DEVNULL, env=None,
          stdin=subprocess.DEVNULL, preexec=None, session=None):
    """Starts ``program`` with ``args`` in folder ``cwd`` (the card folder's parent), in
    ``session`` (a ``sessions.Session``, the desktop's own unless given).

    ``stdout`` is anything ``subprocess.Popen`` takes (a file, a descriptor, DEVNULL) or
    ``CLOSED``. ``env`` adds to the session's environment (a value None removes a variable).
    ``preexec``, if given, runs in the new process just before the program starts, to set a
    resource limit for example. Standard error goes to a file, ``Game.stderr()``."""
    session = session or desktop.session
    full_env = sessions.merged(session.env, env)
    err_fd, err_path = _new_file(desktop.work, "stderr")
    before = preexec
    if stdout is CLOSED:
        stdout = subprocess.DEVNULL

        def preexec():
            if before:
                before()
            os.close(1)

    with open(err_fd, "wb") as err:
        process = subprocess.Popen([os.path.abspath(program), *args], cwd=cwd, env=full_env,
                                   stdin=stdin, stdout=stdout, stderr=err, preexec_fn=preexec)
    return Game(desktop, process, err_path, full_env, session)


def _new_file(folder, prefix):
    for number in range(1, 10000):
        path = os.path.join(folder, f"{prefix}-{number}")
        try:
            return os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), path
        except FileExistsError:
            continue
    raise RuntimeError(f"no free name for {prefix} in {folder}")


class Game:
    """The program running on a ``desktop.Desktop`` in a ``sessions.Session``: its process, X
    window and accessible tree."""

    def __init__(self, desktop, process, err_path, env, session):
        self.desktop = desktop
        self.process = process
        self.err_path = err_path
        self.env = env
        self.session = session
        self.xid = None
        self.app = None
        self.frame = None
        self.trace_path = None

    def trace(self):
        """The lines the program has written to its trace file so far, without line ends."""
        with open(self.trace_path) as f:
            return f.read().splitlines()

    def wait_trace_line(self, number, timeout=10):
        """Waits for trace line ``number`` (from 1) and returns it; fails if it does not come
        within ``timeout`` seconds."""
        def written():
            lines = self.trace()
            return lines[number - 1] if len(lines) >= number else None

        line = processes.wait_for(written, timeout, step=0.02)
        assert line is not None, f"no trace line {number} within {timeout} s; standard " \
            f"error: {self.stderr()}"
        return line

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

    def own_messages(self, notes=QT_NOTE):
        """The lines of standard error so far that are the program's own: not Qt's ``notes``,
        nor the Wayland protocol trace of a program started with WAYLAND_DEBUG."""
        return [line for line in wayland_trace.program_messages(self.stderr())
                if not notes.match(line)]

    def running(self):
        return self.process.poll() is None

    def expect_running(self, when):
        """Fails if the program has ended; ``when`` says what it should have been doing."""
        if not self.running():
            raise AssertionError(f"the program ended with status {self.process.returncode} "
                                 f"{when}; standard error: {self.stderr()}")

    def gl_drivers(self):
        """The GL driver libraries mapped into the program (``processes.GL_DRIVER``)."""
        return processes.gl_drivers(self.pid)

    def mapped_libraries(self):
        """The file names of every file mapped into the program."""
        return processes.mapped_libraries(self.pid)

    def mapped_files(self):
        """The paths of every file mapped into the program."""
        return processes.mapped_files(self.pid)

    def qt_version(self):
        """The Qt version the program runs on, from the file name of the Qt Core it maps, as
        (major, minor, patch); None before it maps one."""
        for name in self.mapped_libraries():
            found = re.match(r"libQt(\d)Core\.so\.(\d+)\.(\d+)\.(\d+)$", name)
            if found:
                return tuple(int(part) for part in found.groups()[1:])
        return None

    def waiting_on(self):
        """Where each of the program's threads waits in the kernel, and what its session knows
        of it: on X its windows as the server has them, title and map state, and where the
        window manager waits; enough to tell a program stuck on a call from a window manager
        that never mapped its window."""
        report = "threads: " + processes.threads(self.pid)
        known = self.session.state(self.pid)
        return report + "; " + known if known else report

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()

    @property
    def x(self):
        """The X server the program's window is on (an ``xwindows.XServer``)."""
        return self.session.x

    def wait_x_window(self, title=TITLE, timeout=30):
        """Waits until the program shows its window named ``title`` on its session's X server;
        returns its XID."""
        if not self.xid:
            def shown():
                self.expect_running("before its window showed")
                return self.x.find_window(pid=self.pid, title=title)

            self.xid = processes.wait_for(shown, timeout)
            if not self.xid:
                raise AssertionError(f"no window within {timeout} s ({self.waiting_on()}); "
                                     f"standard error: {self.stderr()}")
        return self.xid

    def wait_accessible(self, title=TITLE, timeout=30):
        """Waits until the program's window named ``title`` is in the accessibility tree, and
        checks that the program is there once: no toolkit besides Qt registered it."""
        def on_bus():
            self.expect_running("before its window showed")
            return accessibility.application(self.pid, title)

        found = processes.wait_for(on_bus, timeout)
        if not found:
            raise AssertionError("the window is not on the accessibility bus; standard error: " +
                                 self.stderr())
        self.app, self.frame = found
        assert accessibility.applications(self.pid) == [self.app.name]
        return self

    def wait_window(self, title=TITLE, timeout=30, accessible=True):
        """Waits until the program's window is shown and, if ``accessible``, its accessible tree
        is on the bus. On Wayland only the accessible tree tells."""
        end = time.monotonic() + timeout
        if not self.wayland:
            self.wait_x_window(title, timeout)
            if not accessible:
                return self
        return self.wait_accessible(title, max(end - time.monotonic(), 5))

    def activate(self):
        """Gives the window the keyboard focus."""
        self.desktop.activate(self.xid)

    def geometry(self):
        """The window's inside as the X server has it: (x, y, width, height) on the screen."""
        return self.x.geometry(self.xid)

    # The accessible tree.

    def widgets(self, role=None):
        """Every accessible in the window, in tree order, of ``role`` if given (a pyatspi
        role such as ``pyatspi.ROLE_CHECK_BOX``)."""
        return accessibility.descendants(self.app, role)

    def find(self, name, role=None, timeout=5):
        """The one accessible named ``name`` (of ``role`` if given); fails if none or many."""

        def one():
            matches = [w for w in self.widgets(role) if w.name == name]
            if len(matches) > 1:
                raise AssertionError(f"{len(matches)} widgets named {name!r}")
            return matches[0] if matches else None

        found = processes.wait_for(one, timeout)
        if found is None:
            raise AssertionError(f"no widget named {name!r}")
        return found

    name = staticmethod(accessibility.name)
    checked = staticmethod(accessibility.checked)
    focused = staticmethod(accessibility.focused)
    act = staticmethod(accessibility.act)

    def extents(self, accessible, mapping=None):
        """Where the accessible is on the screen in the X server's pixels: (x, y, width,
        height). On Wayland, where a client knows no place of its own, within the window.

        Qt gives its widgets' places in device-independent pixels, from where it believes its
        window is; the window's place and size on the X server turn them into the screen's.
        ``mapping`` (from ``window_mapping``) saves asking for them again."""
        rect = accessibility.extents(accessible)
        if self.wayland:
            return rect
        (frame_x, frame_y, frame_width, _), (x, y, width, _) = mapping or self.window_mapping()
        scale = width / frame_width
        return (x + round((rect[0] - frame_x) * scale), y + round((rect[1] - frame_y) * scale),
                round(rect[2] * scale), round(rect[3] * scale))

    def window_mapping(self):
        """The window as Qt places it over AT-SPI and as the X server has it, for ``extents``."""
        return accessibility.extents(self.frame), self.geometry()

    # Input from the X server, as a user gives it.

    def keys(self, *keys, delay=50):
        """Presses keys in the window, which has the focus; fails if the program has ended."""
        self.expect_running("during play")
        self.desktop.keys(*keys, delay=delay)

    def click(self, accessible, button=1, repeat=1, move_only=False):
        """Clicks the middle of an accessible with the pointer (or only moves there)."""
        x, y, w, h = self.extents(accessible)
        self.desktop.point(x + w // 2, y + h // 2, button, repeat, move_only)

    def close(self):
        """A close request, as the window manager sends it for the close button."""
        self.x.close_request(self.xid)

    def wait_exit(self, timeout):
        """The exit status, which must come within ``timeout`` seconds; else the program is
        killed and the check fails."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            where = self.waiting_on()
            stacks = processes.backtraces(self.pid)
            self.kill()
            raise AssertionError(f"still running {timeout} s after the close request ({where})"
                                 "\n" + stacks) from None

    def screenshot(self):
        """A ``desktop.Picture`` of the window's inside, in screen coordinates."""
        return self.desktop.screenshot(self.geometry())

    # Play.

    def change_cards(self, *boxes, timeout=10):
        """Plays one card change as a screen reader does: ticks the boxes numbered in ``boxes``
        (1 to 5) and presses card change. Returns once the change is over, which unticks the
        boxes; fails if the program ends or the window stops answering within ``timeout``
        seconds."""
        pyatspi = accessibility.atspi()
        ticks = [self.find(f"change card {i}", pyatspi.ROLE_CHECK_BOX) for i in boxes]
        for box in ticks:
            self.act(box, "Toggle")
        if not processes.wait_for(lambda: all(self.checked(b) for b in ticks), timeout):
            raise AssertionError(f"boxes {boxes} did not tick; standard error: {self.stderr()}")
        self.act(self.find("card change", pyatspi.ROLE_PUSH_BUTTON), "Press")

        def over():
            self.expect_running("during a card change")
            return not any(self.checked(b) for b in ticks)

        if not processes.wait_for(over, timeout):
            raise AssertionError(f"a card change was not over within {timeout} s")

    def positions(self, title=TITLE):
        """The five card positions, left to right as created, as accessibles: the labels after
        the heading, ``title``. A position showing no picture is a text label."""
        pyatspi = accessibility.atspi()
        found = [w for w in self.widgets() if w.getRole() == pyatspi.ROLE_IMAGE or
                 w.getRole() == pyatspi.ROLE_LABEL and w.name != title]
        if len(found) != 5:
            raise AssertionError(f"{len(found)} card positions")
        return found

    def cards_shown(self, positions=None, picture=None):
        """What each card position shows on the screen, with ``cards.write_colour_cards``'
        pictures: a card code, ``'cover'``, None for no picture, ``'?'`` for more than one."""
        positions = positions or self.positions()
        picture = picture or self.screenshot()
        mapping = None if self.wayland else self.window_mapping()
        shown = []
        for position in positions:
            pixels = picture.region(self.extents(position, mapping))
            colours = {pixels[i:i + 3] for i in range(0, len(pixels), 3)}
            found = {cards.colour_card(tuple(c)) for c in colours} - {None}
            shown.append(found.pop() if len(found) == 1 else "?" if found else None)
        return shown
