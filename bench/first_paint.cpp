// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Starts one program with the first_paint_shim preloaded and prints how long it took from exec to
// the first paint of its window on the screen, and its peak resident memory by then:
//   first_paint SHIM PROGRAM [ARGS...]
//   -> first_paint_us=... peak_kb=...
// The clock is read in the child just before it calls exec, so loading the program and its
// libraries counts. Exits non-zero if the program ends, or takes 30 seconds, without painting.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SHIM PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    int report[2];
    if (pipe(report) != 0) return 1;

    std::string preload = argv[1];
    if (const char* user = std::getenv("LD_PRELOAD")) preload += std::string(":") + user;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("FIRST_PAINT_FD", std::to_string(report[1]).c_str(), 1);

    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        close(report[0]);
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        setenv("FIRST_PAINT_EXEC_NS", std::to_string(t.tv_sec * 1000000000LL + t.tv_nsec).c_str(),
               1);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    close(report[1]);

    constexpr int kTimeoutMs = 30000;
    std::string line;
    pollfd wait_for{report[0], POLLIN, 0};
    char buffer[256];
    while (poll(&wait_for, 1, kTimeoutMs) > 0) {
        const ssize_t n = read(report[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (line.empty()) {
        std::fprintf(stderr, "%s: no paint was flushed\n", argv[2]);
        return 1;
    }
    std::fputs(line.c_str(), stdout);
    return 0;
}
