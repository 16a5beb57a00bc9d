// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes each argument as a trace line through the program's writer, with the process's streams
// guarded as the program guards them. Then, where descriptor 3 is open, tells it how many bytes
// still wait for standard output; waits for the end of standard input; and finishes as the
// program does. The tests run it as another user, on a terminal that user may not open.
#include <unistd.h>

#include <chrono>
#include <string>

#include "guard_standard_streams.h"
#include "write_to_stdout.h"

namespace {
constexpr int kReportFd = 3;
constexpr std::chrono::seconds kLastLinesTime{2};
}  // namespace

int main(int argc, char* argv[]) {
    guard_standard_streams();
    for (int i = 1; i < argc; ++i)
        write_to_stdout(std::string(argv[i]) + "\n");
    const std::string waiting = std::to_string(waiting_for_stdout()) + "\n";
    if (::write(kReportFd, waiting.data(), waiting.size()) > 0) ::close(kReportFd);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    finish_writing_stdout(kLastLinesTime);
    return 0;
}
