// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "write_to_stdout.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "descriptor.h"

namespace {

// Set while standard output ends in part of a line, after a short write.
bool torn = false;

// How to write to a descriptor without blocking: write() on one that cannot block or has
// O_NONBLOCK, send() with MSG_DONTWAIT on a socket, or poll() for POLLOUT before each write().
enum class Way { Write, Send, PollThenWrite };

// Writes what `fd` takes without blocking, retrying on EINTR, and returns how many bytes that
// was. Straight to the descriptor, not through stdio: a reader sees each line at once, and a
// failed write leaves nothing buffered behind.
std::size_t put_at_once(int fd, Way way, const char* p, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (way == Way::PollThenWrite) {
            pollfd out{fd, POLLOUT, 0};
            const int ready = ::poll(&out, 1, 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || (out.revents & POLLOUT) == 0) break;
        }
        const ssize_t written = way == Way::Send
                                    ? ::send(fd, p + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL)
                                    : ::write(fd, p + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    return done;
}

// Writes what standard output takes without blocking, and returns how many bytes that was.
//
// A blocking write() to a pipe or terminal nobody reads would freeze the window for good. Setting
// O_NONBLOCK on descriptor 1 would change the open file description it shares with the shell and
// every other process on the same terminal. Opening /proc/self/fd/1 anew gives an open file
// description of its own, with O_NONBLOCK on it alone. It is opened per write, so that it never
// keeps a pipe open after standard output has moved on, nor keeps the reader from seeing EOF.
//
// fstat() says what standard output is first. A regular file or block device is never reopened,
// which would lose its offset and O_APPEND, and never blocks anyway. A socket cannot be opened
// through /proc: it gets send() with MSG_DONTWAIT.
std::size_t put(const char* p, std::size_t size) {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0) return 0;
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))
        return put_at_once(STDOUT_FILENO, Way::Write, p, size);
    if (S_ISSOCK(status.st_mode)) return put_at_once(STDOUT_FILENO, Way::Send, p, size);
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags != -1 && (flags & O_NONBLOCK)) return put_at_once(STDOUT_FILENO, Way::Write, p, size);

    const Descriptor own(::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (own.fd >= 0) return put_at_once(own.fd, Way::Write, p, size);
    // ENXIO: a FIFO opened O_NONBLOCK for writing with no reader left.
    if (errno == ENXIO) return 0;
    // Without /proc, or without permission to reopen the terminal. A pipe or device takes what
    // poll() reports room for; a terminal reports POLLOUT while it has any room at all, and a
    // blocking write() of more would then block.
    if (::isatty(STDOUT_FILENO)) return 0;
    return put_at_once(STDOUT_FILENO, Way::PollThenWrite, p, size);
}

}  // namespace

void write_to_stdout(const std::string& text) {
    // After a short write, a line end goes out before anything else; until it does, nothing else
    // is written.
    if (torn) {
        if (put("\n", 1) == 0) {
            return;
        }
        torn = false;
    }
    const std::size_t done = put(text.data(), text.size());
    torn = done > 0 && text[done - 1] != '\n';
}
