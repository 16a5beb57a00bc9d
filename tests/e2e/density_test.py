# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window's scale on X, each case on an X server of its own: exactly 100 % wherever the
desktop sets no Xft.dpi, whatever size in millimetres the server gives its screen, as at
Xft.dpi 96; 150 % and 200 % at Xft.dpi 144 and 192; a user's QT_FONT_DPI still wins under Qt 5.

Exactly means: the window has the same size and place as at Xft.dpi 96, and each card, a picture
of one colour (``cards.write_colour_cards``), covers exactly its picture's pixels: a card drawn
a pixel wider has been resampled."""
import pytest

import cards
import processes

# As large as the real pictures, so that a scale a thousandth off 1 shows in the window's size.
PICTURE = (200, 280)


@pytest.fixture(scope="module")
def large_cards(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("large-cards"))
    cards.write_colour_cards(folder, PICTURE)
    return folder


@pytest.fixture
def x_server(desktop):
    """Starts X servers of the desktop's with no window manager, so that the window lands where
    the program puts it: ``x_server(args=(), resources="")`` returns a ``sessions.XSession``;
    stopped after the test."""
    started = []

    def start(args=(), resources=""):
        started.append(desktop.start_x_server(args, resources))
        return started[-1]
    yield start
    for server in started:
        desktop.stop_x_server(server)


def show(start_game, cwd, server, env=None):
    """Starts the game on ``server`` and returns its window's geometry and the size of each
    card back shown (the five of a new game), or None where they differ."""
    run = start_game(cwd=cwd, session=server, env=env, wait=False)
    run.wait_x_window()
    geometry = run.geometry()

    seen = []

    def painted():
        picture = server.x.screenshot(geometry)
        width = picture.width
        backs = [i for i, p in enumerate(picture.getdata()) if cards.colour_card(p) == "cover"]
        if not backs:
            return None
        columns = sorted({i % width for i in backs})
        rows = {i // width for i in backs}
        # Five runs of columns, one for each card.
        runs = sum(1 for a, b in zip(columns, columns[1:]) if b != a + 1) + 1
        seen[:] = [f"{len(backs)} pixels of card back over {len(columns)} columns in {runs} "
                   f"runs and {len(rows)} rows"]
        if runs != 5 or len(columns) % 5:
            return None
        side = (len(columns) // 5, len(rows))
        return side if len(backs) == 5 * side[0] * side[1] else None
    side = processes.wait_for(painted, 10)
    assert side, ("five card backs of one size, unscaled or scaled whole, were not drawn: " +
                  "; ".join(seen) + "; standard error: " + run.stderr())
    run.kill()
    return geometry, side


def reference(start_game, large_cards, x_server, args=()):
    """The window at exactly 100 % on an X server started with ``args``: at Xft.dpi 96."""
    return show(start_game, large_cards, x_server(args, resources="Xft.dpi:\t96\n"))


def near(size, want):
    return all(abs(a - b) <= 2 for a, b in zip(size, want))


@pytest.mark.parametrize("args", [(), ("-dpi", "96", "-screen", "0", "1600x1200x24"),
                                  ("-dpi", "120", "-screen", "0", "1600x1200x24")],
                         ids=["xvfb_default", "96_dpi_1600_pixels", "120_dpi"])
def test_without_xft_dpi_the_window_is_at_100_percent(start_game, large_cards, x_server,
                                                      args):
    want = reference(start_game, large_cards, x_server, args)
    assert show(start_game, large_cards, x_server(args)) == want
    assert want[1] == PICTURE


# Room for a window twice as large.
LARGE_SCREEN = ("-screen", "0", "2600x1600x24")


@pytest.mark.parametrize("dpi, factor", [(144, 1.5), (192, 2)])
def test_xft_dpi_scales_the_window(start_game, large_cards, x_server, dpi, factor):
    _, _, width, height = reference(start_game, large_cards, x_server, LARGE_SCREEN)[0]
    geometry, side = show(start_game, large_cards,
                          x_server(LARGE_SCREEN, resources=f"Xft.dpi:\t{dpi}\n"))
    assert near(geometry[2:], (width * factor, height * factor)), (geometry, width, height)
    assert side == (PICTURE[0] * factor, PICTURE[1] * factor)


def test_the_users_font_dpi_wins(start_game, large_cards, x_server):
    _, _, width, height = reference(start_game, large_cards, x_server, LARGE_SCREEN)[0]
    geometry, _ = show(start_game, large_cards, x_server(LARGE_SCREEN),
                       env={"QT_FONT_DPI": "144"})
    assert near(geometry[2:], (width * 1.5, height * 1.5)), (geometry, width, height)
