// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Names the poker category of a five-card hand.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace card_check_detail {

// Built at compile time from the hand rules, in card_check.cpp.
struct Tables {
    // One in rank r's nibble: summed over a hand, each nibble counts its rank, five at most, so
    // no count spills into the next nibble.
    std::array<std::uint64_t, kRanks + 1> rank_count;
    // 1 << r: one read costs fewer instructions than the shift.
    std::array<std::uint32_t, kRanks + 1> rank_bit;
    // By key: bit 0 set for a flush, bit r set when the hand holds rank r. Picks a row of names.
    std::array<std::uint8_t, 1 << (kRanks + 1)> row;
    // Row i is names[2 * i] for a hand that holds no rank exactly three times, and names[2 * i + 1]
    // for one that does.
    std::array<std::string_view, 16> names;
};

extern const Tables kTables;

inline constexpr std::uint64_t kNibbleLowBits = 0x1111111111111111;

// Whether the five cards c[0] to c[4] all have the same mark.
inline bool one_mark(const Card* c) {
#if defined(__SSE2__)
    // Three loads hold cards 0 and 1, 2 and 3, 3 and 4, marks in bytes 0 and 8. Comparing the
    // first with the second and the second with the third matches marks 0 with 2, 1 with 3, 2
    // with 3 and 3 with 4: all five alike. The other bytes, ranks and padding, are not looked at.
    // This takes fewer instructions than four comparisons of single characters.
    static_assert(sizeof(Card) == 8 && offsetof(Card, mark) == 0);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 3));
    const int equal = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, d)));
    return (equal & 0x0101) == 0x0101;
#else
    const char m = c[0].mark;
    return (m == c[1].mark) & (m == c[2].mark) & (m == c[3].mark) & (m == c[4].mark);
#endif
}

}  // namespace card_check_detail

// Defined here so that it is inlined where it is called: it is a few dozen instructions, and a
// call, with the registers it has to save and restore, added about 60% to its time.
inline std::string_view CardCheck::card_check(const Hand& hand) const {
    using card_check_detail::kTables;
    if (hand.size() != kHandSize) {
        return {};
    }
    // Table reads and bit arithmetic, no sorting and no branches.
    const Card* c = hand.data();
    unsigned key = card_check_detail::one_mark(c);
    std::uint64_t counts = 0;
    for (int i = 0; i < kHandSize; ++i) {
        const unsigned r = unsigned(c[i].number);
        assert(r >= 1 && r <= kRanks);
        key |= kTables.rank_bit[r];
        counts += kTables.rank_count[r];
    }
    // Of the counts 0 to 5, only 3 has both of its two lowest bits set.
    const bool triple = (counts & (counts >> 1) & card_check_detail::kNibbleLowBits) != 0;
    return kTables.names[2u * kTables.row[key] + triple];
}
