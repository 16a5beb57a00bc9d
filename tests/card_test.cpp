// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "card.h"
#include "card_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "hand_notation.h"

namespace {

int deck_index(const Card& c) {
    return static_cast<int>(std::find(card.begin(), card.end(), c) - card.begin());
}

TEST(Deck, HoldsEachCardOnceSuitBySuitAceFirst) {
    std::set<std::pair<char, int>> seen;
    for (const Card& c : card)
        seen.insert({c.mark, c.number});
    EXPECT_EQ(seen.size(), 52u);

    EXPECT_EQ(card[0], (Card{'S', 1}));
    EXPECT_EQ(card[12], (Card{'S', 13}));
    EXPECT_EQ(card[13], (Card{'H', 1}));
    EXPECT_EQ(card[26], (Card{'C', 1}));
    EXPECT_EQ(card[39], (Card{'D', 1}));
    EXPECT_EQ(card[51], (Card{'D', 13}));
    for (std::size_t i = 0; i < card.size(); ++i) {
        EXPECT_EQ(card[i].mark, "SHCD"[i / 13]) << i;
        EXPECT_EQ(card[i].number, static_cast<int>(i % 13) + 1) << i;
    }
}

TEST(Deal, FiveDifferentCardsEveryCardInEveryPositionEvenly) {
    Engine engine(20261215);
    constexpr int kDeals = 52000;
    std::array<std::array<int, 52>, kHandSize> seen{};
    for (int n = 0; n < kDeals; ++n) {
        const Hand hand = deal(engine);
        ASSERT_EQ(hand.size(), 5u);
        for (int i = 0; i < kHandSize; ++i) {
            for (int j = i + 1; j < kHandSize; ++j)
                ASSERT_NE(hand[i], hand[j]) << "deal " << n;
            const int index = deck_index(hand[i]);
            ASSERT_LT(index, 52) << "not a card of the deck";
            ++seen[i][index];
        }
    }
    // 1,000 expected per cell, standard deviation about 31: a biased pick is far outside this.
    for (int position = 0; position < kHandSize; ++position)
        for (int index = 0; index < 52; ++index) {
            EXPECT_GT(seen[position][index], 850)
                << ::testing::PrintToString(card[index]) << " at " << position;
            EXPECT_LT(seen[position][index], 1150)
                << ::testing::PrintToString(card[index]) << " at " << position;
        }
}

TEST(Deal, DiffersFromRunToRunAndBetweenSeeds) {
    Engine a(1), b(2);
    EXPECT_NE(deal(a), deal(b));
    // The program's own engine is seeded from the system, so two deals in a row almost never match.
    EXPECT_NE(deal(process_engine()), deal(process_engine()));
}

// The program's engine is seeded afresh in every process: with a fixed seed, or one read from a
// clock that counts seconds, processes started together would deal alike. Two uniform deals of
// five cards in order match once in 311,875,200, so five processes all dealing differently fail
// this by chance next to never.
TEST(Deal, EachFreshProcessDealsDifferently) {
    std::set<std::string> deals;
    constexpr int kProcesses = 5;
    for (int n = 0; n < kProcesses; ++n) {
        FILE* out = ::popen("'" PRINT_DEAL "'", "r");
        ASSERT_NE(out, nullptr);
        std::array<char, 256> line{};
        const bool read = std::fgets(line.data(), line.size(), out) != nullptr;
        ASSERT_EQ(::pclose(out), 0);
        ASSERT_TRUE(read);
        // A trace line of five different cards of the deck: read back, it is written alike.
        Hand hand(kHandSize);
        const int fields = std::sscanf(
            line.data(), "[['%c', %d], ['%c', %d], ['%c', %d], ['%c', %d], ['%c', %d]]",
            &hand[0].mark, &hand[0].number, &hand[1].mark, &hand[1].number, &hand[2].mark,
            &hand[2].number, &hand[3].mark, &hand[3].number, &hand[4].mark, &hand[4].number);
        ASSERT_EQ(fields, 2 * kHandSize) << line.data();
        ASSERT_EQ(to_string(hand) + "\n", line.data());
        for (int i = 0; i < kHandSize; ++i) {
            ASSERT_LT(deck_index(hand[i]), 52) << line.data();
            for (int j = i + 1; j < kHandSize; ++j)
                ASSERT_NE(hand[i], hand[j]) << line.data();
        }
        deals.insert(line.data());
    }
    EXPECT_EQ(deals.size(), std::size_t(kProcesses)) << ::testing::PrintToString(deals);
}

TEST(Draw, ReachesEveryCardAndMayRepeatOneInTheHand) {
    Engine engine(7);
    const Hand hand = deal(engine);
    std::array<int, 52> seen{};
    bool repeated = false;
    for (int n = 0; n < 52000; ++n) {
        const Card c = draw(engine);
        ++seen[deck_index(c)];
        repeated |= std::find(hand.begin(), hand.end(), c) != hand.end();
    }
    EXPECT_TRUE(repeated);
    for (int index = 0; index < 52; ++index) {
        EXPECT_GT(seen[index], 850) << ::testing::PrintToString(card[index]);
        EXPECT_LT(seen[index], 1150) << ::testing::PrintToString(card[index]);
    }
}

TEST(ImagePath, RankInDecimalWithoutPadding) {
    const std::pair<Card, const char*> cases[] = {
        {{'S', 1}, "card/S1.bmp"},   {{'H', 9}, "card/H9.bmp"},   {{'H', 10}, "card/H10.bmp"},
        {{'C', 11}, "card/C11.bmp"}, {{'D', 13}, "card/D13.bmp"}, {{'S', 13}, "card/S13.bmp"},
    };
    for (const auto& [c, path] : cases)
        EXPECT_EQ(face_image_path(c), path);
    EXPECT_EQ(cover_image_path(), "card/cover.bmp");
}

TEST(ImagePath, SharpPictureSitsBesideTheSmallOne) {
    EXPECT_EQ(sharp_image_path(face_image_path({'H', 10})), "card/H10@2x.bmp");
    EXPECT_EQ(sharp_image_path(cover_image_path()), "card/cover@2x.bmp");
    EXPECT_EQ(sharp_image_path("S1.bmp"), "S1@2x.bmp");
    // A dot in a folder name is no suffix.
    EXPECT_EQ(sharp_image_path("my.cards/S1"), "my.cards/S1@2x");
}

TEST(CardName, RankThenSuitAsSpoken) {
    const std::pair<Card, const char*> cases[] = {
        {{'S', 1}, "ace of spades"},    {{'H', 10}, "10 of hearts"},
        {{'C', 2}, "2 of clubs"},       {{'D', 11}, "jack of diamonds"},
        {{'H', 12}, "queen of hearts"}, {{'S', 13}, "king of spades"},
    };
    for (const auto& [c, name] : cases)
        EXPECT_EQ(card_name(c), name);
}

TEST(TraceLine, BracketedMarksAndNumbersInPositionOrder) {
    EXPECT_EQ(to_string(hand_of("S1 H10 C5 D13 S7")),
              "[['S', 1], ['H', 10], ['C', 5], ['D', 13], ['S', 7]]");
    EXPECT_EQ(to_string(hand_of("D2 D2 D2 D2 D2")),
              "[['D', 2], ['D', 2], ['D', 2], ['D', 2], ['D', 2]]");
}

}  // namespace
