// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Names the poker category of a five-card hand.
#pragma once

#include <array>
#include <string_view>

#include "card.h"

// The hand names shown to the player, best first.
inline constexpr std::array<std::string_view, 8> message_list = {
    "Loyal straight flash",
    "straight flash",
    "straight",
    "flash",
    "fullhouse",
    "4 cards",
    "3 cards",
    "2 pair",
};

class CardCheck {
public:
    // Returns the name of the hand's category from message_list, in any order of its cards, or an
    // empty view for one pair or less and for a hand that is not five cards. A hand that repeats a
    // card is named by the same rules: all of one mark is "flash", five of one rank in mixed marks
    // "4 cards".
    std::string_view card_check(const Hand& hand) const;
};
