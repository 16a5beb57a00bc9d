// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPixmap>
#include <string>

// The picture at `path`, shown at its own size. A picture that cannot be read is a null pixmap,
// which leaves its label empty, and so is anything but a regular file, a picture larger than 4096
// pixels a side (a top-down BMP's negative height included) and an uncompressed BMP shorter than
// its header says. What a compressed BMP leaves out shows as black, or as its first colour.
QPixmap load_picture(const std::string& path);
