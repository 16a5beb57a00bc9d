// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Card pictures that are missing, broken, huge, or not files at all: each leaves its position
// empty, never stalls the window, and play goes on.
#include <fcntl.h>
#include <sys/stat.h>

#include <QDataStream>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hand_notation.h"
#include "load_picture.h"
#include "window_fixture.h"

namespace {

// What a position holding the spoilt card shows.
enum class Looks { Face, Nothing };

}  // namespace

Q_DECLARE_METATYPE(Looks)

namespace {

// A hand that holds the spoilt card in the middle.
const char* const kHandWithSpoilt = "H2 C3 S1 D4 S5";

QString spoilt_path(const QString& dir) {
    return dir + "/" + QString::fromStdString(face_image_path(kSpoilt));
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

// A BMP of `width` x `height` pixels of `bits`, compressed as `compression` (0 for none, 1 for
// RLE8, 2 for RLE4), with the colours `palette` (four bytes each) and the pixel data `pixels`.
QByteArray bmp_file(qint32 width, qint32 height, quint16 bits, quint32 compression,
                    const QByteArray& palette, const QByteArray& pixels) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 pixels_at = 14 + 40 + quint32(palette.size());
    out.writeRawData("BM", 2);
    out << quint32(pixels_at + quint32(pixels.size())) << quint32(0) << pixels_at;
    out << quint32(40) << width << height << quint16(1) << bits << compression
        << quint32(pixels.size()) << qint32(2835) << qint32(2835) << quint32(palette.size() / 4)
        << quint32(0);
    out.writeRawData(palette.constData(), int(palette.size()));
    out.writeRawData(pixels.constData(), int(pixels.size()));
    return bytes;
}

// The same with the 12-byte OS/2 header, `bits` of 24, and no colours.
QByteArray os2_bmp_file(quint16 width, quint16 height, const QByteArray& pixels) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 pixels_at = 14 + 12;
    out.writeRawData("BM", 2);
    out << quint32(pixels_at + quint32(pixels.size())) << quint32(0) << pixels_at;
    out << quint32(12) << width << height << quint16(1) << quint16(24);
    out.writeRawData(pixels.constData(), int(pixels.size()));
    return bytes;
}

std::string short_name(const Card& c) { return c.mark + std::to_string(c.number); }

void remove_file(const QString& path) { QVERIFY(QFile::remove(path)); }

// Fills some blocks of `size` bytes with `filler` and frees them again, for the next ones of that
// size to be handed out as they are.
void fill_and_free_heap(std::size_t size, char filler) {
    std::array<void*, 32> blocks{};
    for (void*& block : blocks) {
        block = std::malloc(size);
        std::memset(block, filler, size);
    }
    for (void* block : blocks)
        std::free(block);
}

}  // namespace

class LoadPictureTest : public QObject {
    Q_OBJECT

private slots:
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
        RedirectedStdout out;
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
        // A negative height is a picture stored top row first: the limit holds all the same. The
        // file is whole, but sparse, and takes no room on disk.
        QTest::newRow("top-down BMP 100 x 40000") << Spoil([](const QString& dir) {
            write_bytes(spoilt_path(dir), bmp_file(100, -40000, 24, 0, {}, {}));
            QFile file(spoilt_path(dir));
            QVERIFY(file.resize(14 + 40 + 100 * 3 * 40000));
        }) << nothing << face;
        QTest::newRow("BMP with the OS/2 header, cut short") << Spoil([](const QString& dir) {
            write_bytes(spoilt_path(dir), os2_bmp_file(64, 64, QByteArray(64 * 3 * 2, '\x40')));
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
        // A blocking open() of a FIFO for reading waits for a writer that never comes.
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
        WindowFixture<TestMain> fixture;
        QVERIFY(fixture.make_folder());
        spoil(fixture.dir());
        if (QTest::currentTestFailed()) return;
        QVERIFY(fixture.open());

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
        TestMain& w = fixture.window();
        QCOMPARE(shown(w), expected(w));
        RedirectedStdout out;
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

    // A compressed BMP may leave pixels out: it may end early, cut short or by its own end mark,
    // or skip pixels with a move. Those pixels show colour 0 of the file, whatever the memory
    // they are decoded into held before. Each file is 64 x 64 pixels of colour 0 but for the
    // rows (counted from the top) given in colour 1.
    void compressedPicturesShowOnlyWhatTheirFilesHold_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<int>>("coloured_rows");
        constexpr quint32 kRle8 = 1, kRle4 = 2;
        // The first two colours stand apart from those a filled heap would pick.
        QByteArray palette;
        for (int i = 0; i < 256; ++i) {
            const QColor colour = i == 0   ? QColor(10, 20, 30)
                                  : i == 1 ? QColor(200, 100, 50)
                                           : QColor(i, 255 - i, 77);
            palette.append(char(colour.blue())).append(char(colour.green()));
            palette.append(char(colour.red())).append('\0');
        }
        // Runs of 64 pixels of colour 1, then the end of a line; the end of the picture; and a
        // move of (dx, dy) pixels, up the picture.
        const QByteArray row8("\x40\x01\x00\x00", 4), row4("\x40\x11\x00\x00", 4);
        const QByteArray end("\x00\x01", 2);
        const auto move = [](char dx, char dy) { return QByteArray("\x00\x02", 2) + dx + dy; };
        QTest::newRow("RLE8 cut short after a row")
            << bmp_file(64, 64, 8, kRle8, palette, row8) << QList<int>{63};
        QTest::newRow("RLE8 ended after two rows")
            << bmp_file(64, 64, 8, kRle8, palette, row8 + row8 + end) << QList<int>{62, 63};
        QTest::newRow("RLE8 that moves over rows")
            << bmp_file(64, 64, 8, kRle8, palette, row8 + move(0, 61) + row8 + row8 + end)
            << QList<int>{0, 1, 63};
        QTest::newRow("RLE4 cut short after a row")
            << bmp_file(64, 64, 4, kRle4, palette.left(16 * 4), row4) << QList<int>{63};
    }
    void compressedPicturesShowOnlyWhatTheirFilesHold() {
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, coloured_rows);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.path() + "/S1.bmp";
        write_bytes(path, file);
        QImage expected(64, 64, QImage::Format_RGB32);
        expected.fill(QColor(10, 20, 30));
        for (int row : coloured_rows)
            for (int x = 0; x < 64; ++x)
                expected.setPixelColor(x, row, QColor(200, 100, 50));
        // Before each load, memory of the size the picture takes is filled and given back, so
        // that pixels nobody decodes show what it was filled with.
        for (char filler : {'\xab', '\x5c'}) {
            fill_and_free_heap(64 * 64, filler);
            const QImage loaded =
                load_picture(path.toStdString()).toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(loaded, expected);
        }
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
                if (::link(n % 2 ? fifo.constData() : picture.constData(), next.constData()) == 0)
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
        // Long enough for a blocking open() to meet the FIFO; the last check shows the swap raced
        // the loads.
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

QTEST_MAIN(LoadPictureTest)
#include "load_picture_test.moc"
