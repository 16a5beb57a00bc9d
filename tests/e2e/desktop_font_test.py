# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktop's font in the game's check boxes and buttons where Qt's GTK theme is left out,
one game per row of ``ROWS``: on X, the font of an XSETTINGS manager's Gtk/FontName, as
xfsettingsd and gsd-xsettings give it (``xsettings.Manager``); as a Wayland client of weston,
GNOME's font-name and text-scaling-factor from the desktop settings portal
(``settings_portal.py``), whether its answer comes before the window shows or after; Qt's own
Sans Serif 9 where no manager runs. No GTK library is mapped in any.

The font is read off the screen: the box of the text's dark pixels in each widget, against the
same text drawn by FreeType (PIL) in the row's font file and size, at 96 dpi."""

import contextlib
import json
import os
import subprocess
import sys

import pytest

import conftest
import pictures
import processes
import weston as weston_module
import xsettings

# (id, "x" or "wayland", XDG_CURRENT_DESKTOP, the desktop's settings, the font the widgets show:
# family and points).
ROWS = [
    ("xfce_on_x", "x", "XFCE", {"Gtk/FontName": "Noto Sans 11"}, ("Noto Sans", 11)),
    ("gnome_on_x", "x", "GNOME", {"Gtk/FontName": "Cantarell Bold 11"}, ("Cantarell", 11)),
    ("xfce_on_x_without_a_manager", "x", "XFCE", None, ("Sans Serif", 9)),
    ("gnome_on_wayland", "wayland", "GNOME", {"font-name": "Cantarell 11"}, ("Cantarell", 11)),
    ("gnome_large_text_on_wayland", "wayland", "GNOME",
     {"font-name": "Cantarell 11", "text-scaling-factor": 1.25}, ("Cantarell", 13.75)),
    # An answer that comes after the window is shown, as from a portal still starting.
    ("gnome_on_wayland_late_answer", "wayland", "GNOME",
     {"font-name": "Noto Sans 11", "delay": 500}, ("Noto Sans", 11)),
]

# What each of the widgets says.
TEXTS = {"change card 1": "change", "card change": "card change", "New Game": "New Game"}

# How far the text's box may be off FreeType's, in pixels, across and up: Qt and PIL hint a
# little apart (Cantarell's text comes out up to 2 pixels lower in Qt). Far enough apart to tell
# Cantarell 11 from Noto Sans 11 (3 pixels narrower at least) and from 9 pt (7 at least).
SLACK = (1, 2)


def font_file(family):
    """The file fontconfig gives for ``family``, which Qt takes too."""
    conftest.require("fc-match")
    return subprocess.run(["fc-match", "-f", "%{file}", family], check=True, text=True,
                          capture_output=True, timeout=10).stdout


def drawn_size(family, points, text):
    """The width and height of ``text``'s dark pixels, drawn by FreeType in ``family`` at
    ``points`` and 96 dpi."""
    from PIL import Image, ImageDraw, ImageFont
    font = ImageFont.truetype(font_file(family), round(points * 96 / 72))
    image = Image.new("RGB", (400, 100), "white")
    ImageDraw.Draw(image).text((10, 10), text, font=font, fill="black")
    box = pictures.text_box(type("P", (), {"image": image})(), (0, 0, 400, 100))
    return box[2] - box[0] + 1, box[3] - box[1] + 1


@contextlib.contextmanager
def settings_portal(desktop, values):
    """GNOME's settings ``values`` served on the desktop's session bus as the portal does, each
    answer ``values["delay"]`` milliseconds (0 unless given) after its call."""
    values = dict(values)
    delay = values.pop("delay", 0)
    read, write = os.pipe()
    args = [sys.executable, os.path.join(os.path.dirname(__file__), "settings_portal.py"),
            str(write), str(delay), "org.gnome.desktop.interface",
            *(f"{key}={json.dumps(value)}" for key, value in values.items())]
    process = desktop.helper(args, "settings-portal", pass_fds=(write, ))
    os.close(write)
    with os.fdopen(read) as ready:
        assert ready.readline() == "ready\n", desktop.log("settings-portal")
    try:
        yield
    finally:
        desktop.stop_helper(process)


@contextlib.contextmanager
def session_for(desktop, kind, name, settings):
    """The session a row's game runs in, and the weston it is a client of (None on X)."""
    changes = {"XDG_CURRENT_DESKTOP": name, "XDG_SESSION_TYPE": kind if kind == "wayland" else "x11"}
    if kind == "x":
        manager = xsettings.Manager(desktop.x, settings) if settings else None
        try:
            yield desktop.session.with_env(name, changes), None
        finally:
            if manager:
                manager.stop()
        return
    conftest.require("weston", "weston-debug")
    compositor = weston_module.Weston(desktop, socket="wayland-font").start()
    try:
        with settings_portal(desktop, settings):
            yield desktop.session.with_env(name, {**compositor.env, **changes}), compositor
    finally:
        compositor.stop()


@pytest.mark.parametrize("kind, name, settings, font", [row[1:] for row in ROWS],
                         ids=[row[0] for row in ROWS])
def test_the_widgets_take_the_desktops_font(desktop, start_game, kind, name, settings, font):
    with session_for(desktop, kind, name, settings) as (session, compositor):
        run = start_game(session=session, wait=False)
        if compositor:
            compositor.wait_toplevel(run)
        run.wait_window()
        want = {text: drawn_size(*font, text) for text in TEXTS.values()}
        seen = {}

        def shown():
            picture = pictures.window_picture(run, compositor)
            backs, _ = pictures.card_backs(picture)
            place = pictures.placer(run, compositor, backs[0] if backs else None)
            for widget_name, text in TEXTS.items():
                x, y, w, h = place(run.find(widget_name))
                box = pictures.text_box(picture, (x, y, w, h))
                seen[widget_name] = box and (box[2] - box[0] + 1, box[3] - box[1] + 1)
            return all(seen[n] and all(abs(a - b) <= slack
                                       for a, b, slack in zip(seen[n], want[t], SLACK))
                       for n, t in TEXTS.items())
        ok = processes.wait_for(shown, 5)
        print(font, "want", want, "seen", seen)
        assert ok, f"the text is not in {font}: {seen}, where FreeType draws {want}"
        gtk = sorted(lib for lib in run.mapped_libraries() if lib.startswith(("libgtk", "libgdk")))
        assert not gtk, gtk
        assert not run.own_messages(), run.stderr()
