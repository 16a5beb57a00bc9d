// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "place_window.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
// Along one side: the nearest start from which `length` ends by `end`, but never before `start`.
int place(int wanted, int length, int start, int end) {
    return std::max(start, std::min(wanted, end - length));
}
}  // namespace

QPoint place_window(QPoint wanted, QSize size, QRect available) {
    // Each side on its own: the nearest point of a rectangle is the nearest along each axis.
    return {
        place(wanted.x(), size.width(), available.left(), available.left() + available.width()),
        place(wanted.y(), size.height(), available.top(), available.top() + available.height())};
}

// The window manager's frame is not known before the window is shown, so the place is worked out
// for the window's inside. Where that puts the window at the top of the screen, as for one taller
// than the screen, the corner is given to the frame instead, or the title bar would be off the
// screen.
void place_on_screen(QWidget* window, QPoint wanted) {
    window->ensurePolished();
    const QSize size = window->geometry().size().expandedTo(window->minimumSizeHint());
    const QRect available = window->screen()->availableGeometry();
    const QPoint corner = place_window(wanted, size, available);
    if (corner.y() > available.top()) {
        window->setGeometry(QRect(corner, size));
    } else {
        window->resize(size);
        // Before the window exists, move() places its frame.
        window->move(corner);
    }
}
