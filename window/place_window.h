// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the top-left corner of a window of `size` goes: at `wanted` where the window fits whole
// on `available`, otherwise the nearest position where it does. Along a side where it is larger
// than `available`, its top-left corner stays on `available`.
QPoint place_window(QPoint wanted, QSize size, QRect available);
