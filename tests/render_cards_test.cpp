// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the built render_cards tool against the real deck and against broken decks and fonts.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs the card-drawing tool as a separate process and judges it by its exit code, its error
// output and the files it leaves. One fixture renders the real deck once, and its tests share that
// output, reading the pictures back to compare sizes, colours, corners and indices. A further run
// under altered font and scale settings must give the same bytes. The remaining tests hand the
// tool bad fonts and bad decks, and expect a one-line error and no output directory.
struct ToolRun {
    int exit_code;
    QString err;
};

// Blocks until the tool ends, with no time limit, so the output is complete when this returns.
// Font and environment default to the normal ones, and a test overrides only what it is about.
ToolRun render(const QString& deck, const QString& out_dir, const QString& font = CARD_FONT,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(RENDER_CARDS, {deck, font, out_dir});
    tool.waitForFinished(-1);
    // After a crash the exit code means nothing, so -1 stands in and no crash can pass for
    // success.
    const int code = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return {code, QString::fromLocal8Bit(tool.readAllStandardError())};
}

// The file names the game opens, written out here rather than taken from the core, so a change
// on either side shows up.
QStringList expected_files() {
    // One cover and 4 x 13 cards make 53 names, "S1.bmp" to "D13.bmp"; the double-size names are
    // derived from these by sharp().
    QStringList names{"cover.bmp"};
    for (const char* mark : {"S", "H", "C", "D"}) {
        for (int number = 1; number <= 13; ++number) {
            names << QString("%1%2.bmp").arg(mark).arg(number);
        }
    }
    return names;
}

// The mask drops the alpha byte, so 0xffffffff and 0x00ffffff both count as white.
bool is_white(QRgb pixel) { return (pixel & 0xffffff) == 0xffffff; }

// One matching pixel is enough. White fails on green and blue and black fails on red, so neither
// counts. The area must lie inside the image, as its bottom and right edges are included.
bool has_red(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 100 && c.blue() < 100) {
                return true;
            }
        }
    }
    return false;
}

// Stops at the second colour, so the result is 0 for an empty image, 1 for a uniform one and 2 for
// any other. Comparing with the first pixel alone is therefore enough.
int colour_count(const QImage& image) {
    std::vector<QRgb> seen;
    for (int y = 0; y < image.height() && seen.size() < 2; ++y) {
        for (int x = 0; x < image.width() && seen.size() < 2; ++x) {
            if (seen.empty() || seen.front() != image.pixel(x, y)) {
                seen.push_back(image.pixel(x, y));
            }
        }
    }
    return static_cast<int>(seen.size());
}

// "S1.bmp" -> "S1@2x.bmp"
QString sharp(const QString& name) { return QString(name).replace(".bmp", "@2x.bmp"); }

// Mean over every pixel and channel of the absolute difference, 0 to 255.
double mean_difference(const QImage& a, const QImage& b) {
    // Walks the size of the first image, so the second must be at least as large.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// Rendering the whole deck is done once for the suite and kept in static members, so the tests
// must only read the directory. Each test first asserts the stored exit code, which stops it with
// the tool's own message instead of a string of missing pictures.
class RenderedDeck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const ToolRun run = render(CARD_DECK, dir_->filePath("card"));
        exit_code_ = run.exit_code;
        err_ = run.err;
    }
    // Deleting the object also removes the directory and all pictures in it, which is why it is
    // held by pointer until the last test is done.
    static void TearDownTestSuite() { delete dir_; }

    static QString out() { return dir_->filePath("card"); }
    // A missing or unreadable file gives a null image, which callers check before relying on its
    // pixels.
    static QImage load(const QString& name) { return QImage(out() + "/" + name, "BMP"); }

    static QTemporaryDir* dir_;
    static int exit_code_;
    static QString err_;
};
QTemporaryDir* RenderedDeck::dir_ = nullptr;
// Starts as a failure, so only a finished run can set it to 0.
int RenderedDeck::exit_code_ = -1;
QString RenderedDeck::err_;

TEST_F(RenderedDeck, SucceedsQuietlyAndWritesExactlyTheGamesFiles) {
    ASSERT_EQ(exit_code_, 0) << err_.toStdString();
    EXPECT_TRUE(err_.isEmpty()) << err_.toStdString();
    QStringList written = QDir(out()).entryList(QDir::Files);
    QStringList expected = expected_files();
    for (const QString& name : expected_files()) {
        expected << sharp(name);
    }
    // Both lists are put in the same order, so the comparison covers the names alone: 53 plus
    // their 53 sharp versions. A surplus file fails as surely as a missing one.
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
}

