// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "literal_card_check.h"

#include <algorithm>
#include <array>

#include "card_check.h"

// Sorts a copy of the hand by rank, then tests the categories in the order of message_list, so the
// first match names the hand; exactly five cards are copied without a size check, so a shorter
// hand must not be passed.
std::string_view literal_card_check(const Hand& hand) {
    std::array<Card, kHandSize> number;
    std::copy_n(hand.begin(), kHandSize, number.begin());
    std::sort(number.begin(), number.end(),
              [](const Card& a, const Card& b) { return a.number < b.number; });
    const int r0 = number[0].number, r1 = number[1].number, r2 = number[2].number,
              r3 = number[3].number, r4 = number[4].number;

    const bool flush = std::all_of(number.begin(), number.end(),
                                   [&](const Card& c) { return c.mark == number[0].mark; });
    const bool run = r1 == r0 + 1 && r2 == r0 + 2 && r3 == r0 + 3 && r4 == r0 + 4;
    const bool top = r0 == 1 && r1 == 10 && r2 == 11 && r3 == 12 && r4 == 13;

    if (flush && top) return message_list[0];
    if (flush && run) return message_list[1];
    if (run || top) return message_list[2];
    if (flush) return message_list[3];
    // The inequality keeps out five of one rank, which the next test names instead.
    if ((r0 == r1 && r1 == r2 && r3 == r4 && r2 != r3) ||
        (r0 == r1 && r2 == r3 && r3 == r4 && r1 != r2))
        return message_list[4];
    if ((r0 == r1 && r1 == r2 && r2 == r3) || (r1 == r2 && r2 == r3 && r3 == r4))
        return message_list[5];
    if ((r0 == r1 && r1 == r2) || (r1 == r2 && r2 == r3) || (r2 == r3 && r3 == r4))
        return message_list[6];
    // Three or more of a rank have returned above, so two equal neighbours mean two separate
    // pairs: 3, 3, 8, 8, 13 gives 1 + 0 + 1 + 0 = 2.
    if ((r0 == r1) + (r1 == r2) + (r2 == r3) + (r3 == r4) == 2) return message_list[7];
    return {};
}
