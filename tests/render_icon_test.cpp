// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs the built render_icon tool against the real deck and against a deck without the cards, a
// missing font and a file that is no font.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

int render(const QStringList& args) {
    QProcess tool;
    tool.start(RENDER_ICON, args);
    tool.waitForFinished(-1);
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// Share of the pixels that are opaque, and of those the share that are red like the hearts.
struct Coverage {
    double opaque;
    double red;
};

Coverage coverage(const QImage& image) {
    int opaque = 0, red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 200) {
                continue;
            }
            ++opaque;
            red += c.red() > 180 && c.green() < 100 && c.blue() < 100;
        }
    }
    const double all = image.width() * image.height();
    return {opaque / all, opaque == 0 ? 0.0 : double(red) / opaque};
}

// Every size is a square picture with a see-through ground, filled mostly by cards and showing
// hearts: a fan rendered off the square, a blank card or a lost suit fails here.
TEST(RenderIcon, EverySizeShowsHeartsOnASeeThroughGround) {
    QTemporaryDir dir;
    const QStringList sizes{"16", "22", "24", "32", "48", "64", "128", "256"};
    ASSERT_EQ(render(QStringList{CARD_DECK, CARD_FONT, dir.path()} + sizes), 0);
    for (const QString& size : sizes) {
        SCOPED_TRACE(size.toStdString());
        const QImage icon(dir.filePath(size + ".png"));
        ASSERT_EQ(icon.size(), QSize(size.toInt(), size.toInt()));
        ASSERT_TRUE(icon.hasAlphaChannel());
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(icon.pixelColor(icon.width() - 1, 0).alpha(), 0);
        const Coverage c = coverage(icon);
        EXPECT_GT(c.opaque, 0.35);
        EXPECT_LT(c.opaque, 0.95);
        EXPECT_GT(c.red, 0.02);
    }
}

TEST(RenderIcon, RefusesWhatItCannotMakeAndWritesNothing) {
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.svg");
    QFile file(deck);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
        "<rect id='back' width='10' height='10' fill='blue'/></svg>");
    file.close();
    const QString out = dir.filePath("icon");
    EXPECT_NE(render({deck, CARD_FONT, out, "16"}), 0);
    EXPECT_NE(render({dir.filePath("absent.svgz"), CARD_FONT, out, "16"}), 0);
    EXPECT_NE(render({CARD_DECK, CARD_FONT, out, "8"}), 0);
    EXPECT_NE(render({CARD_DECK, dir.filePath("absent.ttf"), out, "16"}), 0);
    EXPECT_NE(render({CARD_DECK, deck, out, "16"}), 0);
    EXPECT_FALSE(QDir(out).exists());
}

}  // namespace
