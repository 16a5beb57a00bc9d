# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a picture of the game's window shows: the card backs of ``cards.write_colour_cards``'
pictures, the text in a widget, and where in the picture Qt has placed each widget, on X and as
a Wayland client of weston."""

import accessibility
import cards
import desktop

DARK = 80
"""What text is: the black of the window's style, antialiased, darker than any frame it
draws."""


def window_picture(run, compositor=None):
    """A ``desktop.Picture`` of the game's window on X, of the whole output of ``compositor``
    (a ``weston.Weston``) where the game is its client."""
    if compositor:
        return compositor.screenshot()
    geometry = run.geometry()
    return desktop.Picture(geometry, run.x.screenshot(geometry))


def card_backs(picture):
    """The rectangles (x, y, width, height), in the picture's own coordinates, of each run of
    columns that hold card-back pixels, left to right; and how many such pixels there are."""
    width = picture.width
    backs = [i for i, p in enumerate(picture.image.getdata()) if cards.colour_card(p) == "cover"]
    runs = []
    for column in sorted({i % width for i in backs}):
        if runs and column == runs[-1][-1] + 1:
            runs[-1].append(column)
        else:
            runs.append([column])
    found = []
    for run in runs:
        rows = sorted({i // width for i in backs if run[0] <= i % width <= run[-1]})
        found.append((run[0], rows[0], len(run), rows[-1] - rows[0] + 1))
    return found, len(backs)


def text_box(picture, rect):
    """The bounding box (left, top, right, bottom), inclusive and within ``rect``, of the text
    pixels in ``rect`` (x, y, width, height, in the picture's own coordinates); None where there
    are none."""
    x, y, w, h = rect
    crop = picture.image.crop((x, y, x + w, y + h))
    dark = [(i % w, i // w) for i, p in enumerate(crop.getdata()) if max(p) < DARK]
    if not dark:
        return None
    return (min(p[0] for p in dark), min(p[1] for p in dark), max(p[0] for p in dark),
            max(p[1] for p in dark))


def placer(run, compositor=None, first_back=None, scale=1):
    """A function that gives where in ``window_picture``'s picture a widget (an accessible) of
    the game is: (x, y, width, height). On X Qt says where its window is. A Wayland client knows
    only places within its window: there the first card's back, ``first_back`` of
    ``card_backs``, fixes where the window is, drawn at ``scale``."""
    if compositor:
        card = accessibility.extents(run.positions()[0])

        def place(widget):
            x, y, w, h = accessibility.extents(widget)
            return (first_back[0] + round((x - card[0]) * scale),
                    first_back[1] + round((y - card[1]) * scale), round(w * scale),
                    round(h * scale))
        return place
    mapping = run.window_mapping()
    window = mapping[1]

    def place(widget):
        x, y, w, h = run.extents(widget, mapping)
        return (x - window[0], y - window[1], w, h)
    return place
