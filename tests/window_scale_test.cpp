// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The cards on a screen of high density. Run with QT_SCALE_FACTOR=2, and again with 1, where
// nothing may change: the pictures of twice the size are shown at the size of the small ones,
// one picture pixel to one device pixel, and anything wrong with them falls back to the small.
// Run with 1.5 too, where the large pictures are scaled down with filtering.
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hand_notation.h"
#include "window_fixture.h"

namespace {

class ScaleMain : public TestMain {
public:
    using Main::card_dislay;
};

constexpr QSize kSmall(100, 145);
constexpr QSize kSharp(200, 290);

// The small picture is one colour; the sharp one is a checkerboard of single pixels in that colour
// and white, which only shows as such where each of its pixels is one device pixel.
QImage small_picture(int index) {
    QImage image(kSmall, QImage::Format_RGB32);
    image.fill(colour_of(index));
    return image;
}
QImage sharp_picture(int index, QSize size = kSharp) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, (x + y) % 2 == 0 ? colour_of(index) : QColor(Qt::white));
    return image;
}

QString in(const QString& dir, const std::string& path) {
    return dir + "/" + QString::fromStdString(path);
}

// Both sizes of every picture, as the build renders them.
void write_sharp_card_folder(const QString& dir) {
    QDir(dir).mkpath("card");
    auto write = [&](int index, const std::string& path) {
        small_picture(index).save(in(dir, path), "BMP");
        sharp_picture(index).save(in(dir, sharp_image_path(path)), "BMP");
    };
    for (int i = 0; i < 52; ++i)
        write(i, face_image_path(card[i]));
    write(kCoverIndex, cover_image_path());
}

QString sharp_of_spoilt(const QString& dir) {
    return in(dir, sharp_image_path(face_image_path(kSpoilt)));
}

// The picture of twice the size resampled with filtering for a screen of `ratio`: exactly the
// sharp picture at 2.
QImage smooth_picture(int index, qreal ratio) {
    const QSize device(int(std::lround(kSmall.width() * ratio)),
                       int(std::lround(kSmall.height() * ratio)));
    return sharp_picture(index).scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Whether the label shows `picture` pixel for pixel, at the screen's density.
bool shows_exactly(QLabel* label, const QImage& picture) {
    const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shown.copy(QRect(QPoint(0, 0), picture.size())) == picture;
}

}  // namespace

class WindowScaleTest : public QObject {
    Q_OBJECT

    // Both sizes of every picture, and the small ones alone.
    WindowFixture<ScaleMain> sharp_;
    WindowFixture<ScaleMain> small_;
    qreal ratio_ = 1;

    // What a position should show of picture `index` on this screen, device pixel for pixel.
    QImage expected(int index) const {
        return ratio_ > 1 ? smooth_picture(index, ratio_) : small_picture(index);
    }

    // The window of `fixture`, once exposed.
    static ScaleMain* open_in(WindowFixture<ScaleMain>& fixture) {
        ScaleMain* w = fixture.open();
        if (w == nullptr) qFatal("cannot enter %s", qPrintable(fixture.dir()));
        if (!QTest::qWaitForWindowExposed(w)) qWarning("the window was never exposed");
        return w;
    }

private slots:
    void initTestCase() {
        QVERIFY(sharp_.make_folder(write_sharp_card_folder));
        QVERIFY(small_.make_folder());
        ratio_ = qApp->devicePixelRatio();
        qInfo("device pixel ratio %g", ratio_);
    }
    void cleanup() {
        sharp_.close();
        small_.close();
    }

    void cardsAreSharpAtTheSizeOfTheSmallPictures() {
        const auto w = open_in(sharp_);
        w->data = hand_of("S1 H10 C5 D13 S7");
        for (bool dealt : {false, true}) {
            if (dealt) w->card_dislay();
            for (int i = 0; i < kHandSize; ++i) {
                QLabel* label = w->card_labels()[i];
                const int index =
                    dealt ? int(std::find(card.begin(), card.end(), w->data[i]) - card.begin())
                          : kCoverIndex;
                const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
                QCOMPARE(label->size(), kSmall);
                if (ratio_ == 2) {
                    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
                    QCOMPARE(pixmap.size(), kSharp);
                } else if (ratio_ > 1) {
                    QCOMPARE(pixmap.devicePixelRatio(), ratio_);
                    QCOMPARE(pixmap.size(), expected(index).size());
                } else {
                    QCOMPARE(pixmap.devicePixelRatio(), 1.0);
                    QCOMPARE(pixmap.size(), kSmall);
                }
                if (ratio_ == 2) QVERIFY(shows_exactly(label, sharp_picture(index)));
                QVERIFY(shows_exactly(label, expected(index)));
            }
        }
    }

    // The window has the same size in logical pixels as at scale 1, asked of a fresh process.
    void theWindowKeepsItsSizeAtEveryScale() {
        const auto w = open_in(sharp_);
        QProcess scale_1;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", "1");
        scale_1.setProcessEnvironment(env);
        scale_1.start(QCoreApplication::applicationFilePath(), {"--window-size", sharp_.dir()});
        QVERIFY(scale_1.waitForFinished(60000));
        const QString size = QString("%1x%2").arg(w->width()).arg(w->height());
        QCOMPARE(QString::fromLatin1(scale_1.readAllStandardOutput()).trimmed(), size);
    }

