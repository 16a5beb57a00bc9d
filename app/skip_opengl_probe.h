// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Tells Qt's X platform not to look for OpenGL, unless the user has chosen a GL integration in
// QT_XCB_GL_INTEGRATION. Call before the QApplication is built.
void skip_opengl_probe();
