// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Gives the application the icon compiled into it and names its desktop entry, so that window
// managers, task switchers and Wayland compositors show the game's own icon. Call it once the
// QApplication exists and before any window is shown.
void set_desktop_identity();
