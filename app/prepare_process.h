// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Everything the process sets up before the QApplication is built: standard streams that no
// output condition can use to end it, no OpenGL for a window that paints in software, a title
// bar on GNOME, no GTK under a GTK-based desktop, and, on Qt 5, scaling to the screen's density.
// Call once, first thing in main.
void prepare_process();
