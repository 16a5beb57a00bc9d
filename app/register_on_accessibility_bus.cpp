// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "register_on_accessibility_bus.h"

#include <qpa/qplatformnativeinterface.h>

#include <QAccessible>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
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
#include <vector>

#include "accessibility_gate.h"
#include "bus_probe.h"

namespace {

// The gate's own connections, apart from Qt's.
QString session_name() { return QLatin1String(kSessionBusName); }
QString accessibility_name() { return QStringLiteral("vantresk-a11y"); }

QString launcher() { return QStringLiteral("org.a11y.Bus"); }
QString launcher_path() { return QStringLiteral("/org/a11y/bus"); }
QString status_interface() { return QStringLiteral("org.a11y.Status"); }
QString properties_interface() { return QStringLiteral("org.freedesktop.DBus.Properties"); }

// A call that the answering process's main loop must answer itself: D-Bus libraries answer
// org.freedesktop.DBus.Peer on their own, GDBus from a thread of its own while the main loop is
// stuck.
QDBusMessage registered_events() {
    return QDBusMessage::createMethodCall(registry(), registry_path(), registry(),
                                          QStringLiteral("GetRegisteredEvents"));
}

// No answer yet from a process that took the call: asked again.
bool unanswered(const QDBusError& error) {
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}

// The accessibility bus's address on the X root window, where the bus launcher puts it when it
// has an X display; empty elsewhere.
QString address_on_x_root() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb"))) return QString();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return QString();
    // Qt hands over a new QByteArray, as it does to its bridge.
    std::unique_ptr<QByteArray> address(reinterpret_cast<QByteArray*>(
        native->nativeResourceForIntegration(QByteArrayLiteral("AtspiBus"))));
    return address ? QString::fromLatin1(*address) : QString();
}

// Qt's bridge, built with no bus in reach, asks nothing by itself: each of its calls blocks the
// user interface thread until the bus or the part it calls answers, for D-Bus's 25 s, or for good
// where a bus takes the connection and says nothing (Qt 5.15 and Qt 6, on X and on Wayland). The
// gate asks everything the bridge would, without waiting, and hands the bridge only what has
// answered: the accessibility bus's connection once that bus answers a probe, and "on" once the
// status says so and the registry has answered a call its main loop must answer itself.
class BridgeGate : public QObject {
    Q_OBJECT
public:
    BridgeGate(QObject* bridge, QObject* connection)
        : QObject(bridge), bridge(bridge), connection(connection) {}

    void start() {
        // As Qt reads them: a set variable counts, even empty; an address given so means "on".
        const bool always_on = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        const QString given = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
        forced = always_on || !given.isEmpty();
        wanted = forced;
        address = given.isEmpty() ? address_on_x_root() : given;
        if (!address.isEmpty()) reach();
        const QString session = session_bus_address();
        if (session.isEmpty()) {
            // No session bus to ask, as for a program run as root: Qt takes the X root window's
            // address for "on".
            no_session();
            return;
        }
        session_probe = std::make_unique<BusProbe>(session, [this, session] {
            // Not from within the probe's own notifier.
            QMetaObject::invokeMethod(
                this, [this, session] { connect_session(session); }, Qt::QueuedConnection);
        });
    }

public Q_SLOTS:
    // A screen reader started or stopped: the status says so here.
    void properties_changed(const QString& interface, const QVariantMap&, const QStringList&) {
        if (interface == status_interface()) read_status();
    }

    // The registry's word that listeners changed, held for the bridge until the registry
    // answers a call.
    void listeners_changed(const QDBusMessage& news) {
        held_news.push_back(news);
        pass_news();
    }

private:
    void no_session() {
        if (!address.isEmpty()) wanted = true;
        ask();
    }

    void connect_session(const QString& session) {
        session_probe.reset();
        // The bus answered its first line just now: the connection is made at once.
        QDBusConnection bus = QDBusConnection::connectToBus(session, session_name());
        if (!bus.isConnected()) {
            no_session();
            return;
        }
        bus.connect(launcher(), launcher_path(), properties_interface(),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(properties_changed(QString, QVariantMap, QStringList)));
        // A launcher that starts, or starts again, after the game: asked as Qt asks.
        auto* watcher = new QDBusServiceWatcher(launcher(), bus,
                                                QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &BridgeGate::ask_launcher);
        ask_launcher();
    }

    void ask_launcher() {
        read_status();
        if (address.isEmpty()) find_bus();
    }

    // Both of the status's switches, in one call; a launcher that took the call and has not
    // answered yet is asked again.
    void read_status() {
        if (reading) return;
        reading = true;
        QDBusMessage get = QDBusMessage::createMethodCall(
            launcher(), launcher_path(), properties_interface(), QStringLiteral("GetAll"));
        get << status_interface();
        when_answered(
            QDBusConnection(session_name()).asyncCall(get), [this](QDBusPendingCallWatcher* done) {
                reading = false;
                const QDBusPendingReply<QVariantMap> status = *done;
                if (unanswered(status.error())) {
                    read_status();
                    return;
                }
                const QVariantMap values = status.value();
                want(forced || values.value(QStringLiteral("ScreenReaderEnabled")).toBool() ||
                     values.value(QStringLiteral("IsEnabled")).toBool());
            });
    }

