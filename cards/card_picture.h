// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The file names of the card pictures, relative to the working directory. Header-only, so that the
// tools that render the pictures during the build name them as the game does without linking the
// core.
#pragma once

#include <string>

#include "card.h"

// "card/S1.bmp", "card/H10.bmp".
inline std::string face_image_path(const Card& c) {
    return "card/" + std::string(1, c.mark) + std::to_string(c.number) + ".bmp";
}

inline std::string cover_image_path() { return "card/cover.bmp"; }

// The same picture at twice the width and height, for screens of high density: "card/S1.bmp" ->
// "card/S1@2x.bmp".
inline std::string sharp_image_path(const std::string& image_path) {
    const std::size_t dot = image_path.rfind('.');
    const std::size_t slash = image_path.rfind('/');
    const bool has_suffix = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::size_t at = has_suffix ? dot : image_path.size();
    return image_path.substr(0, at) + "@2x" + image_path.substr(at);
}
