// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "place_window.h"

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
