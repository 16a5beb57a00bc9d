// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Shows a hand in the window's five positions, each picture read for the screen's density, and
// names each position for what it shows.
#pragma once

#include <QtGlobal>
#include <array>

#include "card.h"

class QLabel;

// What a screen reader says for the back of a card, and for a position without a picture.
inline constexpr const char* kCoverName = "card back";
inline constexpr const char* kNoPictureName = "no picture";

// Position N shows card N of `hand`, or the back in all five while `hand` is empty, at a device
// pixel ratio of `ratio`.
void show_cards(const std::array<QLabel*, kHandSize>& positions, const Hand& hand, qreal ratio);
