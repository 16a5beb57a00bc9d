// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "card_check.h"

namespace card_check_detail {
namespace {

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

// The number of ranks a key holds, by bit arithmetic rather than a loop over the thirteen: the
// table below has 16,384 keys, and clang stops a constant evaluation after a million steps.
constexpr int ranks_held(unsigned ranks) {
    unsigned x = ranks - ((ranks >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    return int((((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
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
        const int different = ranks_held(ranks);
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

}  // namespace

constexpr Tables kTables = make_tables();

}  // namespace card_check_detail
