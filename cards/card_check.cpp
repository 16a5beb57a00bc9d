#include "card_check.h"

#include <cassert>
#include <cstdint>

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

// The ten pairs of cards in a hand that hold equal ranks tell the rank pattern apart: one pair 1,
// two pair 2, three of a kind 3, full house 4, four of a kind 6, five of a kind 10.
constexpr int kPairCounts = 11;

// Five distinct ranks are either nothing, a run (1..5 up to 9..13) or the top ranks 1,10,11,12,13.
enum Sequence { kNoSequence, kRun, kTop, kSequences };

constexpr unsigned kTopMask = 1u << 1 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13;

// The rules, applied in order, to every combination of the three facts that decide a hand.
constexpr Name name_of(bool flush, int pairs, Sequence sequence) {
    if (flush && sequence == kTop) return kRoyal;
    if (flush && sequence == kRun) return kStraightFlush;
    if (sequence != kNoSequence) return kStraight;
    if (flush) return kFlush;
    switch (pairs) {
        case 4: return kFullHouse;
        case 6:
        case 10: return kFour;
        case 3: return kThree;
        case 2: return kTwoPair;
        default: return kNone;
    }
}

struct NameTable {
    Name names[2][kPairCounts][kSequences];
};

constexpr NameTable make_table() {
    NameTable table{};
    for (int flush = 0; flush < 2; ++flush)
        for (int pairs = 0; pairs < kPairCounts; ++pairs)
            for (int s = 0; s < kSequences; ++s)
                table.names[flush][pairs][s] = name_of(flush != 0, pairs, Sequence(s));
    return table;
}

constexpr NameTable kTable = make_table();

constexpr std::array<std::string_view, kNone + 1> kNames = {
    message_list[0], message_list[1], message_list[2], message_list[3],    message_list[4],
    message_list[5], message_list[6], message_list[7], std::string_view{},
};

}  // namespace

std::string_view CardCheck::card_check(const Hand& hand) const {
    if (hand.size() != kHandSize) {
        return {};
    }
    const Card* c = hand.data();
    const int r0 = c[0].number, r1 = c[1].number, r2 = c[2].number, r3 = c[3].number,
              r4 = c[4].number;
    assert(r0 >= 1 && r0 <= kRanks && r1 >= 1 && r1 <= kRanks && r2 >= 1 && r2 <= kRanks &&
           r3 >= 1 && r3 <= kRanks && r4 >= 1 && r4 <= kRanks);

    // Straight-line arithmetic, no sorting and no branches: the hand's category depends only on
    // these three facts, which index a small table built from the rules above.
    const int pairs = (r0 == r1) + (r0 == r2) + (r0 == r3) + (r0 == r4) + (r1 == r2) + (r1 == r3) +
                      (r1 == r4) + (r2 == r3) + (r2 == r4) + (r3 == r4);
    const char m = c[0].mark;
    const bool flush = (m == c[1].mark) & (m == c[2].mark) & (m == c[3].mark) & (m == c[4].mark);
    const unsigned mask = 1u << r0 | 1u << r1 | 1u << r2 | 1u << r3 | 1u << r4;
    const unsigned lowest = mask & (0u - mask);
    // A run is five set bits in a row from the lowest; fewer than five distinct ranks never are.
    const int sequence = (mask == lowest * 0x1Fu) ? kRun : (mask == kTopMask) ? kTop : kNoSequence;

    return kNames[kTable.names[flush][pairs][sequence]];
}
