// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Makes Qt 5 scale the window to the screen's density, by its exact factor, and load sharper
// pictures for it, as Qt 6 does by itself. Call before the QApplication is built, where its row
// of the platform table applies; it does nothing with Qt 6.
void scale_to_screen_density();
