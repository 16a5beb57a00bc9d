// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where Qt 5 and Qt 6 would load their GTK 3 platform theme, installed, for the desktop (GNOME,
// Xfce, MATE, Cinnamon, Unity, LXDE, and Pantheon from Qt 6.8), and the user named no platform
// theme in QT_QPA_PLATFORMTHEME, makes Qt take its generic theme instead, which loads no GTK.
// Does nothing elsewhere. Call before the QApplication is built.
void skip_gtk_platform_theme();
