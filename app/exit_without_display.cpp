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
    // write(2) rather than stdio, and _Exit rather than exit: Qt is half built, and neither
    // buffers nor atexit handlers nor static destructors may touch it on the way out.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
    std::_Exit(EXIT_FAILURE);
}

}  // namespace

ExitWithoutDisplay::ExitWithoutDisplay() { qt_handler = qInstallMessageHandler(handle); }

ExitWithoutDisplay::~ExitWithoutDisplay() { end(); }

void ExitWithoutDisplay::end() {
    if (ended) return;
    qInstallMessageHandler(qt_handler);
    ended = true;
}
