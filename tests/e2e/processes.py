# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Processes of a test: helpers started in a process group of their own and ended with all they
started, waiting for a state, and what the kernel tells of a running program."""

import contextlib
import ctypes
import glob
import os
import re
import signal
import subprocess
import time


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


def die_with_parent():
    """For ``preexec_fn``: a helper must not outlive a test run killed by CTest's timeout."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM)


def spawn(args, log_path, env, **kwargs):
    """Starts a helper in a session of its own, its output appended to ``log_path``."""
    with open(log_path, "ab") as log:
        return subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL,
                                stdout=kwargs.pop("stdout", log), stderr=log,
                                start_new_session=True, preexec_fn=die_with_parent, **kwargs)


def stop(process, timeout=5):
    """Ends a helper started by ``spawn``, with everything it started."""
    with contextlib.suppress(ProcessLookupError):
        os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def threads(pid):
    """Each thread of process ``pid`` and where it waits in the kernel."""
    found = []
    for task in sorted(glob.glob(f"/proc/{pid}/task/*")):
        with contextlib.suppress(OSError), open(task + "/comm") as comm, \
                open(task + "/wchan") as wchan:
            found.append(f"{comm.read().strip()} in {wchan.read().strip() or 'none'}")
    return ", ".join(found)


def backtraces(pid):
    """Every thread's call stack in process ``pid``, as gdb prints it, to tell where a program
    that does not end is stuck; empty where gdb cannot attach."""
    try:
        found = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"],
                               capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return ""
    return "\n".join(line for line in found.stdout.splitlines() if line.startswith(("#", "Thread")))


def mapped_files(pid):
    """The paths of every file mapped into process ``pid``."""
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1] for line in f if "/" in line}


def mapped_libraries(pid):
    """The file names (without folder) of every file mapped into process ``pid``."""
    return {path.rsplit("/", 1)[-1] for path in mapped_files(pid)}


GL_DRIVER = re.compile(r"^lib(EGL|GLX)_mesa|_dri\.so|^libLLVM|^libgbm|^libglapi")
"""GL driver libraries: Mesa's EGL and GLX drivers, DRI drivers, gbm, glapi, LLVM. The
vendor-neutral libEGL, libGL and libOpenGL that Qt links load no driver by themselves."""


def gl_drivers(pid):
    """The GL driver libraries mapped into process ``pid``, sorted."""
    return sorted(name for name in mapped_libraries(pid) if GL_DRIVER.search(name))
