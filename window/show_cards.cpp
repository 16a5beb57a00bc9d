// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "show_cards.h"

#include <QLabel>
#include <QPixmap>
#include <QString>

#include "card_picture.h"
#include "load_sharp_picture.h"

namespace {
// The name goes with the picture: a position whose picture could not be read says so, not the
// card it would have shown.
void show_picture(QLabel* label, const QPixmap& picture, const QString& name) {
    label->setPixmap(picture);
    label->setAccessibleName(picture.isNull() ? QString(kNoPictureName) : name);
}
}  // namespace

void show_cards(const std::array<QLabel*, kHandSize>& positions, const Hand& hand, qreal ratio) {
    if (hand.empty()) {
        // One back for all five places: read once.
        const QPixmap cover = load_sharp_picture(cover_image_path(), ratio);
        for (QLabel* label : positions) {
            show_picture(label, cover, kCoverName);
        }
        return;
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        show_picture(positions[i], load_sharp_picture(face_image_path(hand[i]), ratio),
                     QString::fromStdString(card_name(hand[i])));
    }
}
