// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bus_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <cstddef>
#include <cstring>
#include <utility>

// Turns the first alternative of a D-Bus address into a unix socket, sends the opening
// authentication line and lets the event loop report the reply. Any step that fails, from parsing
// to sending, falls through to a queued call, so the caller hears back through the same callback
// either way. The address usually comes from the lookup at the end, which tries the environment
// before the runtime directory.
BusProbe::BusProbe(const QString& address, std::function<void()> answered)
    : answered(std::move(answered)) {
    sockaddr_un place{};
    place.sun_family = AF_UNIX;
    socklen_t length = 0;
    // The first of the address's alternatives, as "unix:path=/run/...,guid=...".
    const QString first = address.section(QLatin1Char(';'), 0, 0);
    if (first.startsWith(QLatin1String("unix:"))) {
        for (const QString& pair : first.mid(5).split(QLatin1Char(','))) {
            // D-Bus writes a byte outside its safe set as %XX.
            const QByteArray value =
                QByteArray::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toLatin1());
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            // Leaves a byte for the zero before an abstract name or after a path: with a 108-byte
            // sun_path, 106 bytes is the longest value taken.
            if (value.size() >= int(sizeof place.sun_path) - 1) break;
            if (key == QLatin1String("path")) {
                std::memcpy(place.sun_path, value.constData(), size_t(value.size()));
                length = socklen_t(offsetof(sockaddr_un, sun_path) + value.size() + 1);
            } else if (key == QLatin1String("abstract")) {
                // An abstract name starts after a zero byte and has no terminator, so the length
                // must count exactly its bytes.
                std::memcpy(place.sun_path + 1, value.constData(), size_t(value.size()));
                length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + value.size());
            }
        }
    }
    if (length) fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A unix socket connects at once, or fails at once, whether its server runs or not.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&place), length) == 0) {
        // The uid goes as the hex of its decimal digits: 1000 becomes 31303030.
        const QByteArray uid = QByteArray::number(qulonglong(::getuid())).toHex();
        const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
        if (::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) == hello.size()) {
            notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
                // The reply is never read, so the socket stays readable and an enabled notifier
                // would fire again.
                notifier->setEnabled(false);
                this->answered();
            });
            return;
        }
    }
    // Dropped with the probe, as the notifier is.
    later = std::make_unique<QObject>();
    QMetaObject::invokeMethod(
        later.get(), [this] { this->answered(); }, Qt::QueuedConnection);
}

BusProbe::~BusProbe() {
    // Destroying the context object drops a call still queued; the notifier must go before the
    // descriptor it watches is closed.
    later.reset();
    notifier.reset();
    if (fd >= 0) ::close(fd);
}

QString session_bus_address() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Only existence is checked here, not whether a server listens.
    if (runtime.isEmpty() || !QFileInfo::exists(runtime + QLatin1String("/bus"))) return {};
    return QLatin1String("unix:path=") + runtime + QLatin1String("/bus");
}
