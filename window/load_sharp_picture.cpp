// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "load_sharp_picture.h"

#include <QSize>
#include <cmath>

#include "card_picture.h"
#include "load_picture.h"

namespace {
constexpr int kSharpScale = 2;
}

QPixmap load_sharp_picture(const std::string& path, qreal device_pixel_ratio) {
    QPixmap picture = load_picture(path);
    // At ratio 1 the sharp file is never touched: a card change costs what it always did.
    if (device_pixel_ratio <= 1 || picture.isNull()) return picture;
    QPixmap sharp = load_picture(sharp_image_path(path));
    // Anything but exactly twice the size would change the card's place in the layout.
    if (sharp.size() != picture.size() * kSharpScale) return picture;
    // Shown at the small picture's size: at ratio 2 each of its pixels is one device pixel. At any
    // other ratio it is resampled here, with filtering, to the device pixels it covers, or the
    // painter would pick single pixels and break the thin lines of the pips.
    if (device_pixel_ratio != kSharpScale) {
        const QSize device(int(std::lround(picture.width() * device_pixel_ratio)),
                           int(std::lround(picture.height() * device_pixel_ratio)));
        sharp = sharp.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        sharp.setDevicePixelRatio(device_pixel_ratio);
        return sharp;
    }
    sharp.setDevicePixelRatio(kSharpScale);
    return sharp;
}
