// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "card.h"

#include <utility>

Engine& process_engine() {
    static Engine engine = [] {
        std::random_device device;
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

std::string face_image_path(const Card& c) {
    return "card/" + std::string(1, c.mark) + std::to_string(c.number) + ".bmp";
}

std::string cover_image_path() { return "card/cover.bmp"; }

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
