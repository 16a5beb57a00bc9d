// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Hands written the way a player reads them: "S1 S10 S11 S12 S13".
#pragma once

#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "card.h"

inline Hand hand_of(const std::string& text) {
    Hand hand;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const int number = std::stoi(word.substr(1));
        if (word[0] != 'S' && word[0] != 'H' && word[0] != 'C' && word[0] != 'D')
            throw std::invalid_argument("bad card: " + word);
        if (number < 1 || number > kRanks) throw std::invalid_argument("bad card: " + word);
        hand.push_back(Card{word[0], number});
    }
    return hand;
}

// GoogleTest prints cards with this, so a failing case reads like a poker hand.
inline void PrintTo(const Card& c, std::ostream* os) { *os << c.mark << c.number; }
