// Names the poker category of a five-card hand.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string_view>

#include "card.h"

// The hand names shown to the player, best first.
inline constexpr std::array<std::string_view, 8> message_list = {
    "Loyal straight flash", "straight flash", "straight", "flash",
    "fullhouse",            "4 cards",        "3 cards",  "2 pair",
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

namespace card_check_detail {

// Built at compile time from the hand rules, in card_check.cpp.
struct Tables {
    // One in rank r's nibble: summed over a hand, each nibble counts its rank, five at most, so
    // no count spills into the next nibble.
    std::array<std::uint64_t, kRanks + 1> rank_count;
    // By key: bit 0 set for a flush, bit r set when the hand holds rank r. Picks a row of names.
    std::array<std::uint8_t, 1 << (kRanks + 1)> row;
    // Each row names a hand that holds no rank exactly three times, then one that does.
    std::array<std::array<std::string_view, 2>, 8> names;
};

extern const Tables kTables;

inline constexpr std::uint64_t kNibbleLowBits = 0x1111111111111111;

}  // namespace card_check_detail

// Defined here so that it is inlined where it is called: it is a few dozen instructions, and a
// call, with the registers it has to save and restore, added about 60% to its time.
inline std::string_view CardCheck::card_check(const Hand& hand) const {
    using card_check_detail::kTables;
    if (hand.size() != kHandSize) {
        return {};
    }
    // Straight-line arithmetic and two table reads, no sorting and no branches.
    const Card* c = hand.data();
    const char m = c[0].mark;
    unsigned key = (m == c[1].mark) & (m == c[2].mark) & (m == c[3].mark) & (m == c[4].mark);
    std::uint64_t counts = 0;
    for (int i = 0; i < kHandSize; ++i) {
        const unsigned r = unsigned(c[i].number);
        assert(r >= 1 && r <= kRanks);
        key |= 1u << r;
        counts += kTables.rank_count[r];
    }
    // Of the counts 0 to 5, only 3 has both of its two lowest bits set.
    const bool triple = (counts & (counts >> 1) & card_check_detail::kNibbleLowBits) != 0;
    return kTables.names[kTables.row[key]][triple];
}
