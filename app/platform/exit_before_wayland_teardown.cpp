// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "exit_before_wayland_teardown.h"

#include <QGuiApplication>
#include <QLatin1String>
#include <QString>
#include <cstdlib>

// Qt's Wayland client (Qt 6, and Debian's Qt 5 with its threaded event reading) can deadlock as
// the application is destroyed. Its event thread, told to stop just after the main thread has
// prepared a read for it, leaves without cancelling that read; the frame-queue thread then waits
// in wl_display_read_events for that reader forever, and the main thread waits for it. The game
// keeps nothing that a teardown would save, and its trace line went straight to the descriptor,
// so it leaves before the teardown; the compositor and the buses drop what it held when its
// sockets close.
void exit_before_wayland_teardown(int status) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    std::_Exit(status);
}
