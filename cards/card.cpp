// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "card.h"

#include <utility>

// Deals hands and draws single cards from the constant deck with the engine the caller passes, and
// turns cards into spoken names or trace text. process_engine returns one shared engine by
// reference, so each number taken from it moves the sequence on for later callers. The deck itself
// is not altered, so a card drawn once can be drawn again.
Engine& process_engine() {
    static Engine engine = [] {
        std::random_device device;
        // One 32-bit device value could start at most 2^32 different sequences; four are mixed
        // over the engine's whole state.
        std::seed_seq seed{device(), device(), device(), device()};
        return Engine(seed);
    }();
    return engine;
}

Hand deal(Engine& engine) {
    // A partial Fisher-Yates shuffle: the first five of a uniformly shuffled deck are a uniform
    // sample of five distinct cards, already in random order.
    std::array<Card, card.size()> pool = card;
    Hand hand;
    hand.reserve(kHandSize);
    for (std::size_t i = 0; i < kHandSize; ++i) {
        // The range starts at i, so a card already placed cannot be picked again: the last pick, i
        // = 4, is among 4 to 51.
        std::uniform_int_distribution<std::size_t> pick(i, pool.size() - 1);
        std::swap(pool[i], pool[pick(engine)]);
        hand.push_back(pool[i]);
    }
    return hand;
}

Card draw(Engine& engine) {
    std::uniform_int_distribution<std::size_t> pick(0, card.size() - 1);
    return card[pick(engine)];
}

std::string card_name(const Card& c) {
    std::string rank;
    switch (c.number) {
        case 1: rank = "ace"; break;
        case 11: rank = "jack"; break;
        case 12: rank = "queen"; break;
        case 13: rank = "king"; break;
        default: rank = std::to_string(c.number); break;
    }
    const char* suit = c.mark == 'S'   ? "spades"
                       : c.mark == 'H' ? "hearts"
                       : c.mark == 'C' ? "clubs"
                                       : "diamonds";
    return rank + " of " + suit;
}

std::string to_string(const Card& c) {
    return "['" + std::string(1, c.mark) + "', " + std::to_string(c.number) + "]";
}

std::string to_string(const Hand& hand) {
    std::string line = "[";
    for (std::size_t i = 0; i < hand.size(); ++i) {
        if (i > 0) {
            line += ", ";
        }
        line += to_string(hand[i]);
    }
    line += "]";
    return line;
}
