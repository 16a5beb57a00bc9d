// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDataStream>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

#include "hand_notation.h"
#include "load_picture.h"
#include "place_window.h"
#include "window_fixture.h"

namespace {

// Turns one part of a good card folder in `dir` into something hostile.
using Spoil = void (*)(const QString& dir);
// What a position holding the spoilt card shows.
enum class Looks { Face, Nothing };

// How the output file is kept from growing: as a full disk does, or by the process's own limit.
enum class Disk { FileSizeLimit, SmallTmpfs };

}  // namespace

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Spoil)
Q_DECLARE_METATYPE(Looks)
Q_DECLARE_METATYPE(Disk)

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
    const QPoint global = widget->mapToGlobal(centre);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(widget, new QMouseEvent(type, centre, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
}

constexpr std::array<bool, kHandSize> kNoneTicked{};

const char* const kHighlight = "font: 20pt Cambria; background-color:#CCFFFF; color:black";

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

const long kPage = ::sysconf(_SC_PAGESIZE);

// Once filled, a file can grow to one page and no further, until it is freed again.
class FillableDisk {
public:
    virtual ~FillableDisk() = default;
    virtual void fill() = 0;
    virtual void free() = 0;
};

// The process may write no file past one page: the kernel writes what fits and fails the rest,
// as on a full disk.
class FileSizeLimit : public FillableDisk {
public:
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Past the limit a write fails with EFBIG, as long as this signal does not end the process.
        saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() override {
        free();
        std::signal(SIGXFSZ, saved_handler_);
    }
    void fill() override {
        rlimit page = saved_;
        page.rlim_cur = rlim_t(kPage);
        ::setrlimit(RLIMIT_FSIZE, &page);
    }
    void free() override { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
    void (*saved_handler_)(int) = SIG_DFL;
};

// A tmpfs of two pages mounted on `dir`: a file of one page and a ballast of the other fill it.
// Mounting needs root; `why_not` says why it could not be had.
class SmallTmpfs : public FillableDisk {
public:
    explicit SmallTmpfs(const QString& dir) : dir_(QFile::encodeName(dir)) {
        if (::geteuid() != 0) {
            why_not = "mounting a small tmpfs needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(2 * kPage) + ",mode=700";
        if (::mount("tmpfs", dir_.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    options.c_str()) != 0) {
            why_not = QString("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallTmpfs() override {
        if (mounted_) ::umount2(dir_.constData(), MNT_DETACH);
    }
    void fill() override {
        struct statvfs fs {};
        ::statvfs(dir_.constData(), &fs);
        QFile ballast(ballast_path());
        ballast.open(QIODevice::WriteOnly);
        ballast.write(QByteArray(qint64(fs.f_bavail * fs.f_frsize), 'x'));
    }
    void free() override { QFile::remove(ballast_path()); }

    QString why_not;

private:
    QString ballast_path() const { return QFile::decodeName(dir_) + "/ballast"; }
    QByteArray dir_;
    bool mounted_ = false;
};

// Standard output goes to the file at `path`, made afresh, for the life of the object.
struct StdoutTo {
    explicit StdoutTo(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600)),
          saved(::dup(STDOUT_FILENO)) {
        if (fd >= 0) ::dup2(fd, STDOUT_FILENO);
    }
    ~StdoutTo() {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        if (fd >= 0) ::close(fd);
    }
    int fd;
    int saved;
};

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
                                  << "background-color:white; color:black";
        QTest::newRow("nothing") << std::string("S2 H5 C7 D9 S12") << ""
                                 << "background-color:white; color:black";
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
        std::array<std::unique_ptr<TestMain>, 2> windows;
        for (std::size_t n = 0; n < sizes.size(); ++n) {
            const QSize size = sizes[n];
            QTemporaryDir dir;
            write_card_folder(dir.path(), size);
            QVERIFY(QDir::setCurrent(dir.path()));
            auto w = std::make_unique<TestMain>();
            QCOMPARE(w->devicePixelRatioF(), 1.0);
            QCOMPARE(label_sizes(*w), own_sizes(size));  // the backs
            QTest::mouseClick(w->button("New Game"), Qt::LeftButton);
            QCOMPARE(label_sizes(*w), own_sizes(size));
            for (QCheckBox* box : w->check_boxes())
                QTest::mouseClick(box, Qt::LeftButton);
            CapturedStdout out;
            QTest::mouseClick(w->button("card change"), Qt::LeftButton);
            QCOMPARE(out.text(), to_string(w->data) + "\n");
            QCOMPARE(label_sizes(*w), own_sizes(size));
            windows[n] = std::move(w);
        }
        const TestMain& with_large = *windows[0];
        const TestMain& with_small = *windows[1];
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

    // Faults found in hostile use.

    // A close request that waits behind a card change, as one made during the pause does, ends
    // the game: the clicks queued behind it change, pause and trace nothing.
    void inputQueuedBehindACloseDoesNothing() {
        TestMain& w = *w_;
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
        CapturedStdout out;
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        const Hand at_close = w.data;
        QTRY_VERIFY(drained);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.pauses, 1);
        QCOMPARE(w.data, at_close);
        QCOMPARE(out.text(), to_string(at_close) + "\n");
    }

    // A short write, as on a full disk, leaves part of a line behind. The next line that gets out
    // ends it first, so that every line after it stands whole on a line of its own.
    void aTornLineIsEndedBeforeTheNext_data() {
        QTest::addColumn<Disk>("disk");
        QTest::newRow("file size limit") << Disk::FileSizeLimit;
        QTest::newRow("small tmpfs") << Disk::SmallTmpfs;
    }
    void aTornLineIsEndedBeforeTheNext() {
        QFETCH(Disk, disk);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::unique_ptr<FillableDisk> full;
        if (disk == Disk::FileSizeLimit) {
            full = std::make_unique<FileSizeLimit>();
        } else {
            auto tmpfs = std::make_unique<SmallTmpfs>(dir.path());
            if (!tmpfs->why_not.isEmpty()) {
                // What QSKIP does: the macro, called with one argument, fails clang's pedantic
                // check of variadic macros.
                QTest::qSkip(qPrintable(tmpfs->why_not), __FILE__, __LINE__);
                return;
            }
            full = std::move(tmpfs);
        }
        const QString path = dir.path() + "/out";
        // A line that leaves room for 20 more bytes in the page: the first change gets that far,
        // the second not at all, and the third comes after space has been freed.
        const std::string before(std::size_t(kPage) - 20 - 1, '-');
        const char* const hands[] = {"S1 H10 C5 D13 S7", "H2 H3 H4 H5 H6", "C12 C12 D1 S9 H11"};
        {
            StdoutTo out(path);
            QVERIFY(out.fd >= 0);
            write_to_stdout(before + "\n");
            full->fill();
            TestMain& w = *w_;
            QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
            for (const char* hand : hands) {
                if (hand == hands[2]) full->free();
                w.data = hand_of(hand);
                QTest::mouseClick(w.button("card change"), Qt::LeftButton);
            }
        }
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const std::string text = written.readAll().toStdString();
        QStringList lines;
        for (const std::string& line : lines_of(text))
            lines << QString::fromStdString(line);
        const QStringList expected = {
            QString::fromStdString(before),
            QString::fromStdString(to_string(hand_of(hands[0])).substr(0, 20)),
            QString::fromStdString(to_string(hand_of(hands[2])))};
        QCOMPARE(lines, expected);
        QCOMPARE(text.back(), '\n');
    }

    // The name of a card flips between a picture and a FIFO as fast as another thread can rename
    // it. Whatever the name holds when the picture is opened, loading it returns at once.
    void aCardSwappedForAFifoNeverBlocks() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray picture = QFile::encodeName(dir.path() + "/picture");
        const QByteArray fifo = QFile::encodeName(dir.path() + "/fifo");
        const QByteArray next = QFile::encodeName(dir.path() + "/next");
        const QByteArray card = QFile::encodeName(dir.path() + "/S1.bmp");
        QImage image(4, 6, QImage::Format_RGB32);
        image.fill(colour_of(0));
        QVERIFY(image.save(QFile::decodeName(picture), "BMP"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(::link(picture.constData(), card.constData()), 0);

        std::atomic<bool> done{false}, blocked{false};
        std::atomic<int> loads{0};
        std::thread swapper([&] {
            int seen = -1;
            QElapsedTimer still;
            still.start();
            for (int n = 0; !done; ++n) {
                // A fresh link renamed over the card: the name always exists.
                ::unlink(next.constData());
                ::link(n % 2 ? fifo.constData() : picture.constData(), next.constData());
                ::rename(next.constData(), card.constData());
                if (loads != seen) {
                    seen = loads;
                    still.restart();
                } else if (still.elapsed() > 1000) {
                    // No load for a second. If one waits on the FIFO, a writer's open succeeds and
                    // lets it go, with nothing to read.
                    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        blocked = true;
                        ::close(fd);
                    }
                    still.restart();
                }
            }
        });
        // A blocking open met the FIFO within a second in every trial run.
        int pictures = 0, nothing = 0;
        QElapsedTimer timer;
        timer.start();
        while (!blocked && timer.elapsed() < 1500) {
            const QPixmap loaded = load_picture(card.toStdString());
            ++(loaded.isNull() ? nothing : pictures);
            ++loads;
        }
        done = true;
        swapper.join();
        QVERIFY2(!blocked, "a load waited on a FIFO");
        // Both were met: the swap raced the loads.
        QVERIFY(pictures > 0 && nothing > 0);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
