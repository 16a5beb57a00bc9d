// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "card_check.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

// VANTRESK_PORTABLE_CARD_CHECK builds the code that machines without SSE2 run, so that it is
// tested on those with it too.
#if defined(__SSE2__) && !defined(VANTRESK_PORTABLE_CARD_CHECK)
#define CARD_CHECK_SSE2 1
#include <emmintrin.h>
#endif

namespace {

// Built at compile time from the hand rules, below.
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

constexpr std::uint64_t kNibbleLowBits = 0x1111111111111111;

enum Name : std::uint8_t {
    kRoyal,
    kStraightFlush,
    kStraight,
    kFlush,
    kFullHouse,
    kFour,
    kThree,
    kTwoPair,
    kNone,
};

// How the five ranks repeat. Four and five of a rank are alike.
enum Pattern { kDifferent, kPair, kTwoPairs, kTriple, kTripleAndPair, kQuad };

// Five distinct ranks are either nothing, a run (1..5 up to 9..13) or the top ranks 1,10,11,12,13.
enum Sequence { kNoSequence, kRun, kTop };

constexpr unsigned kTopMask = 1u << 1 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13;

// The rules, applied in order, to every combination of the three facts that decide a hand. Kept
// in the layout of a table.
// clang-format off
constexpr Name name_of(bool flush, Pattern pattern, Sequence sequence) {
    if (flush && sequence == kTop) return kRoyal;
    if (flush && sequence == kRun) return kStraightFlush;
    if (sequence != kNoSequence) return kStraight;
    if (flush) return kFlush;
    switch (pattern) {
        case kTripleAndPair: return kFullHouse;
        case kQuad: return kFour;
        case kTriple: return kThree;
        case kTwoPairs: return kTwoPair;
        default: return kNone;
    }
}

constexpr std::array<std::string_view, kNone + 1> kNames = {
    message_list[0], message_list[1], message_list[2], message_list[3],    message_list[4],
    message_list[5], message_list[6], message_list[7], std::string_view{},
};
// clang-format on

// Five ranks of which `different` differ: whether one rank is held exactly three times tells the
// patterns with as many different ranks apart.
constexpr Pattern pattern_of(int different, bool triple) {
    switch (different) {
        case 5: return kDifferent;
        case 4: return kPair;
        case 3: return triple ? kTriple : kTwoPairs;
        case 2: return triple ? kTripleAndPair : kQuad;
        default: return kQuad;
    }
}

// What decides a row of names: whether the hand is a flush, how many different ranks it holds,
// and for five of them whether they form a sequence.
constexpr std::size_t kind_of(bool flush, int different, Sequence sequence) {
    return (std::size_t(flush) * (kHandSize + 1) + std::size_t(different)) * 3 + sequence;
}
constexpr std::size_t kKinds = kind_of(true, kHandSize, kTop) + 1;

constexpr Tables make_tables() {
    Tables t{};
    for (int r = 1; r <= kRanks; ++r) {
        t.rank_count[r] = std::uint64_t{1} << (4 * r);
        t.rank_bit[r] = 1u << r;
    }

    // The names of each kind of hand, with like rows shared. Row 0, both names empty, also serves
    // keys no hand of five cards has.
    std::array<std::uint8_t, kKinds> row_of_kind{};
    std::size_t rows = 1;
    for (const bool flush : {false, true}) {
        for (int different = 1; different <= kHandSize; ++different) {
            for (const Sequence sequence : {kNoSequence, kRun, kTop}) {
                const std::string_view without =
                    kNames[name_of(flush, pattern_of(different, false), sequence)];
                const std::string_view with =
                    kNames[name_of(flush, pattern_of(different, true), sequence)];
                std::size_t row = 0;
                while (row < rows &&
                       !(t.names[2 * row] == without && t.names[2 * row + 1] == with)) {
                    ++row;
                }
                if (row == rows) {
                    ++rows;
                    t.names.at(2 * row) = without;  // at() stops the build if names is too short
                    t.names.at(2 * row + 1) = with;
                }
                row_of_kind[kind_of(flush, different, sequence)] = std::uint8_t(row);
            }
        }
    }

    // Then every key: a few steps each.
    for (unsigned key = 0; key < t.row.size(); ++key) {
        const bool flush = key & 1u;
        const unsigned ranks = key & ~1u;
        const int different = __builtin_popcount(ranks);
        if (different < 1 || different > kHandSize) {
            continue;
        }
        const unsigned lowest = ranks & (0u - ranks);
        const Sequence sequence = different < kHandSize     ? kNoSequence
                                  : ranks == lowest * 0x1Fu ? kRun
                                  : ranks == kTopMask       ? kTop
                                                            : kNoSequence;
        t.row[key] = row_of_kind[kind_of(flush, different, sequence)];
    }
    return t;
}

constexpr bool only_three_has_both_low_bits() {
    for (std::uint64_t count = 0; count <= kHandSize; ++count) {
        if (((count & (count >> 1) & 1u) != 0) != (count == 3)) {
            return false;
        }
    }
    return true;
}
static_assert(only_three_has_both_low_bits());

constexpr Tables kTables = make_tables();

// Whether the five cards c[0] to c[4] all have the same mark.
bool one_mark(const Card* c) {
#if defined(CARD_CHECK_SSE2)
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

}  // namespace

// Optimised builds use link-time optimisation, which then inlines this into its callers as if it
// were defined in the header: the call would cost more than the work. GCC warns that a function
// other files see might not be inlinable; where it is not, it is simply called.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] std::string_view CardCheck::card_check(const Hand& hand) const {
    if (hand.size() != kHandSize) {
        return {};
    }
    // Table reads and bit arithmetic, no sorting and no branches.
    const Card* c = hand.data();
    unsigned key = one_mark(c);
    std::uint64_t counts = 0;
    for (int i = 0; i < kHandSize; ++i) {
        const unsigned r = unsigned(c[i].number);
        assert(r >= 1 && r <= kRanks);
        key |= kTables.rank_bit[r];
        counts += kTables.rank_count[r];
    }
    // Of the counts 0 to 5, only 3 has both of its two lowest bits set.
    const bool triple = (counts & (counts >> 1) & kNibbleLowBits) != 0;
    return kTables.names[2u * kTables.row[key] + triple];
}
#pragma GCC diagnostic pop
