// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "write_to_stdout.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Set while standard output ends in part of a line: a short write, as on a full disk, left the
// rest of it behind.
bool torn = false;

// Writes what standard output takes at once and returns how many bytes that was. Straight to the
// descriptor, unbuffered: a reader sees each line as it happens, and a failed write leaves no
// stdio state behind. SIGPIPE is the caller's to ignore. A pipe whose reader has stopped reading
// fills up, and a blocking write would then freeze the window for good: the rest is dropped.
std::size_t put(const char* p, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        const int ready = ::poll(&out, 1, 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (out.revents & POLLOUT) == 0) {
            break;
        }
        const ssize_t written = ::write(STDOUT_FILENO, p + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return done;
}

}  // namespace

void write_to_stdout(const std::string& text) {
    // A torn line is ended before anything else is written, so that whatever follows it stands on
    // a line of its own. Until that line end gets out, nothing else is written.
    if (torn) {
        if (put("\n", 1) == 0) {
            return;
        }
        torn = false;
    }
    const std::size_t done = put(text.data(), text.size());
    torn = done > 0 && text[done - 1] != '\n';
}
