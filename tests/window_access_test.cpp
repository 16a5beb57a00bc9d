// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window for a player without a mouse, with a screen reader or in a right-to-left layout, and
// where it opens on its screen; place_window_test holds the placement rule itself.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "hand_notation.h"
#include "window_fixture.h"

namespace {

class AccessMain : public TestMain {
public:
    using Main::card_dislay;
};

// Offscreen no screen reader ever listens. Accessibility is turned on as the platform turns it
// on when one arrives.
void reader_listens(bool listens) {
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(listens);
}

// What the window tells a screen reader, caught where the platform's bridge would take it.
struct Heard {
    // The lines announced, wherever the focus is.
    QStringList lines;
    // "change card N: description" for each description that changed, and "focus: name" for
    // each move of the focus, in order.
    QStringList boxes;

    int descriptions() const {
        return static_cast<int>(std::count_if(
            boxes.begin(), boxes.end(), [](const QString& s) { return !s.startsWith("focus: "); }));
    }
};
Heard heard;

QString announced(QAccessibleEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        return static_cast<QAccessibleAnnouncementEvent*>(event)->message();
#endif
    QAccessibleInterface* iface = event->accessibleInterface();
    if (event->type() == QAccessible::ObjectShow && iface != nullptr &&
        iface->role() == QAccessible::Notification)
        return iface->text(QAccessible::Name);
    return {};
}

void hear(QAccessibleEvent* event) {
    if (const QString line = announced(event); !line.isEmpty()) heard.lines << line;
    QAccessibleInterface* iface = event->accessibleInterface();
    if (event->type() == QAccessible::DescriptionChanged)
        heard.boxes << iface->text(QAccessible::Name) + ": " +
                           iface->text(QAccessible::Description);
    if (event->type() == QAccessible::Focus)
        heard.boxes << "focus: " + iface->text(QAccessible::Name);
}

// Every interface in the window's accessible tree, the window's own included.
void collect_tree(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& all) {
    all.push_back(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        collect_tree(iface->child(i), all);
}

// What each box says besides its name: the card it would change.
QStringList descriptions_of(const TestMain& w) {
    QStringList all;
    for (QCheckBox* box : w.check_boxes())
        all << QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description);
    return all;
}

QStringList five_times(const QString& text) {
    QStringList all;
    for (int i = 0; i < kHandSize; ++i)
        all << text;
    return all;
}

QStringList names_of(const Hand& hand) {
    QStringList names;
    for (const Card& c : hand)
        names << QString::fromStdString(card_name(c));
    return names;
}

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString name_of(QObject* object) { return accessible(object)->text(QAccessible::Name); }

// What a screen reader reads as the text of an editable box.
QString text_of(QObject* object) {
    QAccessibleTextInterface* text = accessible(object)->textInterface();
    return text == nullptr ? QString("(no text interface)") : text->text(0, text->characterCount());
}

// The cards as the player sees them, left to right on the screen.
Hand hand_on_screen(const TestMain& w) {
    auto labels = w.card_labels();
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    Hand hand;
    for (QLabel* label : labels)
        if (const Shown s = shown_by(label); s.face) hand.push_back(*s.face);
    return hand;
}

QWidget* focused() { return QApplication::focusWidget(); }

// A step of a test that a row of its table decides on.
using Step = void (*)();

}  // namespace

Q_DECLARE_METATYPE(Step)

class WindowAccessTest : public QObject {
    Q_OBJECT

    WindowFixture<AccessMain> fixture_;

    // Opened in the test, not in init(), as some tests set things up before the window exists.
    AccessMain& open_window() {
        if (fixture_.open() == nullptr) qFatal("cannot enter the card folder");
        AccessMain& w = fixture_.window();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w)) qWarning("the window did not become active");
        return w;
    }

