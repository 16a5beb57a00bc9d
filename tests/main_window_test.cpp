// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <sys/stat.h>

#include <QDataStream>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>
#include <memory>

#include "hand_notation.h"
#include "place_window.h"
#include "window_fixture.h"

namespace {

// Turns one part of a good card folder in `dir` into something hostile.
using Spoil = void (*)(const QString& dir);
// What a position holding the spoilt card shows.
enum class Looks { Face, Nothing };

}  // namespace

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Spoil)
Q_DECLARE_METATYPE(Looks)

namespace {

Hand shown_hand(const TestMain& w) {
    Hand hand;
    for (QLabel* label : w.card_labels()) {
        const Shown s = shown_by(label);
        if (s.face) hand.push_back(*s.face);
    }
    return hand;
}

std::array<bool, kHandSize> ticked(const TestMain& w) {
    std::array<bool, kHandSize> boxes{};
    for (int i = 0; i < kHandSize; ++i)
        boxes[i] = w.check_boxes()[i]->isChecked();
    return boxes;
}

// A click that waits in the event queue, as one made while the window is blocked would.
void post_click(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            widget, new QMouseEvent(type, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}

constexpr std::array<bool, kHandSize> kNoneTicked{};

const char* const kHighlight = "font: 20pt Cambria; background-color:#CCFFFF";

// The card whose picture the hostile cases spoil, and a hand that holds it in the middle.
constexpr Card kSpoilt = card[0];
const char* const kHandWithSpoilt = "H2 C3 S1 D4 S5";

QString spoilt_path(const QString& dir) {
    return dir + "/" + QString::fromStdString(face_image_path(kSpoilt));
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A BMP header that claims `width` x `height` 24-bit pixels, followed by only a few bytes of them.
QByteArray bmp_claiming(qint32 width, qint32 height) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 pixels_at = 14 + 40;
    out.writeRawData("BM", 2);
    out << quint32(pixels_at + 64) << quint32(0) << pixels_at;
    out << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0) << quint32(0)
        << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    bytes.append(64, '\x7f');
    return bytes;
}

std::string short_name(const Card& c) { return c.mark + std::to_string(c.number); }

void remove_file(const QString& path) { QVERIFY(QFile::remove(path)); }

// A trace line as the player reads it: "[['S', 1], ['H', 10], ['C', 5], ['D', 13], ['S', 7]]".
bool well_formed(const std::string& line) {
    static const QRegularExpression trace(QRegularExpression::anchoredPattern(
        R"(\[(\['[SHCD]', (1[0-3]|[1-9])\], ){4}\['[SHCD]', (1[0-3]|[1-9])\]\])"));
    return trace.match(QString::fromStdString(line)).hasMatch();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TestMain> w_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        write_card_folder(dir_.path());
    }
    void init() {
        QVERIFY(QDir::setCurrent(dir_.path()));
        w_ = std::make_unique<TestMain>();
    }
    void cleanup() { w_.reset(); }

    void startsWithCoversAndEverythingClear() {
        TestMain& w = *w_;
        QCOMPARE(w.windowTitle(), QString("Vantresk"));
        QCOMPARE(w.programTitle->text(), QString("Vantresk"));
        QCOMPARE(w.programTitle->styleSheet(), QString("font: 30pt Cambria"));
        QCOMPARE(w.styleSheet(), QString("background-color:white"));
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
        TestMain& w = *w_;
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
            {w.button("card change"), 0, 0, 1, 1, "background-color:lightgreen"},
            {w.button("New Game"), 2, 0, 1, 1, "background-color:lightblue"},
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
        TestMain& w = *w_;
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
        TestMain& w = *w_;
        QTest::mouseClick(w.check_boxes()[2], Qt::LeftButton);
        w.congratulation();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        QVERIFY(w.check_boxes()[2]->isChecked());
        QCOMPARE(w.check_box_list, (std::array<bool, kHandSize>{false, false, true, false, false}));
        QCOMPARE(w.messageShow->styleSheet(), QString(kHighlight));
    }

