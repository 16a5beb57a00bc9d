// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "prepare_process.h"

#include <QApplication>

#include "assume_96_dpi_without_xft.h"
#include "guard_standard_streams.h"
#include "prefer_xwayland_on_gnome.h"
#include "skip_gtk_platform_theme.h"
#include "skip_opengl_probe.h"
#include "whole_below_96_dpi.h"

void prepare_process() {
    guard_standard_streams();
    skip_opengl_probe();
    prefer_xwayland_on_gnome();
    skip_gtk_platform_theme();
    const int xft_dpi = assume_96_dpi_without_xft();
    // Qt 6 scales to the screen's density, by its exact factor, and loads sharper pictures by
    // itself; Qt 5 must be asked before the application exists, or it rounds a 150 % screen up to
    // 200 %.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    whole_below_96_dpi(xft_dpi);
}
