// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A long evening of play: buttons and boxes pressed, clicked and passed over again and again leave
// Qt's pixmap cache holding what the first presses put there, and nothing more.
#define Q_TEST_QPIXMAPCACHE  // QPixmapCache::totalUsed()
#include <QCheckBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QtTest>
#include <optional>
#include <type_traits>

#include "window_fixture.h"

namespace {

// Enough to draw each look a widget takes: up and down, focused, under the pointer or not.
constexpr int kFirstPresses = 3;
// Before the palettes were kept steady, each paint of a button added a picture of it to the cache,
// some 13 KB, where totalUsed() counts in steps of a megabyte: these went well past two steps, and
// stayed well below the cache's limit, where the oldest would go.
constexpr int kMorePresses = 200;

using Press = void (*)(QWidget* widget);

// QPixmapCache::totalUsed() is a hook for Qt's own tests, which some Qt releases do not declare.
template <typename Cache, typename = void>
struct TellsItsSize : std::false_type {};
template <typename Cache>
struct TellsItsSize<Cache, std::void_t<decltype(Cache::totalUsed())>> : std::true_type {};

// How much of the cache is in use, in kilobytes, where this Qt says.
template <typename Cache = QPixmapCache>
std::optional<int> cache_used() {
    if constexpr (TellsItsSize<Cache>::value)
        return Cache::totalUsed();
    else
        return std::nullopt;
}

void space(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Space); }
void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
// Onto the widget and off it again, which repaints it with and without the hover.
void pass_over(QWidget* widget) {
    QTest::mouseMove(widget);
    QTest::mouseMove(widget->window(), QPoint(1, 1));
}

}  // namespace

Q_DECLARE_METATYPE(Press)

class LongPlayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(fixture_.make_folder()); }
    void init() {
        TestMain* w = fixture_.open();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->game_start();
        // Each row starts from an empty cache, so that one row's pictures never fill it for the
        // next.
        QPixmapCache::clear();
    }
    void cleanup() { fixture_.close(); }

    void pressedAgainAndAgainAddsNothingToThePixmapCache_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<Press>("press");
        for (const char* button : {"card change", "New Game"}) {
            QTest::addRow("%s, Space", button) << button << &space;
            QTest::addRow("%s, clicked", button) << button << &click;
            QTest::addRow("%s, passed over", button) << button << &pass_over;
        }
        QTest::addRow("box, Space") << "change card 1" << &space;
        QTest::addRow("box, clicked") << "change card 1" << &click;
        QTest::addRow("box, passed over") << "change card 1" << &pass_over;
    }
    void pressedAgainAndAgainAddsNothingToThePixmapCache() {
        QFETCH(QString, widget);
        QFETCH(Press, press);
        TestMain& w = fixture_.window();
        QWidget* target = w.button(widget);
        for (QCheckBox* box : w.check_boxes())
            if (box->accessibleName() == widget) target = box;
        QVERIFY(target);

        if (!cache_used()) {
            // QSKIP with one argument fails clang's pedantic check of variadic macros.
            QTest::qSkip(
                "this Qt's QPixmapCache does not declare totalUsed(), which the test reads",
                __FILE__, __LINE__);
            return;
        }
        for (int i = 0; i < kFirstPresses; ++i)
            press(target);
        const std::optional<int> used = cache_used();
        for (int i = 0; i < kMorePresses; ++i)
            press(target);
        QCOMPARE(cache_used(), used);
    }

private:
    WindowFixture<TestMain> fixture_;
};

QTEST_MAIN(LongPlayTest)
#include "long_play_test.moc"
