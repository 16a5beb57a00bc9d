// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_opengl_probe.h"

#include <QByteArray>
#include <QtGlobal>

// The window only ever paints with QPainter into a raster backing store. Left to itself, Qt on X
// still probes OpenGL as the first window is created, which loads the GL driver (Mesa and its
// LLVM): about half of the start-up time and some 50 MB of memory, never used. Other platforms
// ignore the variable.
void skip_opengl_probe() {
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
}
