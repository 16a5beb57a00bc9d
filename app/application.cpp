// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "application.h"

#include "adjustment.h"
#include "desktop_identity.h"

Application::Application(int& argc, char** argv) : ExitWithoutDisplay(), QApplication(argc, argv) {
    // Qt's fatal errors from now on are not about the display: Qt's own handling returns.
    ExitWithoutDisplay::end();
    set_desktop_identity();
    adjust_qt_once_built();
}
