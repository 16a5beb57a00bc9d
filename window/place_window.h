// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a window opens on its screen: whole on the screen's free area, as near as it can be to
// where it was asked to open.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the top-left corner of a window of `size` goes: at `wanted` where the window fits whole
// on `available`, otherwise the nearest position where it does. Along a side where it is larger
// than `available`, its top-left corner stays on `available`.
QPoint place_window(QPoint wanted, QSize size, QRect available);

// Sizes `window` to its contents and moves it to where place_window puts it on its screen. Call
// once, before the window is first shown.
void place_on_screen(QWidget* window, QPoint wanted);
