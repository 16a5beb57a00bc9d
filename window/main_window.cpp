// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include "load_picture.h"
#include "write_to_stdout.h"

namespace {
constexpr const char* kTitle = "Vantresk";
constexpr const char* kTitleStyle = "font: 30pt Cambria";
constexpr const char* kWindowStyle = "background-color:white";
constexpr const char* kChangeButtonStyle = "background-color:lightgreen";
constexpr const char* kNewGameButtonStyle = "background-color:lightblue";
constexpr const char* kMessageStyle = "font: 10pt";
constexpr const char* kMessagePlainStyle = "background-color:white";
constexpr const char* kMessageHighlightStyle = "font: 20pt Cambria; background-color:#CCFFFF";
constexpr QRect kGeometry{500, 100, 330, 200};
constexpr int kGridBottomMargin = 20;
constexpr unsigned long kPauseSeconds = 1;
}  // namespace

Main::Main() {
    setWindowTitle(kTitle);

    programTitle = new QLabel(kTitle);
    programTitle->setStyleSheet(kTitleStyle);

    // No selector: every widget inside inherits the white unless it sets a background of its own.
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

    // One back for all five places: read once.
    const QPixmap cover = load_picture(cover_image_path());
    for (QLabel** label : {&card1, &card2, &card3, &card4, &card5}) {
        *label = new QLabel;
        (*label)->setPixmap(cover);
        card_row->addWidget(*label);
    }

    for (QCheckBox** box : {&cb1, &cb2, &cb3, &cb4, &cb5}) {
        *box = new QCheckBox("change");
        box_row->addWidget(*box);
    }
    connect(cb1, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction1);
    connect(cb2, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction2);
    connect(cb3, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction3);
    connect(cb4, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction4);
    connect(cb5, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction5);
    check_box_list.fill(false);

    auto* change_button = new QPushButton("card change");
    change_button->setStyleSheet(kChangeButtonStyle);
    grid->addWidget(change_button, 0, 0);
    connect(change_button, &QPushButton::clicked, this, &Main::replace_card);

    auto* new_game_button = new QPushButton("New Game");
    new_game_button->setStyleSheet(kNewGameButtonStyle);
    grid->addWidget(new_game_button, 2, 0);
    connect(new_game_button, &QPushButton::clicked, this, &Main::game_start);

    messageShow = new QTextEdit;
    messageShow->setStyleSheet(kMessageStyle);
    grid->addWidget(messageShow, 0, 1, 3, 3);

    container = new QWidget;
    container->setLayout(layout);
    setCentralWidget(container);
    show();
}

void Main::game_start() {
    if (closed) {
        return;
    }
    // The highlight of the last card change stays until the next one.
    messageShow->setPlainText(QString());
    data = deal(process_engine());
    card_dislay();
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
    messageShow->setPlainText(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    if (!name.empty()) {
        congratulation();
    }
    checkBoxclear();
    write_to_stdout(to_string(data) + "\n");
}

void Main::pause() { QThread::sleep(kPauseSeconds); }

void Main::card_dislay() {
    const auto labels = card_labels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i]->setPixmap(load_picture(face_image_path(data[i])));
    }
}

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
