// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// On a GNOME Wayland session with Xwayland at hand, makes Qt take the X platform first and
// Wayland if X cannot be reached (QT_QPA_PLATFORM=xcb;wayland): mutter frames an X window with
// GNOME's title bar. Does nothing elsewhere. Call before the QApplication is built, where its row
// of the platform table applies (Qt 6 before 6.8, the user's platform not chosen).
void prefer_xwayland_on_gnome();
