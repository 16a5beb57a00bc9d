// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_opengl_probe.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

namespace {
void set_unless_chosen(const char* variable, const QByteArray& value) {
    if (!qEnvironmentVariableIsSet(variable)) {
        qputenv(variable, value);
    }
}
}  // namespace

// The window only ever paints with QPainter into a raster backing store, yet Qt loads the GL driver
// (Mesa and its LLVM) for it, at a cost in start-up time and memory (docs/performance.md), never
// used. On X the platform probes OpenGL as the first window is created. On Wayland a top-level
// widget asks for a surface that could host GL children, and before Qt 6.8 (seen on 5.15 and 6.4)
// Qt's own title bar asks whether the GL buffer integration can draw one; both bring EGL up.
// Without those the window is a plain shared-memory surface. Each platform ignores the other's
// variable.
void skip_opengl_probe() {
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    set_unless_chosen("QT_XCB_GL_INTEGRATION", "none");
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    set_unless_chosen("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
#endif
}
