// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <algorithm>
#include <array>

namespace {
// The icon compiled into the program, decoded only when something asks for a picture of it: the X
// platform does as it creates the window, the offscreen platform never does, and start-up pays
// only for what is shown. Each size is read as the PNG it is, without asking every image plugin.
// QIcon::addFile does neither: it decodes every size at once, after loading every image plugin.
class CompiledIcon : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = best_side(size);
        QImageReader reader(QStringLiteral(":/icon/%1.png").arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        const QPixmap picture = QPixmap::fromImageReader(&reader);
        return picture.size() == size
                   ? picture
                   : picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    // Qt 6 dropped the const.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
#else
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) const override {
#endif
        QList<QSize> sizes;
        for (const int side : kSides)
            sizes.append(QSize(side, side));
        return sizes;
    }
    QIconEngine* clone() const override { return new CompiledIcon; }

private:
    static constexpr std::array<int, 3> kSides{16, 32, 64};

    // The smallest picture at least as large as asked for, or the largest.
    static int best_side(const QSize& size) {
        const int wanted = std::max(size.width(), size.height());
        for (const int side : kSides) {
            if (side >= wanted) return side;
        }
        return kSides.back();
    }
};
}  // namespace

void set_desktop_identity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTRESK_APP_ID));
    QGuiApplication::setWindowIcon(QIcon(new CompiledIcon));
}
