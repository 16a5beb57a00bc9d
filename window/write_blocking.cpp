// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "write_blocking.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {
// How soon a write that met EAGAIN is tried again.
constexpr std::chrono::milliseconds kRetryAfter{10};
}  // namespace

std::size_t write_blocking(int fd, const char* p, std::size_t size) {
    for (;;) {
        const ssize_t written = ::write(fd, p, size);
        if (written > 0) return static_cast<std::size_t>(written);
        if (written < 0 && errno == EINTR) continue;
        // Another program sharing the open file description has set O_NONBLOCK on it: wait as a
        // blocking write would. A sleep rather than poll(): where poll() reports room that
        // write() then refuses, the thread would spin.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            std::this_thread::sleep_for(kRetryAfter);
            continue;
        }
        return 0;
    }
}
