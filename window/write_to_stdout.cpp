// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "write_to_stdout.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "write_blocking.h"

// Why a thread: a write() that would block can be avoided only by O_NONBLOCK, which on descriptor
// 1 itself would change the open file description the shell and every other process on the same
// terminal share, or by opening the file anew, which a terminal of another user (after su) and a
// socket refuse. One thread doing plain blocking writes on the descriptor as inherited reaches
// every kind of file the same way, and keeps the user interface thread out of the kernel's wait.

namespace {

constexpr std::size_t kWaitingLimit = std::size_t(1) << 20;
// How long the count may keep a finishing program beyond the lines' own time.
constexpr std::chrono::milliseconds kNoteTime{100};

using Clock = std::chrono::steady_clock;
using Lock = std::unique_lock<std::mutex>;

// What the callers and the two writer threads, one per descriptor, share. Made once and never
// destroyed: a writer may still be blocked in write() while the process exits, and must not wake
// to a mutex or a queue that static destruction has torn down.
struct Shared {
    std::mutex mutex;
    // A text was queued for standard output, or a count for standard error.
    std::condition_variable text_queued, count_queued;
    // A writer has finished a write: for those who wait until nothing waits.
    std::condition_variable progress;

    // Texts standard output has not taken yet: queued ones, and the rest of the one being written.
    std::deque<std::string> queued;
    std::size_t queued_bytes = 0;
    std::size_t in_flight = 0;
    // Goes up whenever what is being written stops counting: forgotten, or given up at the
    // finish.
    unsigned long generation = 0;
    // Set while standard output ends in part of a line, after a write cut short for good.
    bool torn = false;

    // Texts dropped since the count was last handed to standard error's writer.
    std::size_t dropped = 0;
    // The count handed over and not yet written, and whether a note is being written.
    std::size_t unsaid = 0;
    bool saying = false;

    bool text_writer = false, count_writer = false;
};

Shared& shared() {
    static Shared* const state = new Shared;
    return *state;
}

std::size_t waiting(const Shared& s) { return s.queued_bytes + s.in_flight; }

// Starts `body` on a detached thread once; whether it runs. The thread blocks the signals the
// process handles, so that they reach the user interface thread and never cut its writes short.
// SIGTTOU stays open: a terminal set to stty tostop stops a background game at its first line, as
// the user asked, only for a thread that neither blocks nor ignores it. The signals a fault
// raises stay open too.
bool start_once(bool& started, void (*body)()) {
    if (started) return true;
    sigset_t blocked, before;
    sigfillset(&blocked);
    for (const int fault : {SIGTTOU, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&blocked, fault);
    ::pthread_sigmask(SIG_SETMASK, &blocked, &before);
    try {
        std::thread(body).detach();
        started = true;
    } catch (const std::system_error&) {
        // No thread to be had: the texts are dropped and counted, and the count unsaid.
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

void write_counts();

// The reader has caught up, or the program finishes: the count goes to standard error's writer.
void hand_over_count(Shared& s) {
    if (s.dropped == 0 || !start_once(s.count_writer, write_counts)) return;
    s.unsaid += s.dropped;
    s.dropped = 0;
    s.count_queued.notify_one();
}

// Standard output's writer: each text in turn, whole, however long the descriptor takes.
void write_texts() {
    Shared& s = shared();
    Lock lock(s.mutex);
    for (;;) {
        s.text_queued.wait(lock, [&] { return !s.queued.empty(); });
        std::string text = std::move(s.queued.front());
        s.queued.pop_front();
        s.queued_bytes -= text.size();
        // A line end of its own ends a torn line first.
        if (s.torn) text.insert(text.begin(), '\n');
        s.in_flight = text.size();
        const unsigned long generation = s.generation;
        std::size_t sent = 0;
        bool failed = false;
        while (sent < text.size() && s.generation == generation) {
            lock.unlock();
            const std::size_t put =
                write_blocking(STDOUT_FILENO, text.data() + sent, text.size() - sent);
            lock.lock();
            if (put == 0) {
                failed = true;
                break;
            }
            sent += put;
            if (s.generation != generation) break;
            s.in_flight = text.size() - sent;
            s.torn = text[sent - 1] != '\n';
        }
        if (s.generation == generation) {
            s.in_flight = 0;
            if (failed) {
                // Gone for good: nothing waits for a descriptor that fails.
                s.queued.clear();
                s.queued_bytes = 0;
            } else if (s.queued.empty()) {
                hand_over_count(s);
            }
        }
        s.progress.notify_all();
    }
}

// Standard error's writer: the count, once, however long standard error takes it. A count handed
// over while one is being written is said in the next note.
void write_counts() {
    Shared& s = shared();
    Lock lock(s.mutex);
    for (;;) {
        s.count_queued.wait(lock, [&] { return s.unsaid > 0; });
        const std::size_t count = s.unsaid;
        s.unsaid = 0;
        s.saying = true;
        lock.unlock();
        const std::string note = "vantresk: " + std::to_string(count) +
                                 (count == 1 ? " trace line" : " trace lines") +
                                 " dropped while standard output was not read\n";
        for (std::size_t sent = 0, put = 1; sent < note.size() && put > 0; sent += put)
            put = write_blocking(STDERR_FILENO, note.data() + sent, note.size() - sent);
        lock.lock();
        s.saying = false;
        s.progress.notify_all();
    }
}

}  // namespace

void write_to_stdout(const std::string& text) {
    if (text.empty()) return;
    Shared& s = shared();
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        // A text larger than the limit still goes out when nothing waits.
        if ((waiting(s) > 0 && waiting(s) + text.size() > kWaitingLimit) ||
            !start_once(s.text_writer, write_texts)) {
            ++s.dropped;
            return;
        }
        s.queued.push_back(text);
        s.queued_bytes += text.size();
    }
    s.text_queued.notify_one();
}

void finish_writing_stdout(std::chrono::milliseconds limit) {
    Shared& s = shared();
    const auto deadline = Clock::now() + limit;
    Lock lock(s.mutex);
    s.progress.wait_until(lock, deadline, [&] { return waiting(s) == 0; });
    // What has not gone out by now is as lost as what the limit dropped. The text being written,
    // if any, is given up whole, though a terminal may have taken part of it.
    s.dropped += s.queued.size() + (s.in_flight > 0 ? 1 : 0);
    s.queued.clear();
    s.queued_bytes = 0;
    s.in_flight = 0;
    ++s.generation;
    hand_over_count(s);
    s.progress.wait_until(lock, std::max(deadline, Clock::now() + kNoteTime),
                          [&] { return s.unsaid == 0 && !s.saying; });
}

bool wait_for_stdout(std::chrono::milliseconds limit) {
    Shared& s = shared();
    Lock lock(s.mutex);
    return s.progress.wait_for(lock, limit, [&] { return waiting(s) == 0; });
}

std::size_t waiting_for_stdout() {
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return waiting(s);
}

void forget_waiting_stdout() {
    Shared& s = shared();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.queued.clear();
    s.queued_bytes = 0;
    s.in_flight = 0;
    ++s.generation;
    s.torn = false;
    // A count handed over already is standard error's, which has not moved: it is still said.
    s.dropped = 0;
}
