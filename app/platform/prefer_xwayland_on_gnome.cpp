// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "prefer_xwayland_on_gnome.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace {
// XDG_CURRENT_DESKTOP is a colon-separated list, most specific first ("ubuntu:GNOME").
bool on_gnome() {
    const QList<QByteArray> names = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    return names.contains("GNOME");
}
}  // namespace

// Mutter draws no server-side decorations for Wayland clients, and Qt 6 before 6.8 draws its own
// only beside the EGL buffer integration, which the program keeps off (skip_opengl_probe.h).
// Debian ships no QtWaylandClient private headers for Qt 6, against which a GL-free integration,
// as Qt 5 gets, would be built.
void prefer_xwayland_on_gnome() {
    if (qgetenv("XDG_SESSION_TYPE") != "wayland" || qEnvironmentVariableIsEmpty("DISPLAY") ||
        !on_gnome())
        return;
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}
