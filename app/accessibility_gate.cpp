// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "accessibility_gate.h"

#include <private/qhooks_p.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QVariantList>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The minor versions whose bridge the gate was tried with: Debian 12's Qt 5 and Qt 6, Debian 13's
// Qt 5 and Qt 6.8 (with its platform services kept off the session bus, portal_services_later.h),
// and unstable's Qt 6.11.
constexpr std::array<std::pair<int, int>, 4> kTriedVersions{{{5, 15}, {6, 4}, {6, 8}, {6, 11}}};

bool tried(const QVersionNumber& version) {
    return std::any_of(kTriedVersions.begin(), kTriedVersions.end(), [&](const auto& tried) {
        return version.majorVersion() == tried.first && version.minorVersion() == tried.second;
    });
}

// Qt calls these hooks as each QObject is made and destroyed, in every thread; they are meant
// for tools that list a program's objects. While set, the objects made on the installing thread
// are kept, and dropped again when destroyed on any thread: Qt's D-Bus code makes objects here
// that it moves to its connection thread and deletes there, while this thread goes on. One lock
// guards the list and the recorder itself, which a hook already called on another thread may
// still reach as the recorder goes.
class Recorder {
public:
    Recorder() : thread(std::this_thread::get_id()) {
        const std::lock_guard<std::mutex> hold(lock);
        previous_add = qtHookData[QHooks::AddQObject];
        previous_remove = qtHookData[QHooks::RemoveQObject];
        current = this;
        qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() {
        const std::lock_guard<std::mutex> hold(lock);
        qtHookData[QHooks::AddQObject] = previous_add;
        qtHookData[QHooks::RemoveQObject] = previous_remove;
        current = nullptr;
    }

    // Whether this Qt calls the hooks at all.
    static bool available() {
        return qtHookData[QHooks::HookDataVersion] >= 1 &&
               qtHookData[QHooks::HookDataSize] > QHooks::RemoveQObject;
    }

    // The objects made so far that are still there and still belong to this thread: no other
    // thread may delete those, so they stay safe to look at once the recorder is gone.
    std::vector<QObject*> made_here() {
        QThread* const this_thread = QThread::currentThread();
        const std::lock_guard<std::mutex> hold(lock);
        std::vector<QObject*> here;
        for (QObject* object : made)
            if (object->thread() == this_thread) here.push_back(object);
        return here;
    }

private:
    using Hook = void (*)(QObject*);

    static void added(QObject* object) {
        quintptr previous = 0;
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (!current) return;
            if (std::this_thread::get_id() == current->thread) current->made.push_back(object);
            previous = current->previous_add;
        }
        if (previous) reinterpret_cast<Hook>(previous)(object);
    }
    static void removed(QObject* object) {
        quintptr previous = 0;
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (!current) return;
            auto& made = current->made;
            made.erase(std::remove(made.begin(), made.end(), object), made.end());
            previous = current->previous_remove;
        }
        if (previous) reinterpret_cast<Hook>(previous)(object);
    }

    static std::mutex lock;
    static Recorder* current;
    std::vector<QObject*> made;
    std::thread::id thread;
    quintptr previous_add = 0;
    quintptr previous_remove = 0;
};

std::mutex Recorder::lock;
Recorder* Recorder::current = nullptr;

// libdbus reads DBUS_SESSION_BUS_ADDRESS at the process's first connection to the session bus,
// and Qt keeps its default connection, failed or not: an address of no transport fails at once,
// and the bridge, finding no session bus, asks nothing of it, not even the X root window's
// address. Newer Qt 6 connects to an AT_SPI_BUS_ADDRESS at once, and switches on. Set through Qt,
// whose own readers wait for its lock; libdbus reads it on Qt's connection thread while this
// thread waits for that connection.
class HiddenBuses {
public:
    HiddenBuses()
        : session(qgetenv(kSession)),
          had_session(qEnvironmentVariableIsSet(kSession)),
          atspi(qgetenv(kAtspi)),
          had_atspi(qEnvironmentVariableIsSet(kAtspi)) {
        qputenv(kSession, QByteArrayLiteral("disabled:"));
        qunsetenv(kAtspi);
    }
    HiddenBuses(const HiddenBuses&) = delete;
    HiddenBuses& operator=(const HiddenBuses&) = delete;
    ~HiddenBuses() {
        restore(kSession, session, had_session);
        restore(kAtspi, atspi, had_atspi);
    }

private:
    static constexpr const char* kSession = "DBUS_SESSION_BUS_ADDRESS";
    static constexpr const char* kAtspi = "AT_SPI_BUS_ADDRESS";

