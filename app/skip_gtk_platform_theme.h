// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// On a desktop for which Qt 5 and Qt 6 would load their GTK 3 platform theme (GNOME, Xfce, MATE,
// Cinnamon, Unity, LXDE, and Pantheon from Qt 6.5), unless the user named a platform theme in
// QT_QPA_PLATFORMTHEME, makes Qt take its generic theme instead, which loads no GTK. Does
// nothing on other desktops. Call before the QApplication is built.
void skip_gtk_platform_theme();
