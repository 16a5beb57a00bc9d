// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <csignal>

#include "desktop_identity.h"
#include "main_window.h"
#include "skip_opengl_probe.h"

namespace {
// The trace line must never take the game down: a reader that has gone away turns into a failed
// write instead of SIGPIPE, and a closed standard descriptor is parked on /dev/null so that no file
// or socket Qt opens later can take its number and receive the trace.
void guard_standard_streams() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}
}  // namespace

int main(int argc, char* argv[]) {
    guard_standard_streams();
    skip_opengl_probe();
    // Qt 6 scales to the screen's density, by its exact factor, and loads sharper pictures by
    // itself; Qt 5 must be asked before the application exists, or it rounds a 150 % screen up to
    // 200 %.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
    QApplication app(argc, argv);
    set_desktop_identity();
    Main window;
    return app.exec();
}
