// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>
#include <optional>

#include "assume_96_dpi_without_xft.h"
#include "desktop_identity.h"
#include "exit_without_display.h"
#include "main_window.h"
#include "skip_opengl_probe.h"
#include "write_to_stdout.h"

int main(int argc, char* argv[]) {
    guard_standard_streams();
    skip_opengl_probe();
    assume_96_dpi_without_xft();
    // Qt 6 scales to the screen's density, by its exact factor, and loads sharper pictures by
    // itself; Qt 5 must be asked before the application exists, or it rounds a 150 % screen up to
    // 200 %.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
    // Finding no display is a plain failure, not a crash, while the application is being built.
    std::optional<ExitWithoutDisplay> without_display(std::in_place);
    QApplication app(argc, argv);
    without_display.reset();
    set_desktop_identity();
    Main window;
    return app.exec();
}
