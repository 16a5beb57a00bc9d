// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;

// Calls `answered` once the D-Bus bus at `address` answers the first line of a client's
// authentication, without waiting: a bus that is stopped takes the connection and says nothing,
// and a connection to it, which Qt makes with a blocking call, would wait as long. An address
// that cannot be tried so counts as answered at once (from the event loop, never from within
// the constructor). Needs a QCoreApplication; `answered` runs at most once, and never once the
// probe is destroyed.
class BusProbe {
public:
    BusProbe(const QString& address, std::function<void()> answered);
    BusProbe(const BusProbe&) = delete;
    BusProbe& operator=(const BusProbe&) = delete;
    ~BusProbe();

private:
    std::function<void()> answered;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QObject> later;
};

// The session bus's address as libdbus finds it: DBUS_SESSION_BUS_ADDRESS, else the socket
// "bus" in XDG_RUNTIME_DIR; empty where there is neither. Qt's own QDBusConnection::sessionBus()
// is left unconnected for good once the screen-reader gate has built Qt's bridge (see
// accessibility_gate.h), and one connected before it makes the gate stand aside.
QString session_bus_address();

// The name of the program's own connection to the session bus, in place of Qt's: whoever needs it
// first makes it, once a BusProbe of session_bus_address() has answered, as
// QDBusConnection::connectToBus(session_bus_address(), QLatin1String(kSessionBusName)), which
// then finds the same connection for everyone after.
inline constexpr char kSessionBusName[] = "vantresk-session";
