// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The row of the platform table that keeps Qt 6.8's platform services off the session bus while
// the application is built: QT_NO_XDG_DESKTOP_PORTAL=1 before it, taken away again once it is.
// Called only where the row applies (adjustments.cpp), so the user's own value is never touched.
void keep_portal_services_off_the_bus();
void end_keeping_portal_services_off();
