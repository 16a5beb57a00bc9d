// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <Qt>

// The density, in dots per inch, by which Qt 5 scales its windows: a positive QT_FONT_DPI
// (`font_dpi`, read as Qt reads it), else the X server's Xft.dpi (`xft_dpi`); 0 where neither
// says, as on Wayland, where the compositor's scale is the window's.
int qt5_density(const QByteArray& font_dpi, int xft_dpi);

// The rounding of the scale factor with which Qt 5 shows a window whole at `dpi` (0: unknown):
// the exact factor from 96 dpi up, as the screen asks; 1 below 96 dpi, where Qt 5's painter,
// which never draws at a device pixel ratio below 1, would draw the window larger than it lays it
// out and cut it. There text keeps the screen's density and everything else is at 100 %, as Qt 6
// shows it.
Qt::HighDpiScaleFactorRoundingPolicy qt5_rounding_policy(int dpi);

// Sets Qt 5's rounding of the scale factor for the screen's density (`xft_dpi` as
// assume_96_dpi_without_xft read it), after scale_to_screen_density: whole at every density.
// Does nothing under Qt 6. A QT_SCALE_FACTOR_ROUNDING_POLICY of the user's wins, as Qt reads it
// before the application's. Call before the QApplication is built, where its row of the platform
// table applies.
void whole_below_96_dpi(int xft_dpi);
