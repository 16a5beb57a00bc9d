# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Orca, the screen reader, on a ``desktop.Desktop``, with what it says written to a file.

Speech goes through a speech-dispatcher of its own, whose one output module is a
command that appends each message to a file, one a line, and whose sound goes to ALSA's null
device. Orca runs with a home and data folders of its own, so it starts with its defaults:
speech on, key echo on, no first-run questions, and it finds no other Orca to end: those of tests
running beside it are out of its sight. Both run on the desktop's buses.
"""

import os
import shutil
import tempfile
import time

import processes

TOOLS = ("orca", "speech-dispatcher")
"""The programs a reader needs, from the packages of the same names."""

STARTED = "Screen reader on."
"""What Orca says once it listens."""

KEY_ECHO = {"left control", "right control", "left shift", "right shift", "tab", "space", "n"}
"""What Orca's key echo says for the keys the tests press (the letter of Ctrl+N too, from
Orca 48 on)."""


def _speechd_config(folder, spoken, logs):
    os.makedirs(os.path.join(folder, "modules"))
    with open(os.path.join(folder, "speechd.conf"), "w") as f:
        f.write(f'LogLevel 3\nLogDir "{logs}"\nTimeout 0\n'
                'AddModule "file" "sd_generic" "file.conf"\nDefaultModule file\n'
                'DefaultLanguage "en"\nAudioOutputMethod "alsa"\n')
    # sd_generic runs the command through the shell with $DATA, the message, between the
    # single quotes it escapes for. It would cut a message at each full stop: one line is one
    # message only where it keeps them whole.
    with open(os.path.join(folder, "modules", "file.conf"), "w") as f:
        f.write(f'GenericExecuteSynth "printf \'%s\\\\n\' \\\'$DATA\\\' >> {spoken}"\n'
                'GenericDelimiters "~"\nGenericMaxChunkLength 100000\n'
                'GenericLanguage "en" "en" "utf-8"\nAddVoice "en" "MALE1" "file"\n')


class ScreenReader:
    """Orca listening on ``desktop``'s accessibility bus; ``said()`` is what it has said."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.work = tempfile.mkdtemp(prefix="reader-", dir=desktop.work)
        self.spoken = os.path.join(self.work, "spoken")
        self._helpers = []

    def start(self):
        """Starts speech-dispatcher and Orca, and returns once Orca has said it listens and
        fallen quiet."""
        desktop, work = self.desktop, self.work
        home = os.path.join(work, "home")
        os.makedirs(home)
        open(self.spoken, "w").close()
        # The sound card is ALSA's null device: a machine without one speaks all the same.
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        config = os.path.join(work, "config")
        _speechd_config(os.path.join(config, "speech-dispatcher"), self.spoken, work)
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(desktop.env, HOME=home, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
                        XDG_DATA_HOME=os.path.join(work, "data"),
                        XDG_CACHE_HOME=os.path.join(work, "cache"))
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        self._helpers.append(desktop.helper(
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir",
             os.path.join(config, "speech-dispatcher")], "speechd", env=self.env))
        if not processes.wait_for(lambda: os.path.exists(socket), 60):
            raise RuntimeError("speech-dispatcher did not start: " + desktop.log("speechd"))
        # Orca's launcher looks for every other Orca of the user on the machine with pgrep:
        # with --replace it kills them, else it exits. Tests side by side would end each
        # other's Orca. The pgrep first on Orca's PATH looks in Orca's own session only, which
        # Orca leads, as every helper starts a session of its own.
        tools = os.path.join(work, "bin")
        os.mkdir(tools)
        with open(os.path.join(tools, "pgrep"), "w") as f:
            f.write(f'#!/bin/sh\nexec {shutil.which("pgrep")} --session 0 "$@"\n')
        os.chmod(os.path.join(tools, "pgrep"), 0o755)
        args = ["orca"]
        # Orca's own account of every event and what it made of it, for a failure.
        if os.environ.get("VANTRESK_ORCA_DEBUG"):
            args.append("--debug-file=" + os.path.abspath(os.environ["VANTRESK_ORCA_DEBUG"]))
        self.orca = desktop.helper(args, "orca",
                                   env=dict(self.env, PATH=tools + os.pathsep + self.env["PATH"]))
        self._helpers.append(self.orca)
        if not processes.wait_for(lambda: STARTED in self.said(), 60):
            raise RuntimeError("Orca did not start: " + desktop.log("orca"))
        self.quiet()
        return self

    def stop(self):
        for helper in reversed(self._helpers):
            self.desktop.stop_helper(helper)
        self._helpers.clear()

    def state(self):
        """Whether Orca still runs, for a failure: an Orca that ended by a signal was ended by
        someone else, such as an Orca started elsewhere with --replace."""
        status = self.orca.poll()
        if status is None:
            return "Orca runs"
        return f"Orca ended with status {status}: {self.desktop.log('orca')[-2000:]}"

    def said(self, since=0):
        """Every message spoken, in order, from message ``since`` on."""
        with open(self.spoken) as f:
            return [line.rstrip() for line in f.read().splitlines()][since:]

    def mark(self):
        """Where the next message will be: for ``said(since=...)``."""
        return len(self.said())

    def speech(self, since):
        """What was said from ``since`` on, key echo left out."""
        return [line for line in self.said(since) if line.rstrip(".") not in KEY_ECHO]

    def quiet(self, still=1.0, timeout=20):
        """Waits until nothing new has been said for ``still`` seconds."""
        end = time.monotonic() + timeout
        count, since = self.mark(), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.05)
            now = self.mark()
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= still:
                return True
        return False
