// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_opengl_probe.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

namespace {
QtMessageHandler next_handler = nullptr;
// Set where the program, not the user, turned the Wayland buffer integration off.
bool gave_no_buffer_integration = false;

void drop_no_opengl_notices(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (is_no_opengl_notice(type, context.category, message, gave_no_buffer_integration)) return;
    next_handler(type, context, message);
}
}  // namespace

// KDE's platform theme tries an OpenGL context while the application is built, and Qt and the
// theme say so when there is none: with no GL offered that is the expected outcome, not news for
// the player. Qt's Wayland platform says that the integration named "none" does not exist, and
// which do: that is how it is turned off. A user who names it hears it still.
bool is_no_opengl_notice(QtMsgType type, const char* category, const QString& message,
                         bool program_gave_no_integration) {
    if (type != QtWarningMsg) return false;
    if (message == QLatin1String("Warning: fallback to QtQuick software backend.") ||
        message == QLatin1String("QXcbIntegration: Cannot create platform OpenGL context, "
                                 "neither GLX nor EGL are enabled"))
        return true;
    return program_gave_no_integration && category && qstrcmp(category, "qt.qpa.wayland") == 0 &&
           (message == QLatin1String("Failed to load client buffer integration: \"none\"") ||
            message.startsWith(QLatin1String("Available client buffer integrations: ")));
}

// On Wayland a top-level widget asks for a surface that could host GL children, which brings EGL
// up (Mesa and its LLVM) for a window that never uses it.
void force_raster_widgets() {
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    if (!next_handler) next_handler = qInstallMessageHandler(drop_no_opengl_notices);
}

// On X the platform probes OpenGL as the first window is created, as a platform theme does that
// asks whether OpenGL is there (plasma-integration).
void skip_x_opengl_probe() { qputenv("QT_XCB_GL_INTEGRATION", "none"); }

// The name of an integration that does not exist is how Qt is given none.
void give_wayland_no_buffer_integration() {
    qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
    gave_no_buffer_integration = true;
}

// These versions have no public way to a title bar without EGL: no title bar at all, or the
// X platform on GNOME (prefer_xwayland_on_gnome.h).
void draw_no_wayland_title_bar() { qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1"); }
