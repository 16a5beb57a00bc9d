// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "application.h"

#include "desktop_identity.h"
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include "register_on_accessibility_bus.h"
#endif

Application::Application(int& argc, char** argv) : ExitWithoutDisplay(), QApplication(argc, argv) {
    // Qt's fatal errors from now on are not about the display: Qt's own handling returns.
    ExitWithoutDisplay::end();
    set_desktop_identity();
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    register_on_accessibility_bus();
#endif
}
