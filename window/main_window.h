// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game's one window: the hand, the five "change" boxes, the buttons and the message box.
#pragma once

#include <QMainWindow>
#include <array>

#include "card.h"
#include "card_check.h"

class Announcer;
class QCheckBox;
class QCloseEvent;
class QLabel;
class QTextEdit;
class QWidget;

class Main : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window, wires its buttons and boxes, and shows it with five card backs.
    Main();

public slots:
    // New Game: deals five different cards and shows them. The deal is never named.
    void game_start();
    // card change: replaces the ticked cards, waits a second, then shows, names and traces the
    // hand.
    void replace_card();

    void checkBoxChangedAction1(int state);
    void checkBoxChangedAction2(int state);
    void checkBoxChangedAction3(int state);
    void checkBoxChangedAction4(int state);
    void checkBoxChangedAction5(int state);

protected:
    // The one-second wait of a card change. It blocks the event loop on purpose: the window
    // neither repaints nor takes input until the new hand is shown all at once. Trace lines a
    // paused reader has not taken go out meanwhile.
    virtual void pause();

    // Shows the face of each card of `data` in its position, or the backs before the first deal.
    void card_dislay();
    // Unchecks the five boxes; their own slots clear the flags.
    void checkBoxclear();
    // Highlights the message box for a named hand.
    void congratulation();

    // A close ends the game. Input queued behind it, such as clicks made during a card change's
    // pause, still reaches the hidden window before the application quits: it must do nothing.
    void closeEvent(QCloseEvent* event) override;

    CardCheck check;
    Hand data;
    // Entry N-1 is true exactly while box N is checked.
    std::array<bool, kHandSize> check_box_list{};

    QLabel* programTitle = nullptr;
    QLabel* card1 = nullptr;
    QLabel* card2 = nullptr;
    QLabel* card3 = nullptr;
    QLabel* card4 = nullptr;
    QLabel* card5 = nullptr;
    QCheckBox* cb1 = nullptr;
    QCheckBox* cb2 = nullptr;
    QCheckBox* cb3 = nullptr;
    QCheckBox* cb4 = nullptr;
    QCheckBox* cb5 = nullptr;
    QTextEdit* messageShow = nullptr;
    QWidget* container = nullptr;

    std::array<QLabel*, kHandSize> card_labels() const {
        return {card1, card2, card3, card4, card5};
    }
    std::array<QCheckBox*, kHandSize> check_boxes() const { return {cb1, cb2, cb3, cb4, cb5}; }

private:
    void set_flag(int position, int state);

    Announcer* announcer = nullptr;
    bool closed = false;
};
