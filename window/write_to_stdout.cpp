// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "write_to_stdout.h"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <climits>

#include "put_without_blocking.h"

namespace {

constexpr std::size_t kWaitingLimit = std::size_t(1) << 20;
// Sent bytes are cut off the front of the waiting text once there are this many, not before.
constexpr std::size_t kCompactAt = std::size_t(64) << 10;

using Clock = std::chrono::steady_clock;

// Text standard output has not taken yet.
struct Waiting {
    std::string text;
    std::size_t sent = 0;

    std::size_t size() const { return text.size() - sent; }
    void clear() {
        text.clear();
        sent = 0;
    }
};

Waiting waiting;
// Set while standard output ends in part of a line, after a write cut short for good.
bool torn = false;
// Texts dropped since the count was last said.
std::size_t dropped = 0;
// Watches descriptor 1 for room while text waits; made once an event loop can run it.
QPointer<QSocketNotifier> notifier;

void say_dropped() {
    if (dropped == 0) return;
    const std::string note = "vantresk: " + std::to_string(dropped) +
                             (dropped == 1 ? " trace line" : " trace lines") +
                             " dropped while standard output was not read\n";
    dropped = 0;
    put_without_blocking(STDERR_FILENO, note.data(), note.size());
}

void watch_for_room(bool on);

// Sends what standard output takes now.
void send_waiting() {
    if (waiting.size() > 0) {
        const Put put =
            put_without_blocking(STDOUT_FILENO, waiting.text.data() + waiting.sent, waiting.size());
        if (put.done > 0) torn = waiting.text[waiting.sent + put.done - 1] != '\n';
        waiting.sent += put.done;
        if (waiting.size() == 0) {
            waiting.clear();
            say_dropped();
        } else if (!put.would_block) {
            // Gone for good: nothing waits for a descriptor that fails.
            waiting.clear();
        } else if (waiting.sent >= kCompactAt) {
            waiting.text.erase(0, waiting.sent);
            waiting.sent = 0;
        }
    }
    watch_for_room(waiting.size() > 0);
}

void watch_for_room(bool on) {
    if (on && !notifier && QCoreApplication::instance()) {
        notifier = new QSocketNotifier(STDOUT_FILENO, QSocketNotifier::Write,
                                       QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, [] { send_waiting(); });
    }
    if (notifier && notifier->isEnabled() != on) notifier->setEnabled(on);
}

// Waits until `deadline`, or until nothing waits if `until_sent`, sending what standard output
// takes meanwhile.
void wait_sending(Clock::time_point deadline, bool until_sent) {
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline || (until_sent && waiting.size() == 0)) return;
        // Rounded up, so that the wait is never shorter than asked.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const int timeout = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        const bool watch = waiting.size() > 0;
        if (::poll(watch ? &out : nullptr, watch ? 1 : 0, timeout) > 0) send_waiting();
    }
}

}  // namespace

void write_to_stdout(const std::string& text) {
    if (text.empty()) return;
    if (waiting.size() == 0) {
        waiting.clear();
        // Nothing waits that would finish a torn line: a line end of its own goes first.
        if (torn) waiting.text = "\n";
    } else if (waiting.size() + text.size() > kWaitingLimit) {
        ++dropped;
        return;
    }
    waiting.text += text;
    send_waiting();
}

void pause_writing_stdout(std::chrono::milliseconds duration) {
    wait_sending(Clock::now() + duration, false);
}

void finish_writing_stdout(std::chrono::milliseconds limit) {
    wait_sending(Clock::now() + limit, true);
    say_dropped();
}

std::size_t waiting_for_stdout() { return waiting.size(); }

void forget_waiting_stdout() {
    waiting.clear();
    torn = false;
    dropped = 0;
    watch_for_room(false);
}
