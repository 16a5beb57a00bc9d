// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "register_on_accessibility_bus.h"

#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <private/qguiapplication_p.h>
#include <private/qobject_p.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace {

// The name Qt gives its connection to the accessibility bus.
QString bus_name() { return QStringLiteral("a11y"); }

// Once told that accessibility is on, Qt's bridge asks the registry for its event listeners and
// embeds the application there, in two calls that block the user interface thread: a registry
// that takes calls and never answers (stopped, or stuck) holds the window for D-Bus's 25 s
// each, with accessibility on, and with Qt 5 on X even with it off. Qt 5.15 and Qt 6 up to at
// least 6.8, on X and on Wayland. The gate stands between the bridge and what switches it: "on"
// goes through once the registry has answered a call the gate made without waiting.
class BridgeGate : public QObject {
    Q_OBJECT
public:
    BridgeGate(QPlatformAccessibility* accessibility, QObject* bridge, QObject* status)
        : QObject(bridge), accessibility(accessibility), bridge(bridge), status(status) {}

public Q_SLOTS:
    void enabled_changed(bool enabled) {
        wanted = enabled;
        if (!enabled)
            pass(false);
        else if (!asking)
            ask();
    }

    // A screen reader started after the game says so here.
    void properties_changed(const QString& interface, const QVariantMap& changed,
                            const QStringList&) {
        if (interface != QLatin1String("org.a11y.Status")) return;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        // Qt 5 and Qt 6 before 6.5 read the status once, and again only when the status
        // service comes back: a screen reader started after the game went unheard.
        QMetaObject::invokeMethod(status, "serviceRegistered", Qt::DirectConnection);
#endif
        // Where the bus address came from the X root window, Qt 6 takes accessibility for on
        // from the start but tells the bridge nothing, so that the status turning on is no
        // change to it; Qt 5 switches on there at once, through the gate.
        const bool on = changed.value(QStringLiteral("IsEnabled")).toBool() ||
                        changed.value(QStringLiteral("ScreenReaderEnabled")).toBool();
        if (on && !accessibility->isActive() && QDBusConnection(bus_name()).isConnected())
            enabled_changed(true);
    }

private:
    void ask() {
        asking = true;
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        auto* call = new QDBusPendingCallWatcher(QDBusConnection(bus_name()).asyncCall(ping), this);
        connect(call, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* done) {
                    done->deleteLater();
                    asking = false;
                    // A registry that took the call and has not answered yet is asked again; any
                    // other answer, an error too, is what the bridge's own calls would get at once.
                    const QDBusError::ErrorType error = done->error().type();
                    if (error == QDBusError::NoReply || error == QDBusError::Timeout) {
                        if (wanted) ask();
                    } else if (wanted) {
                        pass(true);
                    }
                });
    }

    void pass(bool enabled) {
        QMetaObject::invokeMethod(bridge, "enabledChanged", Qt::DirectConnection,
                                  Q_ARG(bool, enabled));
    }

    QPlatformAccessibility* accessibility;
    QObject* bridge;
    QObject* status;
    bool wanted = false;
    bool asking = false;
};

}  // namespace

void register_on_accessibility_bus() {
    QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    if (!platform) return;
    // Built here if no widget has asked for it yet, so that nothing queued for it has run.
    QPlatformAccessibility* accessibility = platform->accessibility();
    auto* bridge = dynamic_cast<QObject*>(accessibility);
    if (!bridge || !bridge->inherits("QSpiAccessibleBridge")) return;
    // What tells the bridge that accessibility is on or off: its connection to the buses.
    QObject* status = nullptr;
    for (QObject* sender : QObjectPrivate::get(bridge)->senderList())
        if (sender->metaObject()->indexOfSignal("enabledChanged(bool)") >= 0) status = sender;
    if (!status) return;
    auto* gate = new BridgeGate(accessibility, bridge, status);
    QObject::disconnect(status, SIGNAL(enabledChanged(bool)), bridge, nullptr);
    QObject::connect(status, SIGNAL(enabledChanged(bool)), gate, SLOT(enabled_changed(bool)));
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Debian's Qt 5 bridge (a fix for programs run as root) queues a call that switches it on
    // where the bus address came at once from the X root window, and then reaches the registry
    // as any "on" does: the gate does it instead. Where the address is still to come from
    // org.a11y.Bus.GetAddress, whose reply is queued too, that call would run first, on a
    // connection not yet there, and the bridge would never ask again; the reply switches it on
    // through the gate.
    QCoreApplication::removePostedEvents(bridge, QEvent::MetaCall);
    if (QDBusConnection(bus_name()).isConnected()) gate->enabled_changed(true);
#endif
    QDBusConnection::sessionBus().connect(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
        gate, SLOT(properties_changed(QString, QVariantMap, QStringList)));
}

#include "register_on_accessibility_bus.moc"
