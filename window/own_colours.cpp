// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "own_colours.h"

#include <QCoreApplication>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <vector>

namespace {

// Far more than the few looks a button of the window takes; past it the oldest is forgotten.
constexpr std::size_t kKeptPalettes = 16;

// Fusion keeps each push button it draws in Qt's pixmap cache, under a key made of the button's
// state, size and palette.cacheKey(). A style sheet hands it a palette copied and changed afresh
// for every paint, whose key is new each time although its colours are not: every press, release
// and hover of a button would add an entry until the cache is full, and Qt 6 went on growing past
// that. Fusion is given instead the one palette kept for those colours, whose key stays.
class SteadyPalettes : public QProxyStyle {
public:
    explicit SteadyPalettes(QStyle* fusion) : QProxyStyle(fusion) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != PE_PanelButtonCommand || !button) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QStyleOptionButton steady(*button);
        steady.palette = kept(button->palette);
        QProxyStyle::drawPrimitive(element, &steady, painter, widget);
    }

private:
    const QPalette& kept(const QPalette& palette) const {
        for (const QPalette& known : palettes) {
            if (known == palette) return known;
        }
        if (palettes.size() == kKeptPalettes) palettes.erase(palettes.begin());
        palettes.push_back(palette);
        return palettes.back();
    }

    mutable std::vector<QPalette> palettes;
};

}  // namespace

QStyle* style_in_our_colours() {
    // A style must outlive the widgets that use it: the application owns it, and a window opened
    // after another has gone finds it still there.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new SteadyPalettes(QStyleFactory::create("Fusion"));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
