// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window in play: what it shows and where, what a card change does to the hand, the trace
// and the message, and the pause between a click and its result.
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "hand_notation.h"
#include "place_window.h"
#include "window_fixture.h"

Q_DECLARE_METATYPE(std::string)

namespace {

// A click that waits in the event queue, as one made while the window is blocked would.
void post_click(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    const QPoint global = widget->mapToGlobal(centre);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(widget, new QMouseEvent(type, centre, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
}

const char* const kHighlight = "font: 20pt Cambria; background-color:#CCFFFF; color:black";

// A trace line as the player reads it: "[['S', 1], ['H', 10], ['C', 5], ['D', 13], ['S', 7]]".
bool well_formed(const std::string& line) {
    static const QRegularExpression trace(QRegularExpression::anchoredPattern(
        R"(\[(\['[SHCD]', (1[0-3]|[1-9])\], ){4}\['[SHCD]', (1[0-3]|[1-9])\]\])"));
    return trace.match(QString::fromStdString(line)).hasMatch();
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    WindowFixture<TestMain> fixture_;

private slots:
    void initTestCase() { QVERIFY(fixture_.make_folder()); }
    void init() { QVERIFY(fixture_.open()); }
    void cleanup() { fixture_.close(); }

    void startsWithCoversAndEverythingClear() {
        TestMain& w = fixture_.window();
        QCOMPARE(w.windowTitle(), QString("Vantresk"));
        QCOMPARE(w.programTitle->text(), QString("Vantresk"));
        QCOMPARE(w.programTitle->styleSheet(), QString("font: 30pt Cambria"));
        QCOMPARE(w.styleSheet(),
                 QString("background-color:white; color:black;"
                         " selection-background-color:#308cc6; selection-color:white"));
        QVERIFY(w.isVisible());
        // 500,100 where the window fits on its screen. The offscreen screen is too narrow for
        // x 500, so the window's corner goes to the nearest place where it fits.
        QCOMPARE(w.geometry().topLeft(),
                 place_window({500, 100}, w.size(), w.screen()->availableGeometry()));
        QVERIFY(w.width() >= 330 && w.height() >= 200);
        QVERIFY(!w.isMaximized());
        QVERIFY(w.menuWidget() == nullptr);
        QVERIFY(w.findChildren<QStatusBar*>().isEmpty());
        QVERIFY(w.findChildren<QToolBar*>().isEmpty());
        QVERIFY(w.data.empty());
        QCOMPARE(w.check_box_list, kNoneTicked);
        for (QLabel* label : w.card_labels())
            QVERIFY(shown_by(label).cover);
        for (QCheckBox* box : w.check_boxes()) {
            QCOMPARE(box->text(), QString("change"));
            QVERIFY(!box->isChecked());
            QVERIFY(!box->isTristate());
        }
        QCOMPARE(w.messageShow->toPlainText(), QString());
        QCOMPARE(w.messageShow->styleSheet(), QString("font: 10pt"));
        QVERIFY(!w.messageShow->isReadOnly());
    }

    void buttonsAndMessageSitInTheirGridPlaces() {
        TestMain& w = fixture_.window();
        auto* grid = qobject_cast<QGridLayout*>(
            w.messageShow->parentWidget()->layout()->itemAt(3)->layout());
        QVERIFY(grid != nullptr);
        QCOMPARE(grid->contentsMargins(), QMargins(0, 0, 0, 20));
        struct Place {
            QWidget* widget;
            int row, column, rows, columns;
            const char* style;
        };
        const Place places[] = {
            {w.button("card change"), 0, 0, 1, 1, "background-color:lightgreen; color:black"},
            {w.button("New Game"), 2, 0, 1, 1, "background-color:lightblue; color:black"},
            {w.messageShow, 0, 1, 3, 3, "font: 10pt"},
        };
        for (const Place& p : places) {
            QVERIFY(p.widget != nullptr);
            int row, column, rows, columns;
            grid->getItemPosition(grid->indexOf(p.widget), &row, &column, &rows, &columns);
            QCOMPARE(QList<int>({row, column, rows, columns}),
                     QList<int>({p.row, p.column, p.rows, p.columns}));
            QCOMPARE(p.widget->styleSheet(), QString(p.style));
        }
        QVERIFY(grid->itemAtPosition(1, 0) == nullptr);
    }

    void newGameShowsFiveDifferentCardsAndEmptiesTheMessage() {
        TestMain& w = fixture_.window();
        Hand previous;
        for (int round = 0; round < 2; ++round) {
            w.messageShow->setPlainText("2 pair");
            QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
            QCOMPARE(w.data.size(), std::size_t(kHandSize));
            QCOMPARE(shown_hand(w), w.data);
            for (int i = 0; i < kHandSize; ++i)
                for (int j = i + 1; j < kHandSize; ++j)
                    QVERIFY(w.data[i] != w.data[j]);
            QCOMPARE(w.messageShow->toPlainText(), QString());
            QVERIFY(w.data != previous);
            previous = w.data;
        }
        QCOMPARE(w.pauses, 0);
    }

    void newGameLeavesBoxesAndHighlightAlone() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.check_boxes()[2], Qt::LeftButton);
        w.congratulation();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        QVERIFY(w.check_boxes()[2]->isChecked());
        QCOMPARE(w.check_box_list, (std::array<bool, kHandSize>{false, false, true, false, false}));
        QCOMPARE(w.messageShow->styleSheet(), QString(kHighlight));
    }

    void boxesSetTheirOwnFlag() {
        TestMain& w = fixture_.window();
        for (int i = 0; i < kHandSize; ++i) {
            QTest::mouseClick(w.check_boxes()[i], Qt::LeftButton);
            std::array<bool, kHandSize> expected{};
            expected[i] = true;
            QCOMPARE(w.check_box_list, expected);
            QTest::mouseClick(w.check_boxes()[i], Qt::LeftButton);
            QCOMPARE(w.check_box_list, kNoneTicked);
        }
    }

    void cardChangeBeforeAnyDealDoesNothing() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.check_boxes()[0], Qt::LeftButton);
        RedirectedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(out.text(), std::string());
        QCOMPARE(w.pauses, 0);
        QVERIFY(w.data.empty());
        QCOMPARE(w.messageShow->styleSheet(), QString("font: 10pt"));
        QVERIFY(w.check_boxes()[0]->isChecked());
        for (QLabel* label : w.card_labels())
            QVERIFY(shown_by(label).cover);
    }

    void cardChangeReplacesOnlyTickedCards() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        bool second_changed = false, fourth_changed = false;
        for (int round = 0; round < 20; ++round) {
            const Hand before = w.data;
            QTest::mouseClick(w.check_boxes()[1], Qt::LeftButton);
            QTest::mouseClick(w.check_boxes()[3], Qt::LeftButton);
            RedirectedStdout out;
            QTest::mouseClick(w.button("card change"), Qt::LeftButton);
            const std::string line = out.text();

            QCOMPARE(w.data[0], before[0]);
            QCOMPARE(w.data[2], before[2]);
            QCOMPARE(w.data[4], before[4]);
            second_changed |= w.data[1] != before[1];
            fourth_changed |= w.data[3] != before[3];
            QCOMPARE(shown_hand(w), w.data);
            QCOMPARE(ticked(w), kNoneTicked);
            QCOMPARE(w.check_box_list, kNoneTicked);
            QCOMPARE(line, to_string(w.data) + "\n");
            QCOMPARE(QString::fromStdString(std::string(CardCheck().card_check(w.data))),
                     w.messageShow->toPlainText());
        }
        QVERIFY(second_changed && fourth_changed);
        QCOMPARE(w.pauses, 20);
    }

    void messageBoxLooks_data() {
        QTest::addColumn<std::string>("hand");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("style");
        QTest::newRow("named hand") << std::string("S2 S4 S6 S8 S13") << "flash" << kHighlight;
        QTest::newRow("one pair") << std::string("S3 H3 C8 D10 S12") << ""
                                  << "background-color:white; color:black";
        QTest::newRow("nothing") << std::string("S2 H5 C7 D9 S12") << ""
                                 << "background-color:white; color:black";
    }
    void messageBoxLooks() {
        QFETCH(std::string, hand);
        QFETCH(QString, name);
        QFETCH(QString, style);
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        w.congratulation();  // left from an earlier named hand
        w.data = hand_of(hand);
        RedirectedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(w.data, hand_of(hand));
        QCOMPARE(out.text(), to_string(w.data) + "\n");
        QCOMPARE(w.messageShow->toPlainText(), name);
        QCOMPARE(w.messageShow->styleSheet(), style);

        // New Game empties the text and keeps the look until the next card change.
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        QCOMPARE(w.messageShow->toPlainText(), QString());
        QCOMPARE(w.messageShow->styleSheet(), style);
    }

    void aDealtHandIsNamedOnlyAfterACardChange() {
        TestMain& w = fixture_.window();
        // Deal until the hand makes something, then change nothing.
        for (int n = 0; n < 10000 && CardCheck().card_check(w.data).empty(); ++n)
            QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        const Hand dealt = w.data;
        QCOMPARE(w.messageShow->toPlainText(), QString());
        RedirectedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(w.data, dealt);
        QVERIFY(!w.messageShow->toPlainText().isEmpty());
        QCOMPARE(out.text(), to_string(dealt) + "\n");
    }

    void theRealPauseShowsNothingBeforeItEnds() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        w.messageShow->setPlainText("typed by the player");
        QTest::mouseClick(w.check_boxes()[0], Qt::LeftButton);
        QTest::mouseClick(w.check_boxes()[4], Qt::LeftButton);
        const Hand shown_at_click = shown_hand(w);

        QElapsedTimer timer;
        qint64 waited = 0;
        bool unchanged = false;
        w.real_pause = true;
        w.before_pause = [&] { timer.start(); };
        w.after_pause = [&] {
            waited = timer.elapsed();
            unchanged = shown_hand(w) == shown_at_click &&
                        w.messageShow->toPlainText() == "typed by the player" &&
                        ticked(w) == std::array<bool, kHandSize>{true, false, false, false, true};
        };
        RedirectedStdout out;
        QElapsedTimer whole_change;
        whole_change.start();
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QVERIFY2(waited >= 1000, qPrintable(QString::number(waited)));
        // One second, not more: the bound leaves a loaded machine a second and a half to spare,
        // and a pause of three seconds, wherever in the change it sits, still fails.
        QVERIFY2(whole_change.elapsed() < 2500,
                 qPrintable(QString::number(whole_change.elapsed())));
        QVERIFY(unchanged);
        QCOMPARE(shown_hand(w), w.data);
        QCOMPARE(ticked(w), kNoneTicked);
        QCOMPARE(out.text(), to_string(w.data) + "\n");
    }

    void clicksDuringThePauseRunAfterItInOrder() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        QTest::mouseClick(w.check_boxes()[2], Qt::LeftButton);
        RedirectedStdout out;
        w.before_pause = [&] {
            if (w.pauses == 1) post_click(w.button("card change"));
        };
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(w.pauses, 1);
        QTRY_COMPARE(w.pauses, 2);
        const std::string line = to_string(w.data) + "\n";
        QCOMPARE(out.text(), line + line);
    }

    // Each picture is drawn at its own size, and the window fits it: a change that draws the
    // pictures at a fixed size, or at twice theirs, fails here. At scale 1, a pixel of a picture
    // is a pixel of the window.
    void picturesShowAtTheirOwnSizeAndTheWindowFitsThem() {
        const QSize large(200, 290), small(10, 10);
        // Per position: the size drawn, the size the label asks of the layout, the height it got.
        const auto label_sizes = [](const TestMain& w) {
            QStringList sizes;
            for (QLabel* label : w.card_labels()) {
                const QSize drawn = label->pixmap(Qt::ReturnByValue).size();
                const QSize asked = label->sizeHint();
                sizes << QString("%1x%2 asks %3x%4 gets %5")
                             .arg(drawn.width())
                             .arg(drawn.height())
                             .arg(asked.width())
                             .arg(asked.height())
                             .arg(label->height());
            }
            return sizes.join(", ");
        };
        const auto own_sizes = [](QSize size) {
            QStringList sizes;
            for (int i = 0; i < kHandSize; ++i)
                sizes << QString("%1x%2 asks %1x%2 gets %2").arg(size.width()).arg(size.height());
            return sizes.join(", ");
        };

        const std::array<QSize, 2> sizes = {large, small};
        std::array<WindowFixture<TestMain>, 2> fixtures;
        for (std::size_t n = 0; n < sizes.size(); ++n) {
            const QSize size = sizes[n];
            QVERIFY(fixtures[n].make_folder(size));
            TestMain* w = fixtures[n].open();
            QVERIFY(w != nullptr);
            QCOMPARE(w->devicePixelRatioF(), 1.0);
            QCOMPARE(label_sizes(*w), own_sizes(size));  // the backs
            QTest::mouseClick(w->button("New Game"), Qt::LeftButton);
            QCOMPARE(label_sizes(*w), own_sizes(size));
            for (QCheckBox* box : w->check_boxes())
                QTest::mouseClick(box, Qt::LeftButton);
            RedirectedStdout out;
            QTest::mouseClick(w->button("card change"), Qt::LeftButton);
            QCOMPARE(out.text(), to_string(w->data) + "\n");
            QCOMPARE(label_sizes(*w), own_sizes(size));
        }
        const TestMain& with_large = fixtures[0].window();
        const TestMain& with_small = fixtures[1].window();
        // Five large pictures side by side make the window's width, with no more beside them
        // than the layout's margins and spacing.
        QVERIFY2(
            with_large.width() >= 5 * large.width() && with_large.width() < 5 * large.width() + 100,
            qPrintable(QString::number(with_large.width())));
        // The window needs exactly the pictures' extra height, and grows to it.
        QCOMPARE(with_large.minimumSizeHint().height() - with_small.minimumSizeHint().height(),
                 large.height() - small.height());
        QCOMPARE(with_large.size(), with_large.minimumSizeHint());
    }

    // Every set of boxes in turn, ten thousand times with no pause: each change is traced, in
    // order and well formed, and only ticked cards change. The sanitizer build also finds any leak
    // per change.
    void aLongSessionTracesEveryChange() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        constexpr int kChanges = 10000;
        QPushButton* change = w.button("card change");
        std::vector<std::string> expected;
        RedirectedStdout out;
        for (int n = 0; n < kChanges; ++n) {
            const Hand before = w.data;
            const int ticks = n % (1 << kHandSize);
            for (int i = 0; i < kHandSize; ++i)
                w.check_boxes()[i]->setChecked(ticks >> i & 1);
            change->click();
            for (int i = 0; i < kHandSize; ++i)
                QVERIFY2(ticks >> i & 1 || w.data[i] == before[i], qPrintable(QString::number(n)));
            expected.push_back(to_string(w.data));
        }
        const std::vector<std::string> lines = lines_of(out.text());
        QCOMPARE(lines.size(), expected.size());
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const QString where = QString("line %1: %2").arg(n).arg(lines[n].c_str());
            QVERIFY2(well_formed(lines[n]), qPrintable(where));
            QVERIFY2(lines[n] == expected[n], qPrintable(where));
        }
        QCOMPARE(w.pauses, kChanges);
    }

    // Twenty ticks and clicks made while the first change waits are twenty further changes, each
    // of its own ticked card, in order, none lost.
    void aClickStormDuringOnePauseLosesNoChange() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        constexpr int kStorm = 20;
        std::vector<Hand> hands;  // after each change
        w.before_pause = [&] {
            if (w.pauses > 1) return;
            for (int n = 0; n < kStorm; ++n) {
                post_click(w.check_boxes()[n % kHandSize]);
                post_click(w.button("card change"));
            }
        };
        w.after_pause = [&] { hands.push_back(w.data); };
        RedirectedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QTRY_COMPARE(w.pauses, 1 + kStorm);
        QCOMPARE(int(hands.size()), 1 + kStorm);

        std::string expected;
        for (std::size_t n = 0; n < hands.size(); ++n) {
            expected += to_string(hands[n]) + "\n";
            for (int i = 0; n > 0 && i < kHandSize; ++i)
                if (i != int(n - 1) % kHandSize) QCOMPARE(hands[n][i], hands[n - 1][i]);
        }
        QCOMPARE(out.text(), expected);
        QVERIFY(hands.front() != hands.back());
    }

    // A close request that waits behind a card change, as one made during the pause does, ends
    // the game: the clicks queued behind it change, pause and trace nothing.
    void inputQueuedBehindACloseDoesNothing() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        bool drained = false;
        w.before_pause = [&] {
            if (w.pauses > 1) return;
            // Sent to the platform window, as the window manager's request arrives.
            QCoreApplication::postEvent(w.windowHandle(), new QCloseEvent);
            for (int n = 0; n < 5; ++n) {
                post_click(w.check_boxes()[n]);
                post_click(w.button("card change"));
                post_click(w.button("New Game"));
            }
            // Posted last: when it runs, all that was queued before it has been delivered.
            QMetaObject::invokeMethod(
                &w, [&] { drained = true; }, Qt::QueuedConnection);
        };
        RedirectedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        const Hand at_close = w.data;
        QTRY_VERIFY(drained);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.pauses, 1);
        QCOMPARE(w.data, at_close);
        QCOMPARE(out.text(), to_string(at_close) + "\n");
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
