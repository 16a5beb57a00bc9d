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
    // Returns the name of the hand's category from message_list, or an empty view for one pair or
    // less. The order of the cards does not matter and the hand is not changed. Hands that hold
    // the same card twice or more are named too: a hand all of one mark is "flash" whatever pairs
    // it holds, and five cards of one rank with mixed marks are "4 cards". A hand that does not
    // hold exactly five cards has no name.
    std::string_view card_check(const Hand& hand) const;
};
