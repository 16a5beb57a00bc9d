// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// The positive Xft.dpi an X resource database (the RESOURCE_MANAGER property of the root window)
// sets, read as Qt's X platform reads it; 0 where it sets none.
int xft_dpi(const QByteArray& resources);
bool xft_dpi_is_set(const QByteArray& resources);

// Makes Qt 5 on X take 96 dpi, a scale of exactly 100 %, where the desktop sets no Xft.dpi, as
// Qt 6 does (QT_FONT_DPI=96); otherwise Qt 5 derives the density from the screen's size in
// millimetres. Call before the QApplication is built, where its row of the platform table applies.
// The X connection it reads through stays open until end_x_density_probe(): an X server whose
// only client this is would otherwise reset between it and Qt's connection.
void assume_96_dpi_without_xft();

// The Xft.dpi assume_96_dpi_without_xft read; 0 where it read none, or did not read.
int xft_dpi_read();

// Closes that connection. Call once the QApplication exists, and with it Qt's own connection.
void end_x_density_probe();
