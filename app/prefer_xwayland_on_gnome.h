// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// On a GNOME Wayland session with Xwayland at hand, makes Qt 6 before 6.8 take the X platform
// first and Wayland if X cannot be reached, unless the user chose a platform: mutter frames an X
// window with GNOME's title bar, and those Qt versions draw none of their own on Wayland without
// EGL. Does nothing with other Qt versions. Call before the QApplication is built.
void prefer_xwayland_on_gnome();
