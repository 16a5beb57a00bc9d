// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "portal_services_later.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
constexpr const char* kVariable = "QT_NO_XDG_DESKTOP_PORTAL";
}

// Qt 6.8 asks the desktop portal for its version as the platform integration is made, which
// connects Qt's default session bus connection there and then: on a stopped bus daemon that
// connection never completes, and once made, the screen-reader bridge reads its status over it
// with blocking calls. The game opens no file dialog, URL or colour picker, the portal's uses.
void keep_portal_services_off_the_bus() { qputenv(kVariable, QByteArrayLiteral("1")); }

// Read only in the services' constructor; a program the game never starts would inherit it.
void end_keeping_portal_services_off() { qunsetenv(kVariable); }
