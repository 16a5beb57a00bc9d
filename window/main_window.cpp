// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include "announce.h"
#include "card_picture.h"
#include "load_sharp_picture.h"
#include "place_window.h"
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
constexpr QRect kGeometry{500, 100, 330, 200};
constexpr int kGridBottomMargin = 20;
constexpr unsigned long kPauseSeconds = 1;

// What a screen reader says for a position and for the message box.
constexpr const char* kCoverName = "card back";
constexpr const char* kNoPictureName = "no picture";
constexpr const char* kMessageName = "message";
// Between the cards of an announced hand, and before its name.
constexpr const char* kCardSeparator = ", ";
constexpr const char* kNameSeparator = ". ";

// Buttons and boxes are drawn by Fusion, which paints them in the colours the window gives: a dark
// style such as Adwaita-Dark would keep its own dark buttons under our dark text. One for every
// window, owned by the application: a style must outlive the widgets that use it.
QStyle* style_in_our_colours() {
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = QStyleFactory::create("Fusion");
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// A position shows its picture and is named for what it shows, which is nothing of the card where
// the picture could not be read.
void show_picture(QLabel* label, const QPixmap& picture, const QString& name) {
    label->setPixmap(picture);
    label->setAccessibleName(picture.isNull() ? QString(kNoPictureName) : name);
}
}  // namespace

Main::Main() {
    setWindowTitle(kTitle);

    programTitle = new QLabel(kTitle);
    programTitle->setStyleSheet(kTitleStyle);

    // Every widget inside inherits the white unless it sets a background of its own.
    setStyleSheet(kWindowStyle);

    auto* layout = new QVBoxLayout;
    card_row = new QHBoxLayout;
    box_row = new QHBoxLayout;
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
    show_cover();

    QStyle* own_colours = style_in_our_colours();
    int position = 1;
    for (QCheckBox** box : {&cb1, &cb2, &cb3, &cb4, &cb5}) {
        *box = new QCheckBox("change");
        (*box)->setStyle(own_colours);
        // Five boxes all read "change" aloud; the name says which card each one changes.
        (*box)->setAccessibleName(QString("change card %1").arg(position++));
        box_row->addWidget(*box);
    }
    keep_hand_left_to_right();
    announcer = new Announcer(this);
    connect(announcer, &Announcer::readerStarted, this, &Main::describe_boxes);
    // Once the focus has moved on, and the screen reader has heard where to, a box it left
    // learns its card.
    connect(qApp, &QApplication::focusChanged, this, &Main::describe_boxes, Qt::QueuedConnection);
    describe_boxes();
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

    place_on_screen();
    show();
    // Moved to a screen of another density, the window reads its pictures again for that density.
    connect(windowHandle(), &QWindow::screenChanged, this, &Main::show_pictures_again);
}

void Main::game_start() {
    if (closed) {
        return;
    }
    // The highlight of the last card change stays until the next one.
    messageShow->setPlainText(QString());
    data = deal(process_engine());
    card_dislay();
    announce_hand({});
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
    announce_hand(name);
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
    const qreal ratio = devicePixelRatioF();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        show_picture(labels[i], load_sharp_picture(face_image_path(data[i]), ratio),
                     QString::fromStdString(card_name(data[i])));
    }
}

void Main::show_cover() {
    // One back for all five places: read once.
    const QPixmap cover = load_sharp_picture(cover_image_path(), devicePixelRatioF());
    for (QLabel* label : card_labels()) {
        show_picture(label, cover, kCoverName);
    }
}

void Main::show_pictures_again() {
    if (data.empty()) {
        show_cover();
    } else {
        card_dislay();
    }
}

void Main::checkBoxclear() {
    for (QCheckBox* box : check_boxes()) {
        box->setChecked(false);
    }
}

void Main::announce_hand(std::string_view name) {
    if (!QAccessible::isActive()) {
        return;
    }
    QStringList cards;
    for (QLabel* label : card_labels()) {
        cards << label->accessibleName();
    }
    QString line = cards.join(kCardSeparator);
    if (!name.empty()) {
        line += kNameSeparator + QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    }
    announcer->say(line);
    describe_boxes();
}

void Main::describe_boxes() {
    if (!QAccessible::isActive()) {
        return;
    }
    const auto boxes = check_boxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QString card =
            data.empty() ? QString(kCoverName) : QString::fromStdString(card_name(data[i]));
        const QString described = boxes[i]->accessibleDescription();
        // A screen reader speaks a new description of the box in focus, which would say a card
        // of the hand just announced a second time: that box waits until the focus leaves it.
        if (boxes[i]->hasFocus() && !described.isEmpty()) {
            continue;
        }
        // Every change of a description reaches the screen reader: send only real ones.
        if (described != card) {
            boxes[i]->setAccessibleDescription(card);
        }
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

// The starting point, unless that would put part of the window off its screen. The window
// manager's frame is not known before the window is shown, so the place is worked out for the
// window's inside. Where that pushes it to the top of the screen, which is where a window too tall
// for the screen goes, the corner given is the frame's instead, or the title bar would be off the
// screen.
void Main::place_on_screen() {
    ensurePolished();
    const QSize size = geometry().size().expandedTo(minimumSizeHint());
    const QRect available = screen()->availableGeometry();
    const QPoint corner = place_window(kGeometry.topLeft(), size, available);
    if (corner.y() > available.top()) {
        setGeometry(QRect(corner, size));
    } else {
        resize(size);
        // Before the window exists, move() places its frame.
        move(corner);
    }
}

// Positions 1 to 5 run left to right in any layout direction, as the trace line lists them; the
// rest of the window follows the direction. A box layout mirrors itself in a right-to-left widget,
// so the two rows are given the direction that mirrors back.
void Main::keep_hand_left_to_right() {
    const auto direction = isRightToLeft() ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight;
    card_row->setDirection(direction);
    box_row->setDirection(direction);
}

void Main::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange && card_row != nullptr) {
        keep_hand_left_to_right();
    }
    QMainWindow::changeEvent(event);
}

void Main::set_flag(int position, int state) {
    check_box_list[position - 1] = state == Qt::Checked;
}