    static void restore(const char* name, const QByteArray& value, bool had) {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    QByteArray session;
    bool had_session;
    QByteArray atspi;
    bool had_atspi;
};

// The name Qt gives its bridge's connection to the accessibility bus.
QString bridge_bus_name() { return QStringLiteral("a11y"); }

// What the registry says when a screen reader's listeners change, and the bridge's slot for it.
constexpr std::array<std::pair<const char*, const char*>, 2> kListenerNews{{
    {"EventListenerRegistered", "eventListenerRegistered(QString,QString)"},
    {"EventListenerDeregistered", "eventListenerDeregistered(QString,QString)"},
}};

bool has_slot(const QObject* object, const char* signature) {
    return object->metaObject()->indexOfSlot(signature) >= 0;
}

}  // namespace

bool accessibility_gate_applies(const QVersionNumber& built, const QVersionNumber& running) {
    return built.majorVersion() == running.majorVersion() && tried(built) && tried(running);
}

bool accessibility_gate_applies() {
    return accessibility_gate_applies(
        QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR, QT_VERSION_PATCH),
        QVersionNumber::fromString(QLatin1String(qVersion())));
}

BridgeHooks build_bridge_quietly(const std::function<void()>& build) {
    BridgeHooks hooks;
    // Without them nothing is built here: the bridge is built later, as Qt ships it.
    if (!Recorder::available()) {
        hooks.shipped = true;
        return hooks;
    }
    std::vector<QObject*> made;
    {
        Recorder recorder;
        const HiddenBuses hidden;
        build();
        // Made already, or failed at once: the bus is still hidden from a new connection.
        hooks.reached_session = QDBusConnection::sessionBus().isConnected();
        made = recorder.made_here();
    }
    for (QObject* object : made) {
        if (object->inherits("QSpiAccessibleBridge") && has_slot(object, "enabledChanged(bool)"))
            hooks.bridge = object;
        if (object->metaObject()->indexOfSignal("enabledChanged(bool)") >= 0 &&
            has_slot(object, "connectA11yBus(QString)"))
            hooks.connection = object;
    }
    // Neither where the platform has no AT-SPI bridge.
    if (hooks.bridge && !hooks.connection)
        hooks.missing = QStringLiteral("connectA11yBus(QString) beside the bridge");
    else if (!hooks.bridge && hooks.connection)
        hooks.missing = QStringLiteral("QSpiAccessibleBridge::enabledChanged(bool)");
    return hooks;
}

std::vector<QObject*> objects_made_by(const std::function<void()>& make) {
    if (!Recorder::available()) {
        make();
        return {};
    }
    Recorder recorder;
    make();
    return recorder.made_here();
}

bool take_listener_news(QObject* adaptor, const QString& own_bus, QObject* receiver,
                        const char* member) {
    for (const auto& news : kListenerNews)
        if (!has_slot(adaptor, news.second)) return false;
    QDBusConnection bridge_bus(bridge_bus_name());
    QDBusConnection own(own_bus);
    bool taken = false;
    for (const auto& [signal, slot] : kListenerNews) {
        const QByteArray method = QByteArray::number(QSLOT_CODE) + slot;
        const QString name = QLatin1String(signal);
        if (!bridge_bus.disconnect(registry(), registry_path(), registry(), name, adaptor,
                                   method.constData()))
            continue;
        if (own.connect(registry(), registry_path(), registry(), name, receiver, member))
            taken = true;
        else
            bridge_bus.connect(registry(), registry_path(), registry(), name, adaptor,
                               method.constData());
    }
    return taken;
}

bool pass_listener_news(QObject* adaptor, const QDBusMessage& word) {
    // The bus and the event; at-spi2-core 2.46 and later add the event's properties, which the
    // bridge's slot, like Qt's own delivery, leaves out.
    const QVariantList arguments = word.arguments();
    if (arguments.size() < 2) return false;
    for (const auto& [signal, slot] : kListenerNews) {
        if (word.member() != QLatin1String(signal)) continue;
        const QByteArray method(slot);
        return QMetaObject::invokeMethod(
            adaptor, method.left(method.indexOf('(')).constData(), Qt::DirectConnection,
            Q_ARG(QString, arguments.at(0).toString()), Q_ARG(QString, arguments.at(1).toString()));
    }
    return false;
}

QString registry() { return QStringLiteral("org.a11y.atspi.Registry"); }
QString registry_path() { return QStringLiteral("/org/a11y/atspi/registry"); }

void say_bridge_not_known(const QString& what) {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr,
                 "vantresk: Qt's screen-reader bridge is not as this game knows it (%s): no screen "
                 "reader will hear the game\n",
                 qPrintable(what));
}
