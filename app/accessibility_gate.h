// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the screen-reader gate needs of Qt, each part found and checked without waiting on any
// bus: whether it knows the Qt it runs on, the objects of Qt's bridge it drives, built with the
// buses out of Qt's reach so that the bridge reaches none of them by itself, and the registry's
// word that listeners changed, which the gate takes from the bridge.

#include <QDBusMessage>
#include <QString>
#include <QVersionNumber>
#include <functional>
#include <vector>

class QObject;

// Whether the gate knows Qt's bridge as built against `built` and run on `running`: the minor
// versions it was tried with, the same major version. Elsewhere Qt's bridge runs as it ships.
bool accessibility_gate_applies(const QVersionNumber& built, const QVersionNumber& running);

// The same, for this program's Qt: the one it was built against, and the one it runs on.
bool accessibility_gate_applies();

// What the gate did with Qt's bridge.
enum class GateOutcome {
    // Outside the Qt versions it knows: the bridge is left as Qt ships it.
    StoodAside,
    // This Qt has no object hooks, or the bridge reached the session bus and cannot be taken
    // from it: it works as Qt ships it.
    Shipped,
    // The platform has no AT-SPI bridge.
    NoBridge,
    // A part of the bridge it needs is missing: said once on standard error.
    Unknown,
    // The gate drives the bridge.
    Gated,
};

// register_on_accessibility_bus() (register_on_accessibility_bus.h) for the Qt built against
// `built` and running as `running`, where `build` makes Qt's bridge.
GateOutcome gate_bridge(const QVersionNumber& built, const QVersionNumber& running,
                        const std::function<void()>& build);

// Qt's bridge and its connection to the buses, or why they are not there.
struct BridgeHooks {
    // Qt's QSpiAccessibleBridge, with its slot enabledChanged(bool).
    QObject* bridge = nullptr;
    // What connects the bridge to the accessibility bus: the signal enabledChanged(bool) and the
    // slot connectA11yBus(QString).
    QObject* connection = nullptr;
    // Qt's own default connection to the session bus was made before (a platform theme makes
    // it as the application is built), and the bridge reached it as it was built: it has read
    // the status, and may have more on its way to it.
    bool reached_session = false;
    // This Qt has no object hooks: nothing was built, and the bridge works as Qt ships it.
    bool shipped = false;
    // What was not found of one that was, for a message; empty where both were, and where the
    // platform has no AT-SPI bridge (neither).
    QString missing;

    explicit operator bool() const { return bridge && connection; }
};

// Runs `build`, which makes Qt's bridge, with the session bus and AT_SPI_BUS_ADDRESS hidden from
// Qt, and finds the bridge's objects among what it made on this thread. Qt then keeps its own
// default session bus connection failed, for good: what else needs the session bus connects to
// session_bus_address() by name.
BridgeHooks build_bridge_quietly(const std::function<void()>& build);

// Runs `make` and returns the objects it made on this thread that are still there, through Qt's
// object hooks; none where this Qt calls no such hooks.
std::vector<QObject*> objects_made_by(const std::function<void()>& make);

// Qt's bridge answers the registry's word that a screen reader's listeners changed with a
// blocking call back to the registry: a registry stuck just after it spoke holds the user
// interface for D-Bus's 25 s. Where `adaptor` is the bridge's adaptor that takes that word, it is
// taken from it and given to `receiver`'s `member` (a SLOT of one QDBusMessage) on the connection
// named `own_bus`, to pass on with pass_listener_news() once the registry answers; returns
// whether it was taken. Elsewhere the bridge keeps it.
bool take_listener_news(QObject* adaptor, const QString& own_bus, QObject* receiver,
                        const char* member);

// Passes on to the bridge's `adaptor` the registry's `word` that listeners changed; returns
// whether the adaptor took it.
bool pass_listener_news(QObject* adaptor, const QDBusMessage& word);

// The AT-SPI registry's name, which is also its interface, and its object path.
QString registry();
QString registry_path();

// Says once on standard error that Qt's bridge is not as the gate knows it (`what` is missing or
// failed), so that no screen reader will hear the game.
void say_bridge_not_known(const QString& what);
