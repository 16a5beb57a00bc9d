// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "whole_below_96_dpi.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace {
// The density of a scale of exactly 100 %, Qt's base on every desktop platform.
constexpr int kBaseDpi = 96;
}  // namespace

int qt5_density(const QByteArray& font_dpi, int xft_dpi) {
    // As qEnvironmentVariableIntValue reads it: the same call, prefixes for hexadecimal and octal
    // included.
    bool ok = false;
    const int forced = font_dpi.toInt(&ok, 0);
    if (ok && forced > 0) return forced;
    return xft_dpi > 0 ? xft_dpi : 0;
}

Qt::HighDpiScaleFactorRoundingPolicy qt5_rounding_policy(int dpi) {
    // Rounded, the factor of 72 to 95 dpi is 1 (Qt clamps anything lower to 1 too).
    return dpi > 0 && dpi < kBaseDpi ? Qt::HighDpiScaleFactorRoundingPolicy::Round
                                     : Qt::HighDpiScaleFactorRoundingPolicy::PassThrough;
}

void whole_below_96_dpi(int xft_dpi) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        qt5_rounding_policy(qt5_density(qgetenv("QT_FONT_DPI"), xft_dpi)));
#else
    Q_UNUSED(xft_dpi)
#endif
}
