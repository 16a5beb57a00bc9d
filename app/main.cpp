// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <chrono>

#include "adjustment.h"
#include "application.h"
#include "close_on_signals.h"
#include "main_window.h"
#include "prepare_process.h"
#include "write_to_stdout.h"

namespace {
// How long lines a paused reader has not taken may keep a closed game alive.
constexpr std::chrono::seconds kLastLinesTime{2};
}  // namespace

int main(int argc, char* argv[]) {
    prepare_process();
    Application app(argc, argv);
    close_on_signals();
    Main window;
    const int status = app.exec();
    // The window is gone already: only the trace may still wait for its reader.
    finish_writing_stdout(kLastLinesTime);
    end_by_caught_signal();
    adjust_qt_leaving(status);
    return status;
}