TEST_F(RenderedDeck, EveryPictureIsACardOfTheSameSizeWithWhiteCorners) {
    ASSERT_EQ(exit_code_, 0) << err_.toStdString();
    const QSize size = load("cover.bmp").size();
    EXPECT_EQ(size.width(), 100);
    EXPECT_NEAR(size.height(), 145, 2);  // the deck's own aspect ratio
    for (const QString& name : expected_files()) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = load(name);
        ASSERT_FALSE(image.isNull());
        // The cover sets the size for all the cards.
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(colour_count(image), 2) << "blank picture";
        const int r = image.width() - 1;
        const int b = image.height() - 1;
        for (const QPoint& corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) {
            EXPECT_TRUE(is_white(image.pixel(corner))) << corner.x() << "," << corner.y();
        }
    }
}

// Drawn afresh at twice the size, not blown up: a picture doubled pixel by pixel has every 2x2
// block of one colour, which is what looks blocky on a screen of high density.
TEST_F(RenderedDeck, SharpPicturesAreExactlyTwiceTheSizeAndDrawnAfresh) {
    ASSERT_EQ(exit_code_, 0) << err_.toStdString();
    for (const QString& name : expected_files()) {
        SCOPED_TRACE(name.toStdString());
        const QImage small = load(name);
        const QImage large = load(sharp(name));
        ASSERT_FALSE(large.isNull());
        ASSERT_EQ(large.size(), small.size() * 2);
        // scaled() without a mode repeats the nearest pixel, giving just the blown-up picture that
        // the large one must differ from.
        EXPECT_NE(large, small.scaled(large.size()));
        const int r = large.width() - 1;
        const int b = large.height() - 1;
        for (const QPoint& corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) {
            EXPECT_TRUE(is_white(large.pixel(corner))) << corner.x() << "," << corner.y();
        }
        // The same card: scaled down, it is close to the small one.
        const QImage back =
            large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(small.format());
        // Smoothing never reproduces the small picture exactly, so a mean difference of up to 16
        // out of 255 is allowed.
        EXPECT_LT(mean_difference(back, small), 16.0);
    }
}

TEST_F(RenderedDeck, NoTwoPicturesAreAlike) {
    ASSERT_EQ(exit_code_, 0) << err_.toStdString();
    const QStringList names = expected_files();
    std::vector<QImage> images;
    for (const QString& name : names) {
        images.push_back(load(name));
    }
    // Starting j after i compares each pair once: 53 pictures make 1378 pairs.
    for (std::size_t i = 0; i < images.size(); ++i) {
        for (std::size_t j = i + 1; j < images.size(); ++j) {
            EXPECT_NE(images[i], images[j])
                << names[i].toStdString() << " and " << names[j].toStdString();
        }
    }
}

// Catches a suit mix-up: the index in the top left corner is red exactly on hearts and diamonds.
TEST_F(RenderedDeck, IndexColourMatchesTheSuit) {
    ASSERT_EQ(exit_code_, 0) << err_.toStdString();
    // Covers columns 2 to 11 and rows 2 to 31.
    const QRect index(2, 2, 10, 30);
    for (const QString& name : expected_files()) {
        if (name == "cover.bmp") {
            continue;
        }
        const bool red_suit = name.startsWith('H') || name.startsWith('D');
        EXPECT_EQ(has_red(load(name), index), red_suit) << name.toStdString();
    }
}

// Catches indices drawn without fonts (as blocks) and rank mix-ups that repeat a rank: within a
// suit, no two cards have the same index.
TEST_F(RenderedDeck, IndexNamesTheRank) {
    ASSERT_EQ(exit_code_, 0) << err_.toStdString();
    // Shorter than the area used for the colour check: rows 2 to 15 only.
    const QRect index(2, 2, 10, 14);
    for (const char* mark : {"S", "H", "C", "D"}) {
        std::vector<QImage> indices;
        for (int number = 1; number <= 13; ++number) {
            indices.push_back(load(QString("%1%2.bmp").arg(mark).arg(number)).copy(index));
        }
        for (std::size_t i = 0; i < indices.size(); ++i) {
            for (std::size_t j = i + 1; j < indices.size(); ++j) {
                // Positions count from 0 and cards from 1, hence the + 1 in the message.
                EXPECT_NE(indices[i], indices[j]) << mark << i + 1 << " and " << mark << j + 1;
            }
        }
    }
}

