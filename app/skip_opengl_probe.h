// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Keeps Qt from loading OpenGL for the window: top-level widgets get pure raster surfaces, Qt's X
// platform does not look for OpenGL unless QT_XCB_GL_INTEGRATION chooses a GL integration, and on
// Wayland before Qt 6.8 Qt draws no title bar of its own, which would bring up EGL there, unless
// QT_WAYLAND_DISABLE_WINDOWDECORATION says otherwise. Call before the QApplication is built.
void skip_opengl_probe();
