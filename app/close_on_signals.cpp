// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "close_on_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t caught = 0;
// The self-pipe: the handler writes a byte, which wakes the event loop.
int wake[2] = {-1, -1};

extern "C" void on_signal(int number) {
    const int saved = errno;
    if (caught == 0) caught = number;
    const char byte = 0;
    // O_NONBLOCK: a pipe already holding a byte is wake-up enough.
    [[maybe_unused]] const ssize_t ignored = ::write(wake[1], &byte, 1);
    errno = saved;
}

}  // namespace

void close_on_signals() {
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) return;
    auto* notifier =
        new QSocketNotifier(wake[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (::read(wake[0], bytes, sizeof bytes) > 0) {
        }
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Restarted, so that no call of Qt's or the libraries' meets EINTR it does not expect.
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) {
        struct sigaction before {};
        // A signal the shell had ignored, as for a program started with nohup, stays ignored.
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }
}

void end_by_caught_signal() {
    const int number = caught;
    if (number == 0) return;
    std::signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(number);
}