// The machine's fonts and fontconfig settings, and the user's Qt settings, do not reach the
// pictures: a fontconfig configuration that puts another face in place of every family and
// changes how glyphs are drawn, and a scale and font resolution of a desktop's, leave every byte
// as it was.
TEST_F(RenderedDeck, PicturesDoNotDependOnTheMachinesFontsOrSettings) {
    ASSERT_EQ(exit_code_, 0) << err_.toStdString();
    QTemporaryDir dir;
    QFile config(dir.filePath("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The cache directory lies in the temporary directory too, so this configuration's cache is
    // kept apart from the user's.
    config.write(QString("<?xml version='1.0'?><!DOCTYPE fontconfig SYSTEM 'fonts.dtd'>"
                         "<fontconfig><dir>/usr/share/fonts</dir><cachedir>%1</cachedir>"
                         "<match target='pattern'><edit name='family' mode='assign' "
                         "binding='strong'><string>DejaVu Sans Mono</string></edit>"
                         "<edit name='hintstyle' mode='assign'><const>hintfull</const></edit>"
                         "<edit name='embolden' mode='assign'><bool>true</bool></edit>"
                         "</match></fontconfig>\n")
                     .arg(dir.filePath("cache"))
                     .toUtf8());
    // Writes out the buffered text before the tool reads the file.
    config.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FONTCONFIG_FILE", config.fileName());
    environment.insert("QT_SCALE_FACTOR", "2");
    environment.insert("QT_FONT_DPI", "144");

    const ToolRun run = render(CARD_DECK, dir.filePath("card"), CARD_FONT, environment);

    ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
    for (const QString& name : QDir(out()).entryList(QDir::Files)) {
        QFile ours(out() + "/" + name);
        QFile theirs(dir.filePath("card/" + name));
        ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
        ASSERT_TRUE(theirs.open(QIODevice::ReadOnly)) << name.toStdString();
        // Compared inside EXPECT_TRUE so that a failure prints the file name and not the pictures'
        // bytes.
        EXPECT_TRUE(ours.readAll() == theirs.readAll()) << name.toStdString();
    }
}

// Without its font the tool stops: the indices must not be drawn in whatever the machine has.
TEST(RenderCardsFont, RefusesAMissingOrBrokenFontAndWritesNothing) {
    QTemporaryDir dir;
    QFile not_a_font(dir.filePath("not-a-font.ttf"));
    ASSERT_TRUE(not_a_font.open(QIODevice::WriteOnly));
    not_a_font.write("this is not a font\n");
    not_a_font.close();
    const QString out = dir.filePath("card");
    // Three ways to fail: no such file, a file without font data, and a directory.
    for (const QString& font : {dir.filePath("absent.ttf"), not_a_font.fileName(), dir.path()}) {
        SCOPED_TRACE(font.toStdString());
        const ToolRun run = render(CARD_DECK, out, font);
        EXPECT_NE(run.exit_code, 0);
        EXPECT_TRUE(run.err.startsWith("render_cards: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(font)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        // All three runs share this path, so a directory created by one would fail the later ones
        // as well.
        EXPECT_FALSE(QDir(out).exists());
    }
}

// A null content and an empty one are different cases: the first creates no file, the second a
// file of zero bytes.
struct BrokenDeck {
    const char* what;
    const char* file_name;
    const char* content;  // nullptr: the file does not exist
};

const BrokenDeck kBrokenDecks[] = {
    {"missing file", "absent.svgz", nullptr},
    {"not SVG", "deck.svgz", "this is not a card deck\n"},
    {"empty file", "deck.svg", ""},
    {"SVG without the cards", "deck.svg",
     "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
     "<rect id='back' width='10' height='10' fill='blue'/></svg>"},
};

// GoogleTest finds this by argument type and prints the description; otherwise it would dump the
// struct's raw bytes.
void PrintTo(const BrokenDeck& c, std::ostream* os) { *os << c.what; }

class BrokenDeckTest : public ::testing::TestWithParam<BrokenDeck> {};

TEST_P(BrokenDeckTest, FailsWithOneLineAndWritesNothing) {
    const BrokenDeck& c = GetParam();
    QTemporaryDir dir;
    const QString deck = dir.filePath(c.file_name);
    // The file object closes at the end of this block, so the content is on disk before the tool
    // starts.
    if (c.content != nullptr) {
        QFile file(deck);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
    }
    const QString out = dir.filePath("card");

    const ToolRun run = render(deck, out);

    EXPECT_NE(run.exit_code, 0);
    EXPECT_TRUE(run.err.startsWith("render_cards: ")) << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_FALSE(QDir(out).exists());
}

INSTANTIATE_TEST_SUITE_P(RenderCards, BrokenDeckTest, ::testing::ValuesIn(kBrokenDecks),
                         [](const auto& info) {
                             // Test names may not contain spaces, so "SVG without the cards"
                             // becomes "SVGwithoutthecards". Descriptions must still differ once
                             // stripped, as names within a suite must be unique.
                             std::string name;
                             for (const char* p = info.param.what; *p != '\0'; ++p) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold, hence the cast.
                                 if (std::isalnum(static_cast<unsigned char>(*p))) {
                                     name += *p;
                                 }
                             }
                             return name;
                         });

}  // namespace