    void boxesSetTheirOwnFlag() {
        TestMain& w = *w_;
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
        TestMain& w = *w_;
        QTest::mouseClick(w.check_boxes()[0], Qt::LeftButton);
        CapturedStdout out;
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
        TestMain& w = *w_;
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        bool second_changed = false, fourth_changed = false;
        for (int round = 0; round < 20; ++round) {
            const Hand before = w.data;
            QTest::mouseClick(w.check_boxes()[1], Qt::LeftButton);
            QTest::mouseClick(w.check_boxes()[3], Qt::LeftButton);
            CapturedStdout out;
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
                                  << "background-color:white";
        QTest::newRow("nothing") << std::string("S2 H5 C7 D9 S12") << ""
                                 << "background-color:white";
    }
    void messageBoxLooks() {
        QFETCH(std::string, hand);
        QFETCH(QString, name);
        QFETCH(QString, style);
        TestMain& w = *w_;
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        w.congratulation();  // left from an earlier named hand
        w.data = hand_of(hand);
        CapturedStdout out;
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
        TestMain& w = *w_;
        // Deal until the hand makes something, then change nothing.
        for (int n = 0; n < 10000 && CardCheck().card_check(w.data).empty(); ++n)
            QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        const Hand dealt = w.data;
        QCOMPARE(w.messageShow->toPlainText(), QString());
        CapturedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(w.data, dealt);
        QVERIFY(!w.messageShow->toPlainText().isEmpty());
        QCOMPARE(out.text(), to_string(dealt) + "\n");
    }

    void theRealPauseShowsNothingBeforeItEnds() {
        TestMain& w = *w_;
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
        CapturedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QVERIFY2(waited >= 1000, qPrintable(QString::number(waited)));
        QVERIFY(unchanged);
        QCOMPARE(shown_hand(w), w.data);
        QCOMPARE(ticked(w), kNoneTicked);
        QCOMPARE(out.text(), to_string(w.data) + "\n");
    }

    void clicksDuringThePauseRunAfterItInOrder() {
        TestMain& w = *w_;
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        QTest::mouseClick(w.check_boxes()[2], Qt::LeftButton);
        CapturedStdout out;
        w.before_pause = [&] {
            if (w.pauses == 1) post_click(w.button("card change"));
        };
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(w.pauses, 1);
        QTRY_COMPARE(w.pauses, 2);
        const std::string line = to_string(w.data) + "\n";
        QCOMPARE(out.text(), line + line);
    }

    void withoutACardFolderPositionsAreEmptyAndPlayGoesOn() {
        QTemporaryDir empty;
        QVERIFY(QDir::setCurrent(empty.path()));
        TestMain w;
        for (QLabel* label : w.card_labels())
            QVERIFY(shown_by(label).empty);
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        QCOMPARE(w.data.size(), std::size_t(kHandSize));
        for (QLabel* label : w.card_labels())
            QVERIFY(shown_by(label).empty);
        CapturedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(out.text(), to_string(w.data) + "\n");
    }

    void hostileCardFolders_data() {
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<Looks>("spoilt_looks");
        QTest::addColumn<Looks>("others_look");
        const auto face = Looks::Face;
        const auto nothing = Looks::Nothing;
        QTest::newRow("zero-byte file")
            << Spoil([](const QString& dir) { write_bytes(spoilt_path(dir), {}); }) << nothing
            << face;
        QTest::newRow("truncated BMP") << Spoil([](const QString& dir) {
            QFile file(spoilt_path(dir));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray whole = file.readAll();
            file.close();
            write_bytes(file.fileName(), whole.left(whole.size() / 2));
        }) << nothing << face;
        QTest::newRow("random bytes") << Spoil([](const QString& dir) {
            QRandomGenerator random(7);
            QByteArray bytes(4096, '\0');
            for (char& byte : bytes)
                byte = static_cast<char>(random.bounded(256));
            write_bytes(spoilt_path(dir), bytes);
        }) << nothing << face;
        // Qt 5 refuses this size itself; the next one it would allocate, a gigabyte, and stretch
        // the window to fit.
        QTest::newRow("header claims 60000 x 60000") << Spoil([](const QString& dir) {
            write_bytes(spoilt_path(dir), bmp_claiming(60000, 60000));
        }) << nothing << face;
        QTest::newRow("header claims 16000 x 16000") << Spoil([](const QString& dir) {
            write_bytes(spoilt_path(dir), bmp_claiming(16000, 16000));
        }) << nothing << face;
        QTest::newRow("whole picture 5000 pixels wide") << Spoil([](const QString& dir) {
            QImage image(5000, 2, QImage::Format_RGB32);
            image.fill(colour_of(0));
            QVERIFY(image.save(spoilt_path(dir), "BMP"));
        }) << nothing << face;
        // Qt goes by the content, not the name: the picture shows.
        QTest::newRow("PNG under a .bmp name") << Spoil([](const QString& dir) {
            QImage image(4, 6, QImage::Format_RGB32);
            image.fill(colour_of(0));
            QVERIFY(image.save(spoilt_path(dir), "PNG"));
        }) << face << face;
        QTest::newRow("directory named like a card") << Spoil([](const QString& dir) {
            remove_file(spoilt_path(dir));
            QVERIFY(QDir().mkdir(spoilt_path(dir)));
        }) << nothing << face;
        QTest::newRow("dangling symbolic link") << Spoil([](const QString& dir) {
            remove_file(spoilt_path(dir));
            QCOMPARE(::symlink("gone.bmp", QFile::encodeName(spoilt_path(dir)).constData()), 0);
        }) << nothing << face;
        // Opening a FIFO for reading waits for a writer that never comes.
        QTest::newRow("FIFO named like a card") << Spoil([](const QString& dir) {
            remove_file(spoilt_path(dir));
            QCOMPARE(::mkfifo(QFile::encodeName(spoilt_path(dir)).constData(), 0600), 0);
        }) << nothing << face;
        QTest::newRow("card is a plain file") << Spoil([](const QString& dir) {
            QVERIFY(QDir(dir + "/card").removeRecursively());
            write_bytes(dir + "/card", "not a folder");
        }) << nothing << nothing;
    }
    void hostileCardFolders() {
        QFETCH(Spoil, spoil);
        QFETCH(Looks, spoilt_looks);
        QFETCH(Looks, others_look);
        QTemporaryDir dir;
        write_card_folder(dir.path());
        spoil(dir.path());
        if (QTest::currentTestFailed()) return;
        QVERIFY(QDir::setCurrent(dir.path()));

        // One word per position, what it shows and what it should show: "H2", "cover", "-" for
        // nothing and "?" for a picture that is none of the cards.
        const auto word = [](const Shown& s) {
            if (s.empty) return std::string("-");
            if (s.cover) return std::string("cover");
            return s.face ? short_name(*s.face) : std::string("?");
        };
        const auto shown = [&](const TestMain& w) {
            std::string words;
            for (QLabel* label : w.card_labels())
                words += word(shown_by(label)) + " ";
            return QString::fromStdString(words);
        };
        const auto expected = [&](const TestMain& w) {
            std::string words;
            for (int i = 0; i < kHandSize; ++i) {
                const std::optional<Card> face =
                    w.data.empty() ? std::nullopt : std::optional(w.data[i]);
                const Looks looks = face == kSpoilt ? spoilt_looks : others_look;
                words += looks == Looks::Nothing ? std::string("-")
                         : face                  ? short_name(*face)
                                                 : std::string("cover");
                words += " ";
            }
            return QString::fromStdString(words);
        };
        TestMain w;
        QCOMPARE(shown(w), expected(w));
        CapturedStdout out;
        std::string lines;

        // With nothing ticked, a card change shows the chosen hand as it is.
        w.data = hand_of(kHandWithSpoilt);
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(w.data, hand_of(kHandWithSpoilt));
        QCOMPARE(shown(w), expected(w));
        lines += to_string(w.data) + "\n";

        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        QCOMPARE(shown(w), expected(w));
        for (int position : {0, 2, 4})
            QTest::mouseClick(w.check_boxes()[position], Qt::LeftButton);
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        QCOMPARE(shown(w), expected(w));
        lines += to_string(w.data) + "\n";

        QCOMPARE(out.text(), lines);
        QCOMPARE(w.pauses, 2);
    }

    // Every set of boxes in turn, ten thousand times with no pause: each change is traced, in
    // order and well formed, and only ticked cards change. The sanitizer build also finds any leak
    // per change.
    void aLongSessionTracesEveryChange() {
        TestMain& w = *w_;
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        constexpr int kChanges = 10000;
        QPushButton* change = w.button("card change");
        std::vector<std::string> expected;
        CapturedStdout out;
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
        TestMain& w = *w_;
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
        CapturedStdout out;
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

    void aClosedFullOrStalledStandardOutputDropsTheLine_data() {
        QTest::addColumn<QString>("output");
        QTest::newRow("closed") << "closed";
        QTest::newRow("/dev/full") << "/dev/full";
        QTest::newRow("pipe nobody reads, already full") << "stalled pipe";
    }
    void aClosedFullOrStalledStandardOutputDropsTheLine() {
        QFETCH(QString, output);
        TestMain& w = *w_;
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        const int saved = ::dup(STDOUT_FILENO);
        int unread = -1;
        if (output == "closed") {
            ::close(STDOUT_FILENO);
        } else if (output == "/dev/full") {
            const int fd = ::open("/dev/full", O_WRONLY);
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
        } else {
            // Filled to the brim, then made blocking again: a plain write would wait forever.
            int fds[2];
            QCOMPARE(::pipe(fds), 0);
            ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
            const char filler[4096] = {};
            while (::write(fds[1], filler, sizeof filler) > 0) {
            }
            ::fcntl(fds[1], F_SETFL, 0);
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[1]);
            unread = fds[0];
        }
        for (int n = 0; n < 3; ++n) {
            QTest::mouseClick(w.check_boxes()[n], Qt::LeftButton);
            QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        }
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        if (unread >= 0) ::close(unread);
        QCOMPARE(w.pauses, 3);
        QCOMPARE(shown_hand(w), w.data);
        QCOMPARE(ticked(w), kNoneTicked);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
