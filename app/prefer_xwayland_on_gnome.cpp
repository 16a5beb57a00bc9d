// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "prefer_xwayland_on_gnome.h"

#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) && QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QByteArray>
#include <QList>

namespace {
// XDG_CURRENT_DESKTOP is a colon-separated list, most specific first ("ubuntu:GNOME").
bool on_gnome() {
    const QList<QByteArray> names = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    return names.contains("GNOME");
}
}  // namespace
#endif

// Mutter draws no server-side decorations for Wayland clients, and these Qt versions draw their
// own only beside the EGL buffer integration, which the program keeps off (skip_opengl_probe).
// Debian ships no QtWaylandClient private headers for Qt 6, against which a GL-free integration,
// as Qt 5 gets, would be built.
void prefer_xwayland_on_gnome() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) && QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Set but empty is no choice: Qt then picks as if it were unset.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (qgetenv("XDG_SESSION_TYPE") != "wayland" || qEnvironmentVariableIsEmpty("DISPLAY") ||
        !on_gnome())
        return;
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
#endif
}
