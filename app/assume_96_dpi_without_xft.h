// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// The positive Xft.dpi an X resource database (the RESOURCE_MANAGER property of the root window)
// sets, read as Qt's X platform reads it; 0 where it sets none.
int xft_dpi(const QByteArray& resources);
bool xft_dpi_is_set(const QByteArray& resources);

// Makes Qt 5 on X take 96 dpi, a scale of exactly 100 %, where the desktop sets no Xft.dpi, as
// Qt 6 does; otherwise Qt 5 derives the density from the screen's size in millimetres. Leaves
// QT_FONT_DPI alone if the user set it. Returns the Xft.dpi it read, 0 where it read none. Call
// before the QApplication is built.
int assume_96_dpi_without_xft();
