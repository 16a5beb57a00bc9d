// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "card_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>

#include "hand_notation.h"
#include "literal_card_check.h"

namespace {

// One hand with the name both evaluators must give it. An empty name stands for a hand that wins
// nothing, which includes a single pair.
struct Case {
    const char* what;
    const char* hand;
    std::string_view name;
};

// Where a hand fits several names, the expected one shows which test goes first: S7 five times is
// also five of a rank, yet one mark makes it "flash", while S7 S7 S7 S7 H7 has two marks and falls
// to "4 cards". H1 H2 H3 H4 H4 has only four ranks, so it is no straight.
const Case kCases[] = {
    {"royal", "H1 H10 H11 H12 H13", "Loyal straight flash"},
    {"royal in any order", "S13 S1 S12 S10 S11", "Loyal straight flash"},
    {"top ranks of mixed marks", "H1 S10 H11 H12 H13", "straight"},
    {"wheel of one mark", "C1 C2 C3 C4 C5", "straight flash"},
    {"highest run of one mark", "D13 D9 D11 D10 D12", "straight flash"},
    {"wheel of mixed marks", "C1 D2 C3 C4 C5", "straight"},
    {"run in the middle", "S6 H8 D7 C9 S5", "straight"},
    {"no wrap from king to ace", "S11 H12 C13 D1 S2", ""},
    {"flush", "S2 S4 S6 S8 S13", "flash"},
    {"three low, two high", "S7 H7 C7 D9 S9", "fullhouse"},
    {"two low, three high", "S7 H7 C9 D9 S9", "fullhouse"},
    {"four with a high odd card", "S9 H9 C9 D9 S13", "4 cards"},
    {"four with a low odd card", "S9 H9 C9 D9 S2", "4 cards"},
    {"three lowest", "S4 H4 C4 D9 S11", "3 cards"},
    {"three in the middle", "S2 H9 C9 D9 S11", "3 cards"},
    {"three highest", "S2 H5 C11 D11 S11", "3 cards"},
    {"pair, pair, odd", "S3 H3 C8 D8 S12", "2 pair"},
    {"pair, odd, pair", "S3 H3 C8 D12 S12", "2 pair"},
    {"odd, pair, pair", "S3 H8 C8 D12 S12", "2 pair"},
    {"one pair", "S3 H3 C8 D10 S12", ""},
    {"nothing", "S2 H5 C7 D9 S12", ""},
    {"ace high, nothing", "S1 H5 C7 D9 S12", ""},
    // A card change may bring back a card the hand already holds.
    {"repeated card in a flush", "H5 H5 H2 H9 H13", "flash"},
    {"five copies of one card", "S7 S7 S7 S7 S7", "flash"},
    {"five of a rank, two marks", "S7 S7 S7 S7 H7", "4 cards"},
    {"five of a rank, all marks", "S7 H7 C7 D7 S7", "4 cards"},
    {"repeated card makes a pair only", "S2 S2 H5 C7 D9", ""},
    {"repeated cards in a full house", "S7 S7 S7 H9 H9", "fullhouse"},
    {"repeated card, flush of a straight's ranks", "H1 H2 H3 H4 H4", "flash"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.hand; }

class Named : public ::testing::TestWithParam<Case> {};

TEST_P(Named, AsThePlayerExpects) {
    const Hand hand = hand_of(GetParam().hand);
    const Hand before = hand;
    EXPECT_EQ(CardCheck().card_check(hand), GetParam().name);
    EXPECT_EQ(literal_card_check(hand), GetParam().name) << "the literal rules disagree";
    EXPECT_EQ(hand, before) << "the hand was changed";
}

// GoogleTest takes only letters, digits and underscores in these names and wants each one unique,
// so two descriptions must not differ in punctuation alone: "pair, odd, pair" becomes
// pair__odd__pair.
INSTANTIATE_TEST_SUITE_P(Hands, Named, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(CardCheck, CardOrderNeverMatters) {
    for (const Case& c : kCases) {
        Hand hand = hand_of(c.hand);
        // next_permutation reaches every order only when it starts from the lowest one, under the
        // same comparison. Comparing marks as well as ranks keeps S7 and H7 distinct; by rank
        // alone, orders that merely swap them would be skipped.
        std::sort(hand.begin(), hand.end(), [](const Card& a, const Card& b) {
            return a.number != b.number ? a.number < b.number : a.mark < b.mark;
        });
        // The sorted order is checked before the first step. Five different cards give 120 orders,
        // H5 H5 H2 H9 H13 gives 60, and five copies of one card give a single pass.
        do {
            ASSERT_EQ(CardCheck().card_check(hand), c.name) << c.what;
        } while (std::next_permutation(hand.begin(), hand.end(), [](const Card& a, const Card& b) {
            return a.number != b.number ? a.number < b.number : a.mark < b.mark;
        }));
    }
}

TEST(CardCheck, OnlyFiveCardHandsHaveAName) {
    EXPECT_EQ(CardCheck().card_check({}), "");
    EXPECT_EQ(CardCheck().card_check(hand_of("H1 H10 H11 H12")), "");
    // Six cards that contain a whole royal straight flash still get no name.
    EXPECT_EQ(CardCheck().card_check(hand_of("H1 H10 H11 H12 H13 H9")), "");
}

TEST(CardCheck, EveryHandOfFiveDifferentCardsCountsAsInPoker) {
    std::map<std::string_view, int> count;
    const CardCheck check;
    Hand hand(kHandSize, card[0]);
    // Each index starts one past the previous, so every set of five different cards comes up once,
    // in deck order: 2,598,960 hands, the sum of the counts below.
    for (int a = 0; a < 52; ++a)
        for (int b = a + 1; b < 52; ++b)
            for (int c = b + 1; c < 52; ++c)
                for (int d = c + 1; d < 52; ++d)
                    for (int e = d + 1; e < 52; ++e) {
                        hand = {card[a], card[b], card[c], card[d], card[e]};
                        ++count[check.card_check(hand)];
                    }
    // "straight flash" leaves out the 4 royal ones, 40 - 4 = 36. The empty name gathers 1,098,240
    // single pairs and 1,302,540 hands with nothing.
    const std::map<std::string_view, int> poker = {
        {"Loyal straight flash", 4},
        {"straight flash", 36},
        {"straight", 10200},
        {"flash", 5108},
        {"fullhouse", 3744},
        {"4 cards", 624},
        {"3 cards", 54912},
        {"2 pair", 123552},
        {"", 2400780},
    };
    // Comparing whole maps also fails on a name that is not in the table.
    EXPECT_EQ(count, poker);
}

TEST(CardCheck, AgreesWithTheLiteralRulesOnEveryHandDrawnWithRepetition) {
    const CardCheck check;
    Hand hand(kHandSize, card[0]);
    long hands = 0;
    // Each index starts at the previous one, so cards may repeat, as they can after a card change.
    // Each selection is tried in deck order only.
    for (int a = 0; a < 52; ++a)
        for (int b = a; b < 52; ++b)
            for (int c = b; c < 52; ++c)
                for (int d = c; d < 52; ++d)
                    for (int e = d; e < 52; ++e) {
                        hand = {card[a], card[b], card[c], card[d], card[e]};
                        ++hands;
                        // A plain comparison keeps the loop cheap; FAIL builds its message only on
                        // a mismatch and leaves the test at the first one.
                        if (check.card_check(hand) != literal_card_check(hand)) {
                            FAIL() << "fast: \"" << check.card_check(hand) << "\", literal: \""
                                   << literal_card_check(hand) << "\" for "
                                   << ::testing::PrintToString(hand);
                        }
                    }
    // Choosing 5 of 52 with repetition gives C(56, 5) = 3,819,816, which shows that the loops
    // skipped nothing.
    EXPECT_EQ(hands, 3819816);
}

}  // namespace
