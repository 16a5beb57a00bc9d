// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPixmap>
#include <string>

// The picture at `path` for a screen of `device_pixel_ratio`. Above 1 that is its @2x picture
// (sharp_image_path) where it reads as exactly twice the size, shown at the size of `path`'s and
// resampled with filtering unless the ratio is 2; otherwise, load_picture(path).
QPixmap load_sharp_picture(const std::string& path, qreal device_pixel_ratio);
