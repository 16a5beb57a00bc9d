// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "put_without_blocking.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "descriptor.h"

namespace {

// How to write to a descriptor without blocking: write() on one that cannot block or has
// O_NONBLOCK, send() with MSG_DONTWAIT on a socket, or poll() for POLLOUT before each write().
enum class Way { Write, Send, PollThenWrite };

// Writes what `fd` takes without blocking, retrying on EINTR. Straight to the descriptor, not
// through stdio: a reader sees each line at once, and a failed write leaves nothing buffered.
Put put_at_once(int fd, Way way, const char* p, std::size_t size) {
    Put put;
    while (put.done < size) {
        if (way == Way::PollThenWrite) {
            pollfd out{fd, POLLOUT, 0};
            const int ready = ::poll(&out, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                put.would_block = true;
                break;
            }
            if (ready < 0 || (out.revents & POLLOUT) == 0) break;
        }
        // After POLLOUT a pipe takes PIPE_BUF bytes without blocking, and no more for sure.
        const std::size_t step = way == Way::PollThenWrite
                                     ? std::min<std::size_t>(size - put.done, PIPE_BUF)
                                     : size - put.done;
        const ssize_t written = way == Way::Send
                                    ? ::send(fd, p + put.done, step, MSG_DONTWAIT | MSG_NOSIGNAL)
                                    : ::write(fd, p + put.done, step);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            put.would_block = true;
            break;
        }
        if (written <= 0) break;
        put.done += static_cast<std::size_t>(written);
    }
    return put;
}

}  // namespace

// A blocking write() to a pipe or terminal nobody reads would freeze the window for good. Setting
// O_NONBLOCK on descriptor 1 would change the open file description it shares with the shell and
// every other process on the same terminal. Opening /proc/self/fd/1 anew gives an open file
// description of its own, with O_NONBLOCK on it alone. It is opened per write, so that it never
// keeps a pipe open after standard output has moved on, nor keeps the reader from seeing EOF.
//
// fstat() says what the descriptor is first. A regular file or block device is never reopened,
// which would lose its offset and O_APPEND, and never blocks anyway. A socket cannot be opened
// through /proc: it gets send() with MSG_DONTWAIT.
Put put_without_blocking(int fd, const char* p, std::size_t size) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {};
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))
        return put_at_once(fd, Way::Write, p, size);
    if (S_ISSOCK(status.st_mode)) return put_at_once(fd, Way::Send, p, size);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1 && (flags & O_NONBLOCK)) return put_at_once(fd, Way::Write, p, size);

    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const Descriptor own(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (own.fd >= 0) return put_at_once(own.fd, Way::Write, p, size);
    // ENXIO: a FIFO opened O_NONBLOCK for writing with no reader left.
    if (errno == ENXIO) return {};
    // Without /proc, or without permission to reopen the terminal. A pipe or device takes what
    // poll() reports room for; a terminal reports POLLOUT while it has any room at all, and a
    // blocking write() of more would then block, so nothing can be written to it safely.
    if (::isatty(fd)) return {};
    return put_at_once(fd, Way::PollThenWrite, p, size);
}
