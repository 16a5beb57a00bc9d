// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "write_to_stdout.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "descriptor.h"

namespace {

// Set while standard output ends in part of a line: a short write, as on a full disk, left the
// rest of it behind.
bool torn = false;

// How one piece of text goes out: fd and how to write on it without waiting.
enum class Way { Write, Send, PollThenWrite };

// Writes what `fd` takes at once and returns how many bytes that was, straight to the descriptor
// and unbuffered: a reader sees each line as it happens, and a failed write leaves no stdio state
// behind.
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

// Writes what standard output takes at once, without ever waiting for a reader, and returns how
// many bytes that was.
//
// A terminal or pipe nobody reads fills up, and a blocking write would then freeze the window for
// good. Standard output shares its file status flags with the shell and every other process on
// the same terminal, so setting O_NONBLOCK on it would break them; a descriptor of the program's
// own, opened afresh on the same terminal, pipe or device, gets an open file description, and so
// flags, of its own. It is opened per write, so that it never holds a pipe open after standard
// output has moved on, nor keeps its reader from seeing the end.
//
// A regular file is never reopened, which would lose its offset and append mode; it does not
// block anyway. A socket cannot be reopened through /proc and is asked per call not to wait.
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
    // A FIFO or pipe whose reader has gone: the line has nowhere to go.
    if (errno == ENXIO) return 0;
    // Without /proc, or without the right to open the terminal again: a pipe or device still takes
    // what poll says it has room for, but a terminal says it has room while it has any, and the
    // write would then wait for the rest.
    if (::isatty(STDOUT_FILENO)) return 0;
    return put_at_once(STDOUT_FILENO, Way::PollThenWrite, p, size);
}

}  // namespace

void guard_standard_streams() {
    // A reader that has gone away turns into a failed write instead of SIGPIPE, and a file that
    // has reached the process's size limit into a short or failed write instead of SIGXFSZ: both
    // are met like a full disk.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // A closed standard descriptor is parked on /dev/null so that no file or socket Qt opens later
    // can take its number and receive the trace.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}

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
