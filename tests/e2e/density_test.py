# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window whole at every density, one game per row of ``ROWS``: on X at Xft.dpi 72 to 192;
with no Xft.dpi on screens whose size in millimetres gives 90 to 100 dpi; on weston at scales 1
and 2. In each, every widget lies inside the window, the five card backs (``cards.
write_colour_cards``' pictures, of one colour) are drawn whole, alike, at the row's scale, and
each check box and button shows its text, none of it cut at the widget's edge.

The scale: the exact factor from 96 dpi up (150 % at 144 dpi), 100 % below 96 dpi, where text
keeps the screen's density, and exactly 100 % wherever the desktop sets no Xft.dpi: a card a
pixel larger has been resampled. A user's QT_FONT_DPI still wins under Qt 5.

The Xft.dpi rows share one X server, its resources set before each game starts."""
import pytest

import accessibility
import cards
import conftest
import pictures
import processes
import weston as weston_module

# As large as the real pictures, so that a scale a thousandth off 1 shows in the cards' size.
PICTURE = (200, 280)

# Room for a window twice as large.
LARGE_SCREEN = ("-screen", "0", "2600x1600x24")

# (id, where the game is shown, the scale its window is drawn at): ("xft", dpi) on the shared X
# server; ("screen", dpi) on an X server of that density with no Xft.dpi; ("weston", scale).
ROWS = [
    *((f"xft_dpi_{dpi}", ("xft", dpi), max(1, dpi / 96))
      for dpi in (72, 84, 90, 95, 96, 120, 144, 192)),
    *((f"no_xft_dpi_screen_{dpi}_dpi", ("screen", dpi), 1) for dpi in (90, 95, 100)),
    ("weston_scale_1", ("weston", 1), 1),
    ("weston_scale_2", ("weston", 2), 2),
]

# The width of a check box's indicator and the gap after it, at 100 %.
INDICATOR = 20


@pytest.fixture(scope="module")
def large_cards(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("large-cards"))
    cards.write_colour_cards(folder, PICTURE)
    return folder


@pytest.fixture(scope="module")
def shared_x_server(desktop):
    """An X server of the desktop's at 96 dpi, large enough for a window at 200 %, with no
    window manager, so that the window lands where the program puts it."""
    session = desktop.start_x_server(("-dpi", "96", *LARGE_SCREEN))
    yield session
    desktop.stop_x_server(session)


@pytest.fixture
def place(desktop, shared_x_server):
    """``place(kind, value)`` gives the session a row's game runs in, and the weston it is a
    client of (None on X), as a pair; what it started is stopped after the test."""
    servers = []
    compositors = []

    def make(kind, value):
        if kind == "xft":
            shared_x_server.x.set_root_property("RESOURCE_MANAGER",
                                                f"Xft.dpi:\t{value}\n".encode())
            return shared_x_server, None
        if kind == "screen":
            servers.append(desktop.start_x_server(("-dpi", str(value), *LARGE_SCREEN)))
            return servers[-1], None
        conftest.require("weston", "weston-debug")
        # Nested in the large X server: room for the window at twice the size.
        compositor = weston_module.Weston(desktop, size=(1200, 780), scale=value,
                                          x_session=shared_x_server,
                                          socket=f"wayland-density-{value}")
        compositors.append(compositor.start())
        return desktop.session.with_env("weston", compositor.env), compositor
    yield make
    for compositor in compositors:
        compositor.stop()
    for server in servers:
        desktop.stop_x_server(server)


@pytest.mark.parametrize("where, scale", [row[1:] for row in ROWS], ids=[row[0] for row in ROWS])
def test_the_window_is_whole(start_game, large_cards, place, where, scale):
    session, compositor = place(*where)
    run = start_game(cwd=large_cards, session=session, wait=False)
    if compositor:
        compositor.wait_toplevel(run)
    run.wait_window()
    pyatspi = accessibility.atspi()
    boxes = run.widgets(pyatspi.ROLE_CHECK_BOX)
    buttons = run.widgets(pyatspi.ROLE_PUSH_BUTTON)
    assert len(boxes) == 5 and len(buttons) == 2, (boxes, buttons)
    want = (round(PICTURE[0] * scale), round(PICTURE[1] * scale))

    # Each card back whole and alike: five rectangles of the picture's size times the scale,
    # every pixel in them the back's colour.
    seen = []

    def painted():
        picture = pictures.window_picture(run, compositor)
        backs, count = pictures.card_backs(picture)
        seen[:] = [f"card backs {backs}, {count} pixels"]
        if len(backs) == 5 and all(b[2:] == want for b in backs) and \
                count == 5 * want[0] * want[1]:
            return picture, backs
        return None
    found = processes.wait_for(painted, 10)
    assert found, (f"five whole card backs of {want} were not drawn: " + "; ".join(seen) +
                   "; standard error: " + run.stderr())
    picture, backs = found

    # Every widget inside the window, where Qt says where that is.
    to_picture = pictures.placer(run, compositor, backs[0], scale)
    window = None if compositor else run.geometry()
    if window:
        for widget in [*run.positions(), *boxes, *buttons]:
            x, y, w, h = to_picture(widget)
            assert x >= 0 and y >= 0 and x + w <= window[2] and y + h <= window[3], \
                f"{widget.name!r} at {(x, y, w, h)} is not inside the window of {window}"

    # Each box's "change" and each button's text drawn whole: text beside the box's indicator,
    # or on the button, none of it touching the widget's far edges, where it would be cut.
    for widget in [*boxes, *buttons]:
        x, y, w, h = to_picture(widget)
        skip = round(INDICATOR * scale) if widget in boxes else 0
        box = pictures.text_box(picture, (x + skip, y, w - skip, h))
        assert box, f"no text in {widget.name!r} at {(x, y, w, h)}; the window at {window}"
        assert box[2] < w - skip - 1 and box[3] < h - 1, \
            f"the text of {widget.name!r} is cut: {box} in {(x, y, w, h)}"
    assert not run.own_messages(), run.stderr()


def test_the_users_font_dpi_wins(start_game, large_cards, place):
    session, _ = place("xft", 96)
    sizes = {}
    for font_dpi in (None, "144"):
        run = start_game(cwd=large_cards, session=session, wait=False,
                         env={"QT_FONT_DPI": font_dpi})
        run.wait_x_window()
        sizes[font_dpi] = run.geometry()[2:]
        run.kill()
    width, height = sizes[None]
    assert all(abs(a - b) <= 2 for a, b in zip(sizes["144"], (width * 1.5, height * 1.5))), sizes
