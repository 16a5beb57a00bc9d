// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "application.h"
#include "exit_before_wayland_teardown.h"
#include "main_window.h"
#include "prepare_process.h"

int main(int argc, char* argv[]) {
    prepare_process();
    Application app(argc, argv);
    Main window;
    const int status = app.exec();
    exit_before_wayland_teardown(status);
    return status;
}
