// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "left_to_right.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>
#include <utility>

KeepLeftToRight::KeepLeftToRight(QWidget* window, std::vector<QBoxLayout*> rows)
    : QObject(window), window(window), rows(std::move(rows)) {
    apply();
    window->installEventFilter(this);
}

bool KeepLeftToRight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && event->type() == QEvent::LayoutDirectionChange) apply();
    return QObject::eventFilter(watched, event);
}

// A box layout mirrors itself in a right-to-left widget, so each row is given the direction that
// mirrors back.
void KeepLeftToRight::apply() {
    const auto direction =
        window->isRightToLeft() ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight;
    for (QBoxLayout* row : rows) {
        row->setDirection(direction);
    }
}
