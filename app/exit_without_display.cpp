// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "exit_without_display.h"

#include <unistd.h>

#include <QtGlobal>
#include <cstdlib>
#include <cstring>

namespace {

QtMessageHandler qt_handler = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qt_handler) qt_handler(type, context, message);
    if (type != QtFatalMsg) return;
    static const char line[] =
        "vantresk: cannot open the window: no display or windowing system could be reached\n";
    // Written at once and unbuffered, and left by _Exit: Qt is half built, and nothing of it may
    // run again on the way out.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

ExitWithoutDisplay::ExitWithoutDisplay() { qt_handler = qInstallMessageHandler(handle); }

ExitWithoutDisplay::~ExitWithoutDisplay() { qInstallMessageHandler(qt_handler); }
