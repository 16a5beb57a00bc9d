// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <string_view>
#include <thread>

#include "announce.h"
#include "left_to_right.h"
#include "own_colours.h"
#include "place_window.h"
#include "show_cards.h"
#include "write_to_stdout.h"

namespace {
constexpr const char* kTitle = "Vantresk";
constexpr const char* kTitleStyle = "font: 30pt Cambria";
// Every background the window sets comes with its text colour, the light theme's own, so that a
// dark palette or style cannot put light text on it. The type selector matters: an application
// style sheet's QWidget rule would otherwise win over a rule without one.
constexpr const char* kWindowStyle =
    "background-color:white; color:black;"
    " selection-background-color:#308cc6; selection-color:white";
constexpr const char* kChangeButtonStyle = "background-color:lightgreen; color:black";
constexpr const char* kNewGameButtonStyle = "background-color:lightblue; color:black";
constexpr const char* kMessageStyle = "font: 10pt";
constexpr const char* kMessagePlainStyle = "background-color:white; color:black";
constexpr const char* kMessageHighlightStyle =
    "font: 20pt Cambria; background-color:#CCFFFF; color:black";
constexpr const char* kMessageName = "message";
constexpr QRect kGeometry{500, 100, 330, 200};
constexpr int kGridBottomMargin = 20;
constexpr std::chrono::seconds kPause{1};
}  // namespace

Main::Main() {
    setWindowTitle(kTitle);

    programTitle = new QLabel(kTitle);
    programTitle->setStyleSheet(kTitleStyle);

    // Every widget inside inherits the white unless it sets a background of its own.
    setStyleSheet(kWindowStyle);

    auto* layout = new QVBoxLayout;
    auto* card_row = new QHBoxLayout;
    auto* box_row = new QHBoxLayout;
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, kGridBottomMargin);

    layout->addWidget(programTitle);
    layout->addLayout(card_row);
    layout->addLayout(box_row);
    layout->addLayout(grid);

    // Only a starting point: the layout's minimum size grows the window to fit the cards.
    setGeometry(kGeometry);

    for (QLabel** label : {&card1, &card2, &card3, &card4, &card5}) {
        *label = new QLabel;
        card_row->addWidget(*label);
    }
    card_dislay();

    QStyle* own_colours = style_in_our_colours();
    int position = 1;
    for (QCheckBox** box : {&cb1, &cb2, &cb3, &cb4, &cb5}) {
        *box = new QCheckBox("change");
        (*box)->setStyle(own_colours);
        // Five boxes all read "change" aloud; the name says which card each one changes.
        (*box)->setAccessibleName(QString("change card %1").arg(position++));
        box_row->addWidget(*box);
    }
    // Positions 1 to 5 run left to right, as the trace line lists them.
    new KeepLeftToRight(this, {card_row, box_row});
    announcer = new Announcer(this, card_labels(), check_boxes());
    // stateChanged(int) is deprecated from Qt 6.9; its successor passes a Qt::CheckState, which the
    // slots take as the int they always had.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    constexpr auto kBoxChanged = &QCheckBox::checkStateChanged;
#else
    constexpr auto kBoxChanged = &QCheckBox::stateChanged;
#endif
    connect(cb1, kBoxChanged, this, &Main::checkBoxChangedAction1);
    connect(cb2, kBoxChanged, this, &Main::checkBoxChangedAction2);
    connect(cb3, kBoxChanged, this, &Main::checkBoxChangedAction3);
    connect(cb4, kBoxChanged, this, &Main::checkBoxChangedAction4);
    connect(cb5, kBoxChanged, this, &Main::checkBoxChangedAction5);
    check_box_list.fill(false);

    auto* change_button = new QPushButton("card change");
    change_button->setStyle(own_colours);
    change_button->setStyleSheet(kChangeButtonStyle);
    grid->addWidget(change_button, 0, 0);
    connect(change_button, &QPushButton::clicked, this, &Main::replace_card);

    auto* new_game_button = new QPushButton("New Game");
    new_game_button->setStyle(own_colours);
    new_game_button->setStyleSheet(kNewGameButtonStyle);
    grid->addWidget(new_game_button, 2, 0);
    connect(new_game_button, &QPushButton::clicked, this, &Main::game_start);
    // Ctrl+N, without a mnemonic that would underline a letter of the button.
    auto* new_game_key = new QShortcut(QKeySequence::New, this);
    connect(new_game_key, &QShortcut::activated, new_game_button, &QPushButton::click);

    messageShow = new QTextEdit;
    messageShow->setStyleSheet(kMessageStyle);
    messageShow->setAccessibleName(kMessageName);
    // Tab moves on rather than typing a tab: the box must not trap a player without a mouse.
    messageShow->setTabChangesFocus(true);
    grid->addWidget(messageShow, 0, 1, 3, 3);

    container = new QWidget;
    container->setLayout(layout);
    setCentralWidget(container);

    // The order of play: the boxes, card change, New Game, then the message.
    const std::array<QWidget*, 8> tab_order{
        cb1, cb2, cb3, cb4, cb5, change_button, new_game_button, messageShow};
    for (std::size_t i = 1; i < tab_order.size(); ++i) {
        setTabOrder(tab_order[i - 1], tab_order[i]);
    }

    place_on_screen(this, kGeometry.topLeft());
    show();
    // Moved to a screen of another density, the window reads its pictures again for that density.
    connect(windowHandle(), &QWindow::screenChanged, this, &Main::card_dislay);
}

void Main::game_start() {
    if (closed) {
        return;
    }
    // The highlight of the last card change stays until the next one.
    messageShow->setPlainText(QString());
    data = deal(process_engine());
    card_dislay();
    announcer->hand_shown(data, {});
}

void Main::replace_card() {
    if (data.empty() || closed) {
        return;
    }
    // Setting a style sheet re-polishes the box even when nothing changes, and most hands leave
    // it plain: skip the no-op.
    if (messageShow->styleSheet() != kMessagePlainStyle) {
        messageShow->setStyleSheet(kMessagePlainStyle);
    }

    for (int position = kHandSize; position >= 1; --position) {
        if (check_box_list[position - 1]) {
            data[position - 1] = draw(process_engine());
        }
    }
    pause();

    card_dislay();
    const std::string_view name = check.card_check(data);
    // A screen reader takes the window's events in turn: the hand goes before the rest.
    announcer->hand_shown(data, name);
    messageShow->setPlainText(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    if (!name.empty()) {
        congratulation();
    }
    checkBoxclear();
    write_to_stdout(to_string(data) + "\n");
}

// The user interface thread itself sleeps: nothing on the window may change meanwhile, and the
// trace has a thread of its own.
void Main::pause() { std::this_thread::sleep_for(kPause); }

void Main::card_dislay() { show_cards(card_labels(), data, devicePixelRatioF()); }

void Main::checkBoxclear() {
    for (QCheckBox* box : check_boxes()) {
        box->setChecked(false);
    }
}

void Main::congratulation() { messageShow->setStyleSheet(kMessageHighlightStyle); }

void Main::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    closed = event->isAccepted();
}

void Main::checkBoxChangedAction1(int state) { set_flag(1, state); }
void Main::checkBoxChangedAction2(int state) { set_flag(2, state); }
void Main::checkBoxChangedAction3(int state) { set_flag(3, state); }
void Main::checkBoxChangedAction4(int state) { set_flag(4, state); }
void Main::checkBoxChangedAction5(int state) { set_flag(5, state); }

void Main::set_flag(int position, int state) {
    check_box_list[position - 1] = state == Qt::Checked;
}
