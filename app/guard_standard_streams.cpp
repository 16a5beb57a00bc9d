// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "guard_standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

void guard_standard_streams() {
    // With SIGPIPE and SIGXFSZ ignored, write() fails with EPIPE or EFBIG, or is short, and the
    // trace writer treats either like a full disk.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // open() takes the lowest free descriptor: a closed 0, 1 or 2 is filled now, so that no file
    // or socket Qt opens later takes its number and receives the trace.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}
