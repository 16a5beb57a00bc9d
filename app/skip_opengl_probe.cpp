// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_opengl_probe.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include "shared_memory_buffers.h"
#endif

namespace {
// Whether the variable was left to the program, which then set it.
bool set_unless_chosen(const char* variable, const QByteArray& value) {
    if (qEnvironmentVariableIsSet(variable)) return false;
    qputenv(variable, value);
    return true;
}

QtMessageHandler next_handler = nullptr;
// Set where the program, not the user, turned the Wayland buffer integration off.
bool chose_no_buffer_integration = false;

// Qt's Wayland platform says that the integration named "none" does not exist, and which do:
// that is how it is turned off, not news for the player. A user who names it hears it still.
bool no_buffer_integration_notice(const QMessageLogContext& context, const QString& message) {
    return chose_no_buffer_integration && context.category &&
           qstrcmp(context.category, "qt.qpa.wayland") == 0 &&
           (message == QLatin1String("Failed to load client buffer integration: \"none\"") ||
            message.startsWith(QLatin1String("Available client buffer integrations: ")));
}

// KDE's platform theme tries an OpenGL context while the application is built, and Qt and the
// theme say so when there is none; with no GL offered that is the expected outcome, not news for
// the player.
void drop_no_opengl_notices(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type == QtWarningMsg &&
        (message == QLatin1String("Warning: fallback to QtQuick software backend.") ||
         message == QLatin1String("QXcbIntegration: Cannot create platform OpenGL context, "
                                  "neither GLX nor EGL are enabled") ||
         no_buffer_integration_notice(context, message))) {
        return;
    }
    next_handler(type, context, message);
}
}  // namespace

// The window only ever paints with QPainter into a raster backing store, yet Qt loads the GL driver
// (Mesa and its LLVM) for it, at a cost in start-up time and memory (docs/performance.md), never
// used. On X the platform probes OpenGL as the first window is created. On Wayland a top-level
// widget asks for a surface that could host GL children, and Qt 5 loads its GL buffer
// integration to learn whether it may draw a title bar, as a platform theme does that asks
// whether OpenGL is there (plasma-integration); both bring EGL up. Qt 5 is given an integration
// without GL instead, which keeps the title bar. Qt 6 before 6.8 has no public way in, and draws
// no title bar of its own there. Qt 6.8 draws its title bar without any integration, and is
// given none, as the name of one that does not exist. Each platform ignores the other's
// variables.
void skip_opengl_probe() {
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    set_unless_chosen("QT_XCB_GL_INTEGRATION", "none");
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    register_shared_memory_buffers();
    set_unless_chosen("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", kSharedMemoryBuffers);
#elif QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    set_unless_chosen("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
#else
    chose_no_buffer_integration = set_unless_chosen("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
#endif
    if (!next_handler) {
        next_handler = qInstallMessageHandler(drop_no_opengl_notices);
    }
}
