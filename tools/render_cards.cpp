// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Renders the 53 pictures the game reads (the back and the 52 faces) from an SVG card deck
// whose elements are named like David Bellot's SVG-cards: "club_1".."club_10", "club_jack",
// "club_queen", "club_king", the same for spade, heart and diamond, and "back".
//
// Usage: render_cards DECK.svg[z] FONT OUTDIR
//
// Each picture is written twice: NAME.bmp, 100 pixels wide, and NAME@2x.bmp, rendered afresh at
// exactly twice its width and height, for screens of high density. The card indices are drawn in
// the font file FONT alone (see render_environment.h).

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>
#include <QtGlobal>

#include <cstdio>
#include <vector>

#include "card_picture.h"
#include "render_environment.h"

namespace {

constexpr int kWidth = 100;  // pixels; the height follows the deck's own aspect ratio
constexpr int kSharpScale = 2;

struct Picture {
    QString element;  // id in the deck
    QString file;     // name inside the output folder
    int scale = 1;    // times kWidth and the height
};

QString element_id(const Card& c) {
    QString suit;
    switch (c.mark) {
        case 'S': suit = "spade"; break;
        case 'H': suit = "heart"; break;
        case 'C': suit = "club"; break;
        default: suit = "diamond"; break;
    }
    switch (c.number) {
        case 11: return suit + "_jack";
        case 12: return suit + "_queen";
        case 13: return suit + "_king";
        default: return suit + "_" + QString::number(c.number);
    }
}

// The game's own paths are "card/NAME.bmp"; the output folder takes the place of "card/".
QString file_name(const std::string& game_path) {
    return QFileInfo(QString::fromStdString(game_path)).fileName();
}

std::vector<Picture> pictures() {
    std::vector<Picture> list{{"back", file_name(cover_image_path())}};
    for (const Card& c : card) {
        list.push_back({element_id(c), file_name(face_image_path(c))});
    }
    const std::size_t small = list.size();
    for (std::size_t i = 0; i < small; ++i) {
        const std::string sharp = sharp_image_path(list[i].file.toStdString());
        list.push_back({list[i].element, QString::fromStdString(sharp), kSharpScale});
    }
    return list;
}

int fail(const QString& message) {
    std::fprintf(stderr, "render_cards: %s\n", qPrintable(message));
    return 1;
}

// Qt reports parse trouble as warnings of its own; keep the first one so a failure still prints
// a single line, with Qt's reason in it.
QString first_qt_message;
void keep_first_message(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (first_qt_message.isEmpty()) {
        first_qt_message = message.simplified();
    }
}

bool has_one_colour(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    RenderEnvironment environment;
    qInstallMessageHandler(keep_first_message);
    QGuiApplication app(argc, argv);

    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: render_cards DECK.svgz FONT OUTDIR\n");
        return 2;
    }
    const QString deck_path = args[1];
    const QDir out_dir(args[3]);
    const QString font_trouble = environment.load_font(args[2]);
    if (!font_trouble.isEmpty()) {
        return fail(font_trouble);
    }

    QFile deck(deck_path);
    if (!deck.open(QIODevice::ReadOnly)) {
        return fail(QString("cannot read deck %1: %2").arg(deck_path, deck.errorString()));
    }
    QSvgRenderer renderer;
    first_qt_message.clear();
    if (!renderer.load(deck.readAll())) {  // inflates gzip (.svgz) itself
        QString why = first_qt_message.isEmpty() ? "" : " (" + first_qt_message + ")";
        return fail(QString("%1 is not an SVG card deck%2").arg(deck_path, why));
    }

    // Everything is rendered before anything is written, so a bad deck leaves no files behind.
    const std::vector<Picture> list = pictures();
    for (const Picture& p : list) {
        if (!renderer.elementExists(p.element)) {
            return fail(QString("deck %1 has no element \"%2\"").arg(deck_path, p.element));
        }
    }
    const QRectF first_bounds = renderer.boundsOnElement(list.front().element);
    if (first_bounds.width() <= 0 || first_bounds.height() <= 0) {
        return fail(QString("element \"%1\" of %2 is empty").arg(list.front().element, deck_path));
    }
    const int height = qRound(kWidth * first_bounds.height() / first_bounds.width());

    std::vector<QImage> images;
    for (const Picture& p : list) {
        // 24-bit BMP has no alpha: what lies outside the rounded card must already be the
        // window's white, or it would turn black.
        QImage image(kWidth * p.scale, height * p.scale, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, p.element, QRectF(QPointF(0, 0), image.size()));
        painter.end();
        if (has_one_colour(image)) {
            return fail(QString("element \"%1\" of %2 renders blank").arg(p.element, deck_path));
        }
        images.push_back(image);
    }

    if (!out_dir.mkpath(".")) {
        return fail(QString("cannot create folder %1").arg(out_dir.path()));
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        QSaveFile file(out_dir.filePath(list[i].file));
        if (!file.open(QIODevice::WriteOnly) || !images[i].save(&file, "BMP") || !file.commit()) {
            return fail(QString("cannot write %1: %2").arg(file.fileName(), file.errorString()));
        }
    }
    return 0;
}
