// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPixmap>
#include <string>

// The picture at `path` for a screen of `device_pixel_ratio`. Above 1, the picture of twice the
// width and height beside it (sharp_image_path) is taken where it can be read and is exactly
// twice the size, and shown at the size of the one at `path`: as it is at ratio 2, smoothly
// resampled to the screen's pixels at any other ratio. Otherwise, and always at ratio 1, the
// picture at `path` as load_picture reads it.
QPixmap load_sharp_picture(const std::string& path, qreal device_pixel_ratio);
