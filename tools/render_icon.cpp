// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Renders the application icon from the same SVG card deck as the card pictures: a fanned royal
// flush in hearts, the best hand of the game. A whole card drawn 16 pixels high is only a white
// smudge, so the small sizes show fewer, larger cards, and the smallest shows the ace alone, so
// enlarged that its heart fills the icon.
//
// Usage: render_icon DECK.svg[z] FONT OUTDIR SIZE...
// writes OUTDIR/SIZE.png for each SIZE, a square picture with a transparent background. The card
// indices are drawn in the font file FONT alone (see render_environment.h).

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSaveFile>
#include <QStringList>
#include <QSvgRenderer>
#include <QTransform>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "render_environment.h"

namespace {

// The fan's cards turn about a point this many card heights below their top edge.
constexpr double kPivotDepth = 1.4;
// The ace is drawn this many times the icon's height, so that its middle heart fills a window
// of this width and corner radius (shares of the icon) cut from it.
constexpr double kAceZoom = 2.6;
constexpr double kAceWindowWidth = 0.78;
constexpr double kAceCornerRadius = 0.12;

struct Fan {
    QStringList cards;  // deck element ids, from the back of the fan to the front
    double spread;      // degrees between neighbouring cards
    double margin;      // empty border, as a share of the icon
};

// Fewer cards at smaller sizes: each card must stay wide enough to show its corner and pips.
Fan fan_for(int size) {
    if (size >= 48) {
        return {{"heart_10", "heart_jack", "heart_queen", "heart_king", "heart_1"}, 10, 0.02};
    }
    if (size >= 32) {
        return {{"heart_king", "heart_1"}, 20, 0.02};
    }
    return {{}, 0, 0};
}

void paint_fan(QSvgRenderer& deck, QPainter& painter, int size, const Fan& fan) {
    const QRectF bounds = deck.boundsOnElement(fan.cards.front());
    const QRectF card(0, 0, 100, 100 * bounds.height() / bounds.width());
    // Each card turns about a point below the middle of its lower edge, as in a hand held in
    // fingers; the fan as a whole is then scaled and centred to fill the square. Cards are laid
    // out 100 units wide and the deck's own height.
    const QPointF pivot(card.width() / 2, card.height() * kPivotDepth);
    const double first = -fan.spread * (fan.cards.size() - 1) / 2;
    std::vector<QTransform> turns;
    QRectF extent;
    for (int i = 0; i < fan.cards.size(); ++i) {
        QTransform turn;
        turn.translate(pivot.x(), pivot.y());
        turn.rotate(first + fan.spread * i);
        turn.translate(-pivot.x(), -pivot.y());
        turns.push_back(turn);
        extent |= turn.mapRect(card);
    }
    const double margin = size * fan.margin;
    const double scale =
        std::min((size - 2 * margin) / extent.width(), (size - 2 * margin) / extent.height());
    QTransform fit;
    fit.translate((size - extent.width() * scale) / 2, (size - extent.height() * scale) / 2);
    fit.scale(scale, scale);
    fit.translate(-extent.left(), -extent.top());
    for (int i = 0; i < fan.cards.size(); ++i) {
        painter.setTransform(turns[i] * fit);
        deck.render(&painter, fan.cards[i], card);
    }
    painter.resetTransform();
}

// The ace of hearts, cut down to a card-shaped window around its large middle heart.
void paint_ace(QSvgRenderer& deck, QPainter& painter, int size) {
    const QRectF bounds = deck.boundsOnElement("heart_1");
    const double height = size * kAceZoom;
    const double width = height * bounds.width() / bounds.height();
    // Half a pixel in from the top and bottom, so that the one-pixel edge falls on whole pixels.
    const double window_width = size * kAceWindowWidth;
    const QRectF window((size - window_width) / 2, 0.5, window_width, size - 1.0);
    QPainterPath card;
    card.addRoundedRect(window, size * kAceCornerRadius, size * kAceCornerRadius);
    painter.setClipPath(card);
    deck.render(&painter, "heart_1",
                QRectF((size - width) / 2, (size - height) / 2, width, height));
    painter.setClipping(false);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(card);
}

int fail(const QString& message) {
    std::fprintf(stderr, "render_icon: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    RenderEnvironment environment;
    QGuiApplication app(argc, argv);

    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: render_icon DECK.svgz FONT OUTDIR SIZE...\n");
        return 2;
    }
    const QString font_trouble = environment.load_font(args[2]);
    if (!font_trouble.isEmpty()) {
        return fail(font_trouble);
    }
    QFile file(args[1]);
    QSvgRenderer deck;
    if (!file.open(QIODevice::ReadOnly) || !deck.load(file.readAll())) {
        return fail(QString("cannot read the card deck %1").arg(args[1]));
    }
    for (const char* id : {"heart_1", "heart_10", "heart_jack", "heart_queen", "heart_king"}) {
        if (!deck.elementExists(id)) {
            return fail(QString("deck %1 has no element \"%2\"").arg(args[1], id));
        }
    }
    // Everything is checked and rendered before anything is written, so a failure leaves no
    // files behind.
    std::vector<int> sizes;
    for (int i = 4; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size < 16 || size > 1024) {
            return fail(QString("size %1 is not between 16 and 1024").arg(args[i]));
        }
        sizes.push_back(size);
    }
    std::vector<QImage> icons;
    for (const int size : sizes) {
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const Fan fan = fan_for(size);
        if (fan.cards.isEmpty()) {
            paint_ace(deck, painter, size);
        } else {
            paint_fan(deck, painter, size, fan);
        }
        painter.end();
        icons.push_back(icon);
    }

    const QDir out_dir(args[3]);
    if (!out_dir.mkpath(".")) {
        return fail(QString("cannot create folder %1").arg(out_dir.path()));
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        QSaveFile out(out_dir.filePath(QString("%1.png").arg(sizes[i])));
        if (!out.open(QIODevice::WriteOnly) || !icons[i].save(&out, "PNG") || !out.commit()) {
            return fail(QString("cannot write %1: %2").arg(out.fileName(), out.errorString()));
        }
    }
    return 0;
}