    // The address from the bus launcher, as Qt asks for it.
    void find_bus() {
        if (finding) return;
        finding = true;
        const QDBusMessage get = QDBusMessage::createMethodCall(
            launcher(), launcher_path(), launcher(), QStringLiteral("GetAddress"));
        when_answered(
            QDBusConnection(session_name()).asyncCall(get), [this](QDBusPendingCallWatcher* done) {
                finding = false;
                const QDBusPendingReply<QString> found = *done;
                if (unanswered(found.error())) {
                    find_bus();
                } else if (found.isValid() && !found.value().isEmpty() && address.isEmpty()) {
                    address = found.value();
                    reach();
                }
            });
    }

    void want(bool on) {
        wanted = on;
        if (on) {
            ask();
        } else if (passed) {
            passed = false;
            pass(false);
        }
    }

    // Connects the bridge to the accessibility bus once that bus answers.
    void reach() {
        bus_probe = std::make_unique<BusProbe>(address, [this] {
            QMetaObject::invokeMethod(
                this, [this] { connect_bus(); }, Qt::QueuedConnection);
        });
    }

    void connect_bus() {
        bus_probe.reset();
        // The bridge's own way, which keeps the connection where its calls find it; it says
        // nothing to the bridge while it takes accessibility for off, as it does here.
        if (!QMetaObject::invokeMethod(connection, "connectA11yBus", Qt::DirectConnection,
                                       Q_ARG(QString, address))) {
            say_bridge_not_known(QStringLiteral("connectA11yBus(QString) did not run"));
            return;
        }
        QDBusConnection::connectToBus(address, accessibility_name());
        reached = true;
        ask();
    }

    void ask() {
        if (!wanted || !reached || asking || passed) return;
        asking = true;
        when_answered(QDBusConnection(accessibility_name()).asyncCall(registered_events()),
                      [this](QDBusPendingCallWatcher* done) {
                          asking = false;
                          // Any other answer, an error too, is what the bridge's own calls
                          // would get at once.
                          if (unanswered(done->error())) {
                              ask();
                          } else if (wanted && !passed) {
                              passed = true;
                              pass(true);
                          }
                      });
    }

    void pass(bool enabled) {
        bool ran = false;
        // The bridge's adaptor to the accessibility bus is made the first time.
        const std::vector<QObject*> made = objects_made_by([&] {
            ran = QMetaObject::invokeMethod(bridge, "enabledChanged", Qt::DirectConnection,
                                            Q_ARG(bool, enabled));
        });
        if (!ran) {
            say_bridge_not_known(QStringLiteral("enabledChanged(bool) did not run"));
            return;
        }
        for (QObject* object : made)
            if (!adaptor && take_listener_news(object, accessibility_name(), this,
                                               SLOT(listeners_changed(QDBusMessage))))
                adaptor = object;
        if (enabled) tell_focus();
    }

    void pass_news() {
        if (news_asking || held_news.empty()) return;
        news_asking = true;
        when_answered(QDBusConnection(accessibility_name()).asyncCall(registered_events()),
                      [this](QDBusPendingCallWatcher* done) {
                          news_asking = false;
                          if (unanswered(done->error())) {
                              pass_news();
                              return;
                          }
                          std::vector<QDBusMessage> news;
                          news.swap(held_news);
                          for (const QDBusMessage& word : news)
                              pass_listener_news(adaptor, word);
                      });
    }

    void when_answered(const QDBusPendingCall& call,
                       std::function<void(QDBusPendingCallWatcher*)> answered) {
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                    done->deleteLater();
                    answered(done);
                });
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

    QObject* bridge;
    QObject* connection;
    QObject* adaptor = nullptr;
    std::vector<QDBusMessage> held_news;
    bool news_asking = false;
    QString address;
    std::unique_ptr<BusProbe> session_probe;
    std::unique_ptr<BusProbe> bus_probe;
    bool forced = false;
    bool wanted = false;
    bool reading = false;
    bool finding = false;
    bool reached = false;
    bool asking = false;
    bool passed = false;
};

}  // namespace

GateOutcome gate_bridge(const QVersionNumber& built, const QVersionNumber& running,
                        const std::function<void()>& build) {
    if (!accessibility_gate_applies(built, running)) return GateOutcome::StoodAside;
    const BridgeHooks hooks = build_bridge_quietly(build);
    if (hooks.shipped) return GateOutcome::Shipped;
    if (!hooks.bridge && !hooks.connection) return GateOutcome::NoBridge;
    if (!hooks) {
        say_bridge_not_known(QStringLiteral("no ") + hooks.missing);
        return GateOutcome::Unknown;
    }
    if (hooks.reached_session) {
        // What the bridge found on the session bus is on its way to it: its connection's word
        // that accessibility is on, and Debian's Qt 5 also queues a call that switches it on,
        // which would come before the accessibility bus's connection and leave the bridge on
        // with nowhere to register. The gate passes "on" in their place.
        if (!QObject::disconnect(hooks.connection, SIGNAL(enabledChanged(bool)), hooks.bridge,
                                 SLOT(enabledChanged(bool))))
            return GateOutcome::Shipped;
        QCoreApplication::removePostedEvents(hooks.bridge, QEvent::MetaCall);
    }
    auto* gate = new BridgeGate(hooks.bridge, hooks.connection);
    gate->start();
    return GateOutcome::Gated;
}

void register_on_accessibility_bus() {
    // Built here if no widget has asked for it yet.
    gate_bridge(QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR, QT_VERSION_PATCH),
                QVersionNumber::fromString(QLatin1String(qVersion())),
                [] { QAccessible::isActive(); });
}

#include "register_on_accessibility_bus.moc"
