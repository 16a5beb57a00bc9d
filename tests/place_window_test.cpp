// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a window opens: at the place asked for where it fits whole on the free area of its screen,
// otherwise at the nearest place where it does, with its corner on the screen.
#include <QtTest>

#include "place_window.h"

class PlaceWindowTest : public QObject {
    Q_OBJECT

private slots:
    void placement_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        const QPoint wanted(500, 100);
        QTest::newRow("fits") << QSize(542, 348) << QRect(0, 0, 1280, 1024) << wanted;
        QTest::newRow("fits exactly") << QSize(780, 924) << QRect(0, 0, 1280, 1024) << wanted;
        QTest::newRow("too wide at 500")
            << QSize(542, 348) << QRect(0, 0, 640, 512) << QPoint(98, 100);
        QTest::newRow("too tall at 100")
            << QSize(300, 450) << QRect(0, 0, 1280, 512) << QPoint(500, 62);
        QTest::newRow("larger than the screen")
            << QSize(1084, 688) << QRect(0, 0, 800, 600) << QPoint(0, 0);
        QTest::newRow("wider, not taller")
            << QSize(1084, 300) << QRect(0, 0, 800, 600) << QPoint(0, 100);
        QTest::newRow("panel on the left and at the top")
            << QSize(542, 348) << QRect(600, 150, 680, 874) << QPoint(600, 150);
        QTest::newRow("second screen to the right")
            << QSize(542, 348) << QRect(1280, 0, 1024, 768) << QPoint(1280, 100);
        QTest::newRow("larger than a screen not at 0,0")
            << QSize(2000, 2000) << QRect(1280, 24, 1024, 744) << QPoint(1280, 24);
    }
    void placement() {
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        QCOMPARE(place_window({500, 100}, size, available), expected);
    }
};

QTEST_APPLESS_MAIN(PlaceWindowTest)
#include "place_window_test.moc"
