// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the screen reader is told of the game, and when: the hand after each deal and card change,
// said wherever the keyboard focus is without anything changing on the screen, and for each box
// the card it would change. Where no screen reader listens, it does nothing.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <array>
#include <string_view>

#include "card.h"

class QCheckBox;
class QLabel;
class QWidget;

class Announcer : public QObject, public QAccessible::ActivationObserver {
    Q_OBJECT

public:
    // Speaks for `window`, which owns the announcer, of the hand in `positions` and of `boxes`.
    Announcer(QWidget* window, const std::array<QLabel*, kHandSize>& positions,
              const std::array<QCheckBox*, kHandSize>& boxes);
    ~Announcer() override;

    // A hand is shown: the five cards, left to right by the names their positions carry, then
    // `name` if the hand has one. A deal passes no name.
    void hand_shown(const Hand& hand, std::string_view name);

    // The line said last.
    QString text() const { return last; }

    void accessibilityActiveChanged(bool active) override;

private:
    // Queues `line` for the screen reader, politely: it does not cut short what is being said.
    void say(const QString& line);
    // Gives each box the card it would change as its description.
    void describe_boxes();

    std::array<QLabel*, kHandSize> positions;
    std::array<QCheckBox*, kHandSize> boxes;
    // The hand shown last; empty before the first deal.
    Hand hand;
    QString last;
};
