// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The screen-reader gate against the real bridge of the Qt it is built with: every part of the
// bridge it drives is found, or the test fails, rather than a player never heard. Outside the Qt
// versions it knows, it stands aside and builds nothing.

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVersionNumber>
#include <algorithm>
#include <memory>
#include <vector>

#include "accessibility_gate.h"

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <private/qspiaccessiblebridge_p.h>
#else
#include <private/bridge_p.h>
#endif

// The bridge's connection to the accessibility bus, as the gate knows it, without the bridge.
class LoneConnection : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void enabledChanged(bool enabled);
public Q_SLOTS:
    void connectA11yBus(const QString&) {}
};

// What comes to the gate in the bridge's place.
class Listener : public QObject {
    Q_OBJECT
public:
    QStringList heard;
    std::vector<QDBusMessage> words;
public Q_SLOTS:
    void listeners_changed(const QDBusMessage& word) {
        heard << word.member();
        words.push_back(word);
    }
};

// A D-Bus daemon of the test's own, as the accessibility bus.
class PrivateBus {
public:
    explicit PrivateBus(const QString& folder) {
        daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"),
             QStringLiteral("--print-address"), QStringLiteral("--address=unix:dir=") + folder});
        if (daemon.waitForReadyRead(10000))
            address = QString::fromUtf8(daemon.readLine().trimmed());
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus() {
        daemon.kill();
        daemon.waitForFinished();
    }

    QString address;

private:
    QProcess daemon;
};

class AccessibilityGateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No bus reached by anything the test builds, should the gate fail to hide one. Through
    // Qt, whose own readers, Qt Test's watchdog thread among them, wait for its lock.
    // Most functions drive the real bridge of this build's Qt, which the gate leaves as Qt ships
    // it where it stands aside.
    void init() {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/a11y");
        static const QByteArray aside = QByteArrayLiteral("the gate stands aside for Qt ") +
                                        qVersion() + ": the bridge is as Qt ships it";
        const QByteArray function = QTest::currentTestFunction();
        const bool drives =
            function != "knownVersions" && function != "standsAsideOutsideTheVersionsItKnows";
        // QSKIP with one argument fails clang's pedantic check of variadic macros.
        if (drives && !accessibility_gate_applies())
            QTest::qSkip(aside.constData(), __FILE__, __LINE__);
    }

    void knownVersions_data() {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("applies");
        QTest::newRow("Debian 12's Qt 5") << "5.15.8"
                                          << "5.15.8" << true;
        QTest::newRow("Qt 5 built and run apart") << "5.15.2"
                                                  << "5.15.15" << true;
        QTest::newRow("Debian 12's Qt 6") << "6.4.2"
                                          << "6.4.2" << true;
        QTest::newRow("built on 6.4, run on an untried Qt 6") << "6.4.2"
                                                              << "6.5.3" << false;
        QTest::newRow("Debian 13's Qt 6") << "6.8.2"
                                          << "6.8.2" << true;
        QTest::newRow("unstable's Qt 6") << "6.11.0"
                                         << "6.11.0" << true;
        QTest::newRow("built on an untried Qt 6") << "6.5.3"
                                                  << "6.4.2" << false;
        QTest::newRow("an older Qt 5") << "5.12.8"
                                       << "5.12.8" << false;
        QTest::newRow("Qt 7") << "7.0.0"
                              << "7.0.0" << false;
        QTest::newRow("majors apart") << "5.15.8"
                                      << "6.4.2" << false;
    }
    void knownVersions() {
        QFETCH(QString, built);
        QFETCH(QString, running);
        QFETCH(bool, applies);
        QCOMPARE(accessibility_gate_applies(QVersionNumber::fromString(built),
                                            QVersionNumber::fromString(running)),
                 applies);
    }

    // This build's Qt is one the gate knows, where it was tried.
    void knowsThisBuildsQt() { QVERIFY(accessibility_gate_applies()); }

    void findsEveryPartOfTheRealBridge() {
        std::unique_ptr<QSpiAccessibleBridge> bridge;
        const BridgeHooks hooks =
            build_bridge_quietly([&] { bridge.reset(new QSpiAccessibleBridge); });
        QVERIFY2(hooks, qPrintable(hooks.missing));
        QCOMPARE(hooks.bridge, static_cast<QObject*>(bridge.get()));
        QVERIFY(hooks.connection != hooks.bridge);
        // What it hid is back as it was.
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/nonexistent/bus"));
        QCOMPARE(qgetenv("AT_SPI_BUS_ADDRESS"), QByteArray("unix:path=/nonexistent/a11y"));
    }

    void drivesTheRealBridge() {
        std::unique_ptr<QSpiAccessibleBridge> bridge;
        QCOMPARE(gate_bridge(QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR),
                             QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR),
                             [&] { bridge.reset(new QSpiAccessibleBridge); }),
                 GateOutcome::Gated);
    }

    void standsAsideOutsideTheVersionsItKnows() {
        bool built = false;
        QCOMPARE(
            gate_bridge(QVersionNumber(6, 8, 2), QVersionNumber(6, 12, 0), [&] { built = true; }),
            GateOutcome::StoodAside);
        QVERIFY(!built);
    }

    void saysWhatIsMissing() {
        std::unique_ptr<LoneConnection> connection;
        const BridgeHooks hooks =
            build_bridge_quietly([&] { connection.reset(new LoneConnection); });
        QVERIFY(!hooks);
        QCOMPARE(hooks.connection, static_cast<QObject*>(connection.get()));
        QCOMPARE(hooks.missing, QStringLiteral("QSpiAccessibleBridge::enabledChanged(bool)"));
        QCOMPARE(gate_bridge(QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR),
                             QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR),
                             [&] { connection.reset(new LoneConnection); }),
                 GateOutcome::Unknown);
    }

    // The registry's word that listeners changed comes to the gate, not to the bridge's adaptor,
    // which would answer it with a blocking call.
    void takesTheRegistrysNewsFromTheRealBridge() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            // QSKIP with one argument fails clang's pedantic check of variadic macros.
            QTest::qSkip("dbus-daemon is not installed (./scripts/test installs it)", __FILE__,
                         __LINE__);
            return;
        }
        QTemporaryDir folder;
        const PrivateBus bus(folder.path());
        QVERIFY2(!bus.address.isEmpty(), "dbus-daemon did not start");
        std::unique_ptr<QSpiAccessibleBridge> bridge;
        const BridgeHooks hooks =
            build_bridge_quietly([&] { bridge.reset(new QSpiAccessibleBridge); });
        QVERIFY2(hooks, qPrintable(hooks.missing));
        QVERIFY(QMetaObject::invokeMethod(hooks.connection, "connectA11yBus",
                                          Q_ARG(QString, bus.address)));
        const QString own = QStringLiteral("gate-test-own");
        QVERIFY(QDBusConnection::connectToBus(bus.address, own).isConnected());
        Listener listener;
        bool ran = false;
        QObject* adaptor = nullptr;
        // No registry answers: the adaptor's own calls fail at once.
        for (QObject* made : objects_made_by([&] {
                 ran = QMetaObject::invokeMethod(hooks.bridge, "enabledChanged", Q_ARG(bool, true));
             }))
            if (take_listener_news(made, own, &listener, SLOT(listeners_changed(QDBusMessage))))
                adaptor = made;
        QVERIFY(ran);
        QVERIFY2(adaptor, "no object of the bridge gave up the registry's word");

        QDBusConnection registry =
            QDBusConnection::connectToBus(bus.address, QStringLiteral("gate-test-registry"));
        QVERIFY(registry.registerService(QStringLiteral("org.a11y.atspi.Registry")));
        for (const char* news : {"EventListenerRegistered", "EventListenerDeregistered"}) {
            QDBusMessage word = QDBusMessage::createSignal(
                QStringLiteral("/org/a11y/atspi/registry"),
                QStringLiteral("org.a11y.atspi.Registry"), QLatin1String(news));
            // As at-spi2-core 2.46 says it: the bus, the event and its properties.
            word << QStringLiteral(":1.1") << QStringLiteral("object:state-changed:focused")
                 << QStringList();
            QVERIFY(registry.send(word));
        }
        QTRY_COMPARE(listener.heard, QStringList({QStringLiteral("EventListenerRegistered"),
                                                  QStringLiteral("EventListenerDeregistered")}));
        // The adaptor's slots ask the registry: gone, it answers at once.
        QVERIFY(registry.unregisterService(QStringLiteral("org.a11y.atspi.Registry")));
        for (const QDBusMessage& word : listener.words)
            QVERIFY2(pass_listener_news(adaptor, word), qPrintable(word.member()));
        bridge.reset();
    }

    // The offscreen platform, as any without an AT-SPI bridge.
    // Qt's D-Bus code makes objects on this thread, moves them to its connection thread and
    // deletes them there while this thread goes on: the gate must be given neither.
    void leavesOutObjectsGoneToAnotherThread() {
        QThread worker;
        worker.start();
        QObject* kept = nullptr;
        QObject* moved = nullptr;
        QObject* deleted_there = nullptr;
        const std::vector<QObject*> made = objects_made_by([&] {
            kept = new QObject;
            moved = new QObject;
            moved->moveToThread(&worker);
            deleted_there = new QObject;
            deleted_there->moveToThread(&worker);
            QMetaObject::invokeMethod(
                deleted_there, [deleted_there] { delete deleted_there; },
                Qt::BlockingQueuedConnection);
        });
        const auto has = [&](const QObject* object) {
            return std::find(made.begin(), made.end(), object) != made.end();
        };
        const bool recorded = !made.empty();
        const bool kept_given = has(kept);
        const bool moved_given = has(moved);
        const bool deleted_given = has(deleted_there);
        delete kept;
        QMetaObject::invokeMethod(
            moved, [moved] { delete moved; }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
        if (!recorded) {
            // QSKIP with one argument fails clang's pedantic check of variadic macros.
            QTest::qSkip("this Qt calls no object hooks", __FILE__, __LINE__);
            return;
        }
        QVERIFY(kept_given);
        QVERIFY(!moved_given);
        QVERIFY(!deleted_given);
    }

    void quietWithoutABridge() {
        QCOMPARE(gate_bridge(QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR),
                             QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR), [] {}),
                 GateOutcome::NoBridge);
    }
};

QTEST_MAIN(AccessibilityGateTest)
#include "accessibility_gate_test.moc"
