// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Keeps Qt from loading OpenGL for the window: top-level widgets get pure raster surfaces, Qt's X
// platform does not look for OpenGL unless QT_XCB_GL_INTEGRATION chooses a GL integration, and
// Qt 5's Wayland platform gets a client buffer integration without GL, beside which it still draws
// its own title bar, unless QT_WAYLAND_CLIENT_BUFFER_INTEGRATION chooses another. Qt 6 before 6.8
// draws no title bar of its own on Wayland, which would bring up EGL there, unless
// QT_WAYLAND_DISABLE_WINDOWDECORATION says otherwise; Qt 6.8 and later get no client buffer
// integration unless QT_WAYLAND_CLIENT_BUFFER_INTEGRATION chooses one. Call before the
// QApplication is built.
void skip_opengl_probe();
