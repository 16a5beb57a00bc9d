# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Cards as the tests see them: the codes of the trace, the names a screen reader speaks, and a
card folder whose pictures each have a colour of their own, so that a picture of the screen tells
which card is where."""

import os
import re

from PIL import Image

TRACE_LINE = re.compile(r"\[(\['[SHCD]', (?:1[0-3]|[1-9])\], ){4}\['[SHCD]', (?:1[0-3]|[1-9])\]\]")
"""A whole trace line, without its line end."""

MARKS = "SHCD"
SUITS = {"S": "spades", "H": "hearts", "C": "clubs", "D": "diamonds"}
RANKS = {1: "ace", 11: "jack", 12: "queen", 13: "king"}

COVER_COLOUR = (200, 10, 90)
"""The colour of the card back in ``write_colour_cards``' folder."""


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


def card_colour(code):
    """The colour of a card's picture in ``write_colour_cards``' folder: card i of the deck,
    S1 ... D13, is (200, 40 + 2i, 20), all red above green and blue, so that no control of the
    window is taken for a card."""
    i = MARKS.index(code[0]) * 13 + int(code[1:]) - 1
    return (200, 40 + 2 * i, 20)


def write_colour_cards(folder, size=(36, 48)):
    """Writes ``folder/card/``: the back and the 52 faces as 24-bit BMPs, each of one colour
    (``card_colour``, ``COVER_COLOUR``)."""
    card = os.path.join(folder, "card")
    os.makedirs(card, exist_ok=True)
    Image.new("RGB", size, COVER_COLOUR).save(os.path.join(card, "cover.bmp"))
    for mark in MARKS:
        for number in range(1, 14):
            code = card_code(mark, number)
            Image.new("RGB", size, card_colour(code)).save(os.path.join(card, code + ".bmp"))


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
