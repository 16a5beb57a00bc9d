// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "register_on_accessibility_bus.h"

#include "bus_probe.h"

#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qplatformnativeinterface.h>

#include <private/qguiapplication_p.h>
#include <private/qobject_p.h>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <private/qobject_p_p.h>
#endif
#include <QAccessible>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

namespace {

// The name Qt gives its connection to the accessibility bus.
QString bus_name() { return QStringLiteral("a11y"); }

// Once told that accessibility is on, Qt's bridge asks the registry for its event listeners and
// embeds the application there, in two calls that block the user interface thread: a registry
// that takes calls and never answers (stopped, or stuck) holds the window for D-Bus's 25 s
// each, with accessibility on, and with Qt 5 on X even with it off. Its connection to the
// accessibility bus is made with a blocking call too, which waits for good on a bus that is
// stopped, before the window shows. Qt 5.15 and Qt 6 (seen with 6.4; later Qt 6 makes the same
// calls), on X and on Wayland.
//
// The gate stands between the bridge and what switches it: it holds the bridge's connection
// name, so that Qt connects nowhere by itself, connects once the bus has answered a probe, and
// passes "on" once the registry has answered a call the gate made without waiting.
class BridgeGate : public QObject {
    Q_OBJECT
public:
    BridgeGate(QPlatformAccessibility* accessibility, QObject* bridge, QObject* status)
        : QObject(bridge), accessibility(accessibility), bridge(bridge), status(status) {}

    // Connects to the bus at `address` once it answers.
    void reach(const QString& address) {
        if (reached || probe) return;
        probe = std::make_unique<BusProbe>(address, [this, address] {
            // Not from within the probe's own notifier.
            QMetaObject::invokeMethod(
                this, [this, address] { connect_bus(address); }, Qt::QueuedConnection);
        });
    }

public Q_SLOTS:
    void enabled_changed(bool enabled) {
        wanted = enabled;
        if (!enabled)
            pass(false);
        else if (!reached)
            find_bus();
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
        if (on && !accessibility->isActive()) enabled_changed(true);
    }

private:
    // The address from the bus launcher, as Qt asks for it, without waiting.
    void find_bus() {
        if (probe || finding) return;
        finding = true;
        const QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        auto* call =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
        connect(call, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* done) {
                    done->deleteLater();
                    finding = false;
                    const QDBusPendingReply<QString> address = *done;
                    if (address.isValid() && !address.value().isEmpty()) reach(address.value());
                });
    }

    void connect_bus(const QString& address) {
        probe.reset();
        // In the bridge's own way, which sets its connection, without its "on" that would reach
        // the registry at once.
        QDBusConnection::disconnectFromBus(bus_name());
        const bool blocked = status->blockSignals(true);
        QMetaObject::invokeMethod(status, "connectA11yBus", Qt::DirectConnection,
                                  Q_ARG(QString, address));
        status->blockSignals(blocked);
        reached = QDBusConnection(bus_name()).isConnected();
        if (reached && wanted && !asking) ask();
    }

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
        if (enabled) tell_focus();
    }

    // What happened while the bridge was off went nowhere: a screen reader already listening
    // never heard the window become active nor what took the focus in it, and would say
    // nothing until the focus moved.
    static void tell_focus() {
        QWidget* window = QApplication::activeWindow();
        if (!window || !QAccessible::isActive()) return;
        QAccessible::State active;
        active.active = true;
        QAccessibleStateChangeEvent activated(window, active);
        QAccessible::updateAccessibility(&activated);
        if (QWidget* focus = QApplication::focusWidget()) {
            QAccessibleEvent focused(focus, QAccessible::Focus);
            QAccessible::updateAccessibility(&focused);
        }
    }

    QPlatformAccessibility* accessibility;
    QObject* bridge;
    QObject* status;
    std::unique_ptr<BusProbe> probe;
    bool wanted = false;
    bool finding = false;
    bool reached = false;
    bool asking = false;
};

// The objects with a signal connected to `receiver`'s slots.
QObjectList senders_of(QObject* receiver) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return QObjectPrivate::get(receiver)->senderList();
#else
    QObjectList found;
    QObjectPrivate::ConnectionData* data = QObjectPrivate::get(receiver)->connections.loadRelaxed();
    for (auto* connection = data ? data->senders : nullptr; connection;
         connection = connection->next)
        found.append(connection->sender);
    return found;
#endif
}

// The accessibility bus's address on the X root window, where the bus launcher puts it when it
// has an X display; empty elsewhere.
QString address_on_x_root() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return QString();
    // Qt hands over a new QByteArray, as it does to its bridge.
    std::unique_ptr<QByteArray> address(reinterpret_cast<QByteArray*>(
        native->nativeResourceForIntegration(QByteArrayLiteral("AtspiBus"))));
    return address ? QString::fromLatin1(*address) : QString();
}

}  // namespace

void register_on_accessibility_bus() {
    QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    if (!platform) return;
    // The bridge's connection name, taken by a connection that failed at once: Qt's own
    // connection, as the bridge is built, returns it rather than wait for the bus.
    QDBusConnection::connectToBus(QString(), bus_name());
    // Built here if no widget has asked for it yet, so that nothing queued for it has run.
    QPlatformAccessibility* accessibility = platform->accessibility();
    auto* bridge = dynamic_cast<QObject*>(accessibility);
    // What tells the bridge that accessibility is on or off: its connection to the buses.
    QObject* status = nullptr;
    if (bridge && bridge->inherits("QSpiAccessibleBridge"))
        for (QObject* sender : senders_of(bridge))
            if (sender->metaObject()->indexOfSignal("enabledChanged(bool)") >= 0) status = sender;
    if (!status) {
        QDBusConnection::disconnectFromBus(bus_name());
        return;
    }
    auto* gate = new BridgeGate(accessibility, bridge, status);
    QObject::disconnect(status, SIGNAL(enabledChanged(bool)), bridge, nullptr);
    QObject::connect(status, SIGNAL(enabledChanged(bool)), gate, SLOT(enabled_changed(bool)));
    const QString address = address_on_x_root();
    if (!address.isEmpty()) gate->reach(address);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Debian's Qt 5 bridge (a fix for programs run as root) queues a call that switches it on
    // where the bus address came at once from the X root window: the gate does it instead.
    // Where the address is still to come from org.a11y.Bus.GetAddress, that call would run
    // first, on a connection not yet there, and the bridge would never ask again; the reply
    // switches it on through the gate.
    QCoreApplication::removePostedEvents(bridge, QEvent::MetaCall);
    if (!address.isEmpty()) gate->enabled_changed(true);
#endif
    QDBusConnection::sessionBus().connect(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
        gate, SLOT(properties_changed(QString, QVariantMap, QStringList)));
}

#include "register_on_accessibility_bus.moc"
