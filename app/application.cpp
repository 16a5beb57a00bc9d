// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "application.h"

#include "desktop_font.h"
#include "desktop_identity.h"
#include "register_on_accessibility_bus.h"

Application::Application(int& argc, char** argv) : ExitWithoutDisplay(), QApplication(argc, argv) {
    // Qt's fatal errors from now on are not about the display: Qt's own handling returns.
    ExitWithoutDisplay::end();
    set_desktop_identity();
    register_on_accessibility_bus();
    use_desktop_font();
}