    // At scale 2 the offscreen screen is 400 logical pixels wide (and 300 high on Qt 5, 400 on
    // Qt 6), narrower than the window, whose frame's corner, title bar and all, stays on the
    // screen: at its left edge, and at its top wherever the window is taller than the screen too.
    void aWindowLargerThanItsScreenKeepsItsCornerOnIt() {
        if (ratio_ == 1) {
            // QSKIP with one argument fails clang's pedantic check of variadic macros.
            QTest::qSkip("the window fits on the screen at scale 1", __FILE__, __LINE__);
            return;
        }
        const auto w = open_in(sharp_);
        const QRect available = w->screen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        QVERIFY(frame.width() > available.width());
        QCOMPARE(frame.left(), available.left());
        QVERIFY(available.contains(frame.topLeft()));
        if (frame.height() > available.height()) QCOMPARE(frame.top(), available.top());
    }

    void aFolderWithOnlySmallPicturesWorksAsBefore() {
        const auto w = open_in(small_);
        QTest::mouseClick(w->button("New Game"), Qt::LeftButton);
        for (QLabel* label : w->card_labels()) {
            QVERIFY(shown_by(label).face.has_value());
            QCOMPARE(label->pixmap(Qt::ReturnByValue).devicePixelRatio(), 1.0);
        }
    }

    // Moved to a screen of another density, the window reads its pictures again: before the first
    // deal the backs, after it the hand. Each is painted over in another colour on disk first, so
    // only a fresh read shows it.
    void picturesAreReadAgainOnAnotherScreen() {
        WindowFixture<ScaleMain> fixture;
        QVERIFY(fixture.make_folder(write_sharp_card_folder));
        const auto w = open_in(fixture);
        const auto repaint = [&](const std::string& path, int index) {
            QVERIFY(small_picture(index).save(in(fixture.dir(), path), "BMP"));
            QVERIFY(sharp_picture(index).save(in(fixture.dir(), sharp_image_path(path)), "BMP"));
        };
        const auto move_to_another_screen = [&] {
            emit w->windowHandle()->screenChanged(w->windowHandle()->screen());
        };

        repaint(cover_image_path(), 0);
        QVERIFY(!shows_exactly(w->card_labels()[0], expected(0)));
        move_to_another_screen();
        for (QLabel* label : w->card_labels())
            QVERIFY(shows_exactly(label, expected(0)));

        w->data = hand_of("S1 H10 C5 D13 S7");
        w->card_dislay();
        repaint(face_image_path(w->data[0]), kCoverIndex);
        move_to_another_screen();
        QVERIFY(shows_exactly(w->card_labels()[0], expected(kCoverIndex)));
        QCOMPARE(w->card_labels()[0]->accessibleName(), QString("ace of spades"));
    }

    void aBadSharpPictureFallsBackToTheSmallOne_data() {
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<QSize>("sharpSize");  // where valid, the sharp picture gets this size
        QTest::addColumn<bool>("shown");
        const Spoil none = [](const QString&) {};
        QTest::newRow("missing") << Spoil([](const QString& d) {
            QVERIFY(QFile::remove(sharp_of_spoilt(d)));
        }) << QSize() << true;
        QTest::newRow("random bytes") << Spoil([](const QString& d) {
            write_bytes(sharp_of_spoilt(d), QByteArray(5000, '\x5a'));
        }) << QSize() << true;
        QTest::newRow("a folder") << Spoil([](const QString& d) {
            QVERIFY(QFile::remove(sharp_of_spoilt(d)));
            QVERIFY(QDir().mkdir(sharp_of_spoilt(d)));
        }) << QSize() << true;
        QTest::newRow("one pixel too wide") << none << QSize(201, 290) << true;
        QTest::newRow("one pixel too short") << none << QSize(200, 289) << true;
        QTest::newRow("the small size") << none << kSmall << true;
        QTest::newRow("four times the size") << none << QSize(400, 580) << true;
        QTest::newRow("small one missing") << Spoil([](const QString& d) {
            QVERIFY(QFile::remove(in(d, face_image_path(kSpoilt))));
        }) << QSize() << false;
    }
    void aBadSharpPictureFallsBackToTheSmallOne() {
        QFETCH(Spoil, spoil);
        QFETCH(QSize, sharpSize);
        QFETCH(bool, shown);
        WindowFixture<ScaleMain> fixture;
        QVERIFY(fixture.make_folder(write_sharp_card_folder));
        spoil(fixture.dir());
        if (sharpSize.isValid())
            QVERIFY(sharp_picture(0, sharpSize).save(sharp_of_spoilt(fixture.dir()), "BMP"));

        const auto w = open_in(fixture);
        w->data = hand_of("S2 S1 S3 S4 S5");
        w->card_dislay();
        QLabel* label = w->card_labels()[1];
        const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
        if (!shown) {
            QVERIFY(pixmap.isNull());
            return;
        }
        QCOMPARE(pixmap.size(), kSmall);
        QCOMPARE(pixmap.devicePixelRatio(), 1.0);
        QVERIFY(shown_by(label).face == kSpoilt);
        // Its neighbours are still sharp, and the row keeps its shape.
        QCOMPARE(w->card_labels()[0]->pixmap(Qt::ReturnByValue).size(), expected(0).size());
        QCOMPARE(label->size(), kSmall);
    }
};

int main(int argc, char** argv) {
    // As the game itself starts, but for the rounding of the screen's own factor: Qt 5's offscreen
    // screen claims 100 dpi, which would make every scale a little larger than asked.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    if (argc == 3 && std::strcmp(argv[1], "--window-size") == 0) {
        QApplication app(argc, argv);
        QDir::setCurrent(argv[2]);
        Main w;
        if (!QTest::qWaitForWindowExposed(&w)) return 1;
        std::printf("%dx%d\n", w.width(), w.height());
        return 0;
    }
    QApplication app(argc, argv);
    WindowScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_scale_test.moc"
