// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "register_on_accessibility_bus.h"

#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <private/qguiapplication_p.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QObject>
#include <QString>

// Debian's Qt 5 bridge (a fix for programs run as root) queues a registration with the registry
// as it is built, for when the bus address came at once from the X root window. Everywhere else
// the address comes from org.a11y.Bus.GetAddress, whose reply is also queued; when the
// registration runs first, it goes out on a connection that is not there yet ("Not connected to
// D-Bus server"), and the bridge never asks again, since its adaptor now exists. Without the
// queued call the reply connects and registers, as in Qt without that patch. Where the bridge
// connected at once, the call is the one that registers, and is left alone.
void register_on_accessibility_bus() {
    QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    if (!platform) return;
    // Built here if no widget has asked for it yet, so its queued call cannot have run.
    auto* bridge = dynamic_cast<QObject*>(platform->accessibility());
    if (!bridge) return;
    // The name the bridge gives its connection to the accessibility bus.
    if (QDBusConnection(QStringLiteral("a11y")).isConnected()) return;
    QCoreApplication::removePostedEvents(bridge, QEvent::MetaCall);
}
