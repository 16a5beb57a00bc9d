#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Registers for every object, window and focus event on the accessibility bus, as a screen
reader does, so that Qt's bridge sends them; touches the file named as the argument once it
listens, and runs until ended."""
import pathlib
import sys

import pyatspi


def heard(event):
    pass


pyatspi.Registry.registerEventListener(heard, "object", "window", "focus")
pathlib.Path(sys.argv[1]).touch()
pyatspi.Registry.start()
