// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "write_to_stdout.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

void write_to_stdout(const std::string& text) {
    // Straight to the descriptor, unbuffered: a reader sees each line as it happens, and a failed
    // write leaves no stdio state behind. SIGPIPE is the caller's to ignore. A pipe whose reader
    // has stopped reading fills up, and a blocking write would then freeze the window for good:
    // write only what the descriptor takes at once, and drop the rest.
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        const int ready = ::poll(&out, 1, 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (out.revents & POLLOUT) == 0) {
            return;
        }
        const ssize_t written = ::write(STDOUT_FILENO, p, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
}
