// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "own_colours.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

QStyle* style_in_our_colours() {
    // A style must outlive the widgets that use it: the application owns it, and a window opened
    // after another has gone finds it still there.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = QStyleFactory::create("Fusion");
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
