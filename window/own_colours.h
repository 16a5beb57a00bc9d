// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The style the window's buttons and boxes are drawn in: Fusion, which paints them in the colours
// the window's style sheets give, where a dark style such as Adwaita-Dark would keep its own dark
// buttons under the window's dark text. What it keeps of the buttons in Qt's pixmap cache does not
// grow with play. One for every window, owned by the application.
#pragma once

class QStyle;

QStyle* style_in_our_colours();
