// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cards, the deck, dealing and drawing, card names and the trace line.
#pragma once

#include <array>
#include <random>
#include <string>
#include <vector>

// One playing card: a suit letter and a rank from 1 (ace) to 13 (king).
struct Card {
    char mark;   // 'S', 'H', 'C' or 'D'
    int number;  // 1 = ace, 11..13 = the court cards

    friend constexpr bool operator==(const Card& a, const Card& b) {
        return a.mark == b.mark && a.number == b.number;
    }
    friend constexpr bool operator!=(const Card& a, const Card& b) { return !(a == b); }
};

// Positions 1 to 5 are elements 0 to 4. Empty until the first deal.
using Hand = std::vector<Card>;

inline constexpr int kHandSize = 5;
inline constexpr int kRanks = 13;
inline constexpr std::array<char, 4> kMarks = {'S', 'H', 'C', 'D'};

namespace detail {
constexpr std::array<Card, 52> make_deck() {
    std::array<Card, 52> deck{};
    int i = 0;
    for (char mark : kMarks) {
        for (int number = 1; number <= kRanks; ++number) {
            deck[i++] = Card{mark, number};
        }
    }
    return deck;
}
}  // namespace detail

// The deck every card is drawn from: S1..S13, H1..H13, C1..C13, D1..D13. Never changes.
inline constexpr std::array<Card, 52> card = detail::make_deck();

using Engine = std::mt19937_64;

// The program's one random source, seeded from the system on first use. There is deliberately no
// way to seed it from outside; tests pass their own seeded Engine to the functions below.
Engine& process_engine();

// Five different cards of the deck, every set equally likely, in random order.
Hand deal(Engine& engine);

// One card of the full deck, independent of any hand: it may repeat a card the hand holds.
Card draw(Engine& engine);

// What the card is called aloud: "ace of spades", "10 of hearts", "queen of diamonds".
std::string card_name(const Card& c);

// "['S', 1]" and "[['S', 1], ['H', 10], ...]": the trace line of a card change, without line end.
std::string to_string(const Card& c);
std::string to_string(const Hand& hand);