private slots:
    void initTestCase() { QVERIFY(fixture_.make_folder()); }
    void init() {
        heard = {};
        QAccessible::installUpdateHandler(hear);
    }
    void cleanup() {
        fixture_.close();
        reader_listens(false);
        QAccessible::installUpdateHandler(nullptr);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void picturesBoxesAndMessageHaveNames() {
        AccessMain& w = open_window();
        for (QLabel* label : w.card_labels())
            QCOMPARE(name_of(label), QString("card back"));
        for (int i = 0; i < kHandSize; ++i) {
            QCOMPARE(name_of(w.check_boxes()[i]), QString("change card %1").arg(i + 1));
            // The name is for the ear only: the box still reads "change" on the screen.
            QCOMPARE(w.check_boxes()[i]->text(), QString("change"));
        }
        QCOMPARE(name_of(w.messageShow), QString("message"));
        QCOMPARE(name_of(w.button("card change")), QString("card change"));
        QCOMPARE(name_of(w.button("New Game")), QString("New Game"));
    }

    void cardNamesFollowTheHand_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("aces, tens and courts")
            << "S1 H10 C11 D12 S13"
            << QStringList{"ace of spades", "10 of hearts", "jack of clubs", "queen of diamonds",
                           "king of spades"};
        QTest::newRow("pips of every suit")
            << "D2 C3 H4 S5 D9"
            << QStringList{"2 of diamonds", "3 of clubs", "4 of hearts", "5 of spades",
                           "9 of diamonds"};
    }
    void cardNamesFollowTheHand() {
        QFETCH(QString, hand);
        QFETCH(QStringList, names);
        AccessMain& w = open_window();
        w.data = hand_of(hand.toStdString());
        w.card_dislay();
        for (int i = 0; i < kHandSize; ++i)
            QCOMPARE(name_of(w.card_labels()[i]), names[i]);
    }

    void aPictureThatCannotBeReadIsNamedSo() {
        AccessMain& w = open_window();
        const QString path =
            fixture_.dir() + "/" + QString::fromStdString(face_image_path({'H', 7}));
        QVERIFY(QFile::rename(path, path + ".away"));
        w.data = hand_of("S2 H7 S3 S4 S5");
        w.card_dislay();
        QVERIFY(QFile::rename(path + ".away", path));
        QCOMPARE(name_of(w.card_labels()[0]), QString("2 of spades"));
        QCOMPARE(name_of(w.card_labels()[1]), QString("no picture"));
        // And back to the card's name once it can be read again.
        w.card_dislay();
        QCOMPARE(name_of(w.card_labels()[1]), QString("7 of hearts"));
    }

    // What a screen reader reads in the message box is the hand name, and New Game empties it.
    void theMessageBoxReadsTheHandName() {
        AccessMain& w = open_window();
        QCOMPARE(accessible(w.messageShow)->role(), QAccessible::EditableText);
        w.data = hand_of("S9 H9 C9 D2 S2");
        RedirectedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(text_of(w.messageShow), QString("fullhouse"));
        QTest::keySequence(&w, QKeySequence::New);
        QCOMPARE(text_of(w.messageShow), QString());
        QCOMPARE(name_of(w.messageShow), QString("message"));
        out.text();
    }

    void tabRunsThroughTheControlsInPlayOrder() {
        AccessMain& w = open_window();
        const std::vector<QWidget*> order{
            w.check_boxes()[0], w.check_boxes()[1],      w.check_boxes()[2],   w.check_boxes()[3],
            w.check_boxes()[4], w.button("card change"), w.button("New Game"), w.messageShow};
        QCOMPARE(focused(), order.front());
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCOMPARE(focused(), order[i]);
        }
        // The message box stays editable, and lets Tab and Shift+Tab out rather than typing them.
        QTest::keyClicks(w.messageShow, "hi");
        QTest::keyClick(w.messageShow, Qt::Key_Tab);
        QCOMPARE(focused(), order.front());
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), static_cast<QWidget*>(w.messageShow));
        QTest::keyClick(w.messageShow, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), order[6]);
        QCOMPARE(w.messageShow->toPlainText(), QString("hi"));
    }

    // Ctrl+N deals, Space ticks a box and presses card change: the whole game without a mouse.
    void theKeyboardPlaysTheWholeGame() {
        AccessMain& w = open_window();
        RedirectedStdout out;
        QTest::keySequence(&w, QKeySequence::New);
        QCOMPARE(w.data.size(), std::size_t(kHandSize));
        const Hand dealt = w.data;
        QCOMPARE(hand_on_screen(w), dealt);

        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(w.check_box_list, (std::array<bool, kHandSize>{false, true, false, false, false}));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), static_cast<QWidget*>(w.button("card change")));
        QTest::keyClick(focused(), Qt::Key_Space);
        QCOMPARE(w.pauses, 1);
        QCOMPARE(w.check_box_list, (std::array<bool, kHandSize>{}));
        for (int i : {0, 2, 3, 4})
            QCOMPARE(w.data[i], dealt[i]);
        QCOMPARE(out.text(), to_string(w.data) + "\n");

        // Ctrl+N works wherever the focus is, the message box included.
        const Hand changed = w.data;
        w.messageShow->setFocus();
        w.messageShow->setPlainText("2 pair");
        QTest::keySequence(w.messageShow, QKeySequence::New);
        QVERIFY(w.data != changed);  // the same deal again: one chance in 311,875,200
        QCOMPARE(w.messageShow->toPlainText(), QString());
    }

    // A right-to-left layout mirrors the window but not the hand: position 1 stays on the left,
    // so the screen reads as the trace line does, however the direction was set.
    void positionsRunLeftToRightInEveryDirection_data() {
        QTest::addColumn<Step>("beforeTheWindow");
        QTest::addColumn<Step>("afterTheWindow");
        const Step nothing = [] {};
        const Step right_to_left = [] { QApplication::setLayoutDirection(Qt::RightToLeft); };
        QTest::newRow("-reverse at start") << right_to_left << nothing;
        QTest::newRow("direction changed while open") << nothing << right_to_left;
    }
    void positionsRunLeftToRightInEveryDirection() {
        QFETCH(Step, beforeTheWindow);
        QFETCH(Step, afterTheWindow);
        beforeTheWindow();
        AccessMain& w = open_window();
        afterTheWindow();
        QVERIFY(w.isRightToLeft());
        w.data = hand_of("S1 H2 C3 D4 S5");
        RedirectedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QTest::qWait(0);  // the layout settles
        QCOMPARE(out.text(), to_string(hand_on_screen(w)) + "\n");
        QCOMPARE(hand_on_screen(w), hand_of("S1 H2 C3 D4 S5"));
        for (int i = 1; i < kHandSize; ++i) {
            const int box_left = w.check_boxes()[i - 1]->mapToGlobal(QPoint()).x();
            QVERIFY(w.check_boxes()[i]->mapToGlobal(QPoint()).x() > box_left);
        }
        // The rest follows the direction: the buttons move to the right of the message box.
        QVERIFY(w.button("card change")->mapToGlobal(QPoint()).x() >
                w.messageShow->mapToGlobal(QPoint()).x());
    }

    // A deal or a card change is told to the screen reader once, as the five cards left to right
    // by the names their pictures carry and then the hand's name; each box says which card it
    // changes. A deal is never named.
    void theScreenReaderHearsEveryDeal_data() {
        QTest::addColumn<QString>("handBefore");
        QTest::newRow("deal") << "";
        QTest::newRow("deal of a named hand, which is never named") << "S9 H9 C9 D2 S2";
    }
    void theScreenReaderHearsEveryDeal() {
        QFETCH(QString, handBefore);
        AccessMain& w = open_window();
        reader_listens(true);
        w.data = hand_of(handBefore.toStdString());
        RedirectedStdout out;
        QTest::keySequence(&w, QKeySequence::New);
        out.text();
        QCOMPARE(heard.lines, QStringList{names_of(w.data).join(", ")});
        w.button("New Game")->setFocus();
        QTRY_COMPARE(descriptions_of(w), names_of(w.data));
    }

    // Nothing is said before the pause of a change is over. A card whose picture cannot be read is
    // said to have none, but its box still names it.
    void theScreenReaderHearsEveryChange_data() {
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QStringList>("unreadable");
        QTest::addColumn<QString>("line");
        QTest::newRow("change to a named hand")
            << "S9 H9 C9 D2 S2" << QStringList()
            << "9 of spades, 9 of hearts, 9 of clubs, 2 of diamonds, 2 of spades. fullhouse";
        QTest::newRow("change to a hand without a name")
            << "S1 H3 C5 D7 S9" << QStringList()
            << "ace of spades, 3 of hearts, 5 of clubs, 7 of diamonds, 9 of spades";
        QTest::newRow("change, one picture unreadable")
            << "S2 H7 S3 S4 S5" << QStringList{"H7"}
            << "2 of spades, no picture, 3 of spades, 4 of spades, 5 of spades";
    }
    void theScreenReaderHearsEveryChange() {
        QFETCH(QString, hand);
        QFETCH(QStringList, unreadable);
        QFETCH(QString, line);
        AccessMain& w = open_window();
        reader_listens(true);
        w.data = hand_of(hand.toStdString());
        QStringList away;
        for (const QString& c : unreadable)
            away << fixture_.dir() + "/" +
                        QString::fromStdString(face_image_path(hand_of(c.toStdString()).front()));
        for (const QString& path : away)
            QVERIFY(QFile::rename(path, path + ".away"));
        RedirectedStdout out;
        // Two boxes ticked, and the hand put back before the pause: the change draws nothing.
        w.before_pause = [&] {
            w.data = hand_of(hand.toStdString());
            QCOMPARE(heard.lines, QStringList());
        };
        w.check_boxes()[1]->setChecked(true);
        w.check_boxes()[3]->setChecked(true);
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        for (const QString& path : away)
            QVERIFY(QFile::rename(path + ".away", path));
        out.text();
        QCOMPARE(heard.lines, QStringList{line});
        w.button("New Game")->setFocus();
        QTRY_COMPARE(descriptions_of(w), names_of(w.data));
    }

    // Before the first deal each box changes a card back, and a screen reader may start long
    // after the window opened. The box in focus learns its new card only once the focus has left
    // it: a screen reader would speak the new description at once, a card of the hand it has just
    // announced.
    void eachBoxSaysWhichCardItChanges() {
        AccessMain& w = open_window();
        QCOMPARE(descriptions_of(w), five_times(QString()));
        reader_listens(true);
        QCOMPARE(descriptions_of(w), five_times("card back"));
        QCOMPARE(heard.lines, QStringList());
        QCOMPARE(focused(), static_cast<QWidget*>(w.check_boxes()[0]));
        heard.boxes.clear();
        QTest::keySequence(&w, QKeySequence::New);
        QTest::qWait(0);
        QStringList now = names_of(w.data);
        now[0] = "card back";
        QCOMPARE(descriptions_of(w), now);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTRY_COMPARE(descriptions_of(w), names_of(w.data));
        QCOMPARE(heard.boxes.size(), kHandSize + 1);
        QCOMPARE(heard.boxes.mid(kHandSize - 1),
                 (QStringList{"focus: change card 2", "change card 1: " + names_of(w.data)[0]}));
        QCOMPARE(heard.descriptions(), kHandSize);
    }

    // Where no screen reader listens, nothing is announced and nothing described; the line said
    // to a reader neither shows on the screen nor is a stop for Tab or the reader's review.
    void theAnnouncementsAreForTheEarOnly() {
        AccessMain& w = open_window();
        w.data = hand_of("S9 H9 C9 D2 S2");
        RedirectedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QTest::keySequence(&w, QKeySequence::New);
        QCOMPARE(heard.lines, QStringList());
        QCOMPARE(heard.descriptions(), 0);

        AccessMain silent;
        silent.data = w.data;
        silent.card_dislay();
        reader_listens(true);
        w.data = hand_of("S9 H9 C9 D2 S2");
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        silent.data = w.data;
        silent.card_dislay();
        silent.messageShow->setPlainText("fullhouse");
        silent.congratulation();
        silent.check_boxes()[0]->setFocus();
        w.check_boxes()[0]->setFocus();
        out.text();
        QCOMPARE(heard.lines.size(), 1);
        QCOMPARE(w.grab().toImage(), silent.grab().toImage());
        std::vector<QAccessibleInterface*> tree;
        collect_tree(accessible(&w), tree);
        for (QAccessibleInterface* iface : tree)
            QVERIFY(iface->role() != QAccessible::Notification);
    }

    // The offscreen screen is 800 pixels wide, too narrow for the window at x 500.
    void theWindowOpensOnItsScreen() {
        AccessMain& w = open_window();
        const QRect available = w.screen()->availableGeometry();
        QVERIFY(500 + w.width() > available.right());
        QCOMPARE(w.geometry(),
                 QRect(available.right() + 1 - w.width(), 100, w.width(), w.height()));
    }
};

QTEST_MAIN(WindowAccessTest)
#include "window_access_test.moc"
