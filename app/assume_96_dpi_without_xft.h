// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// Whether an X resource database (the RESOURCE_MANAGER property of the root window) sets a
// positive Xft.dpi, read as Qt's X platform reads it.
bool xft_dpi_is_set(const QByteArray& resources);

// Makes Qt 5 on X take 96 dpi, a scale of exactly 100 %, where the desktop sets no Xft.dpi, as
// Qt 6 does; otherwise Qt 5 derives the density from the screen's size in millimetres. Leaves
// QT_FONT_DPI alone if the user set it. Call before the QApplication is built.
void assume_96_dpi_without_xft();
