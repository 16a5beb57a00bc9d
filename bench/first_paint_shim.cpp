// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into a program started by first_paint: ends the program as soon as the first paint of
// its window has been flushed, and reports how long that took from exec and the peak resident
// memory so far. The program itself is unchanged.
//
// QtWidgets flushes every paint through QBackingStore::flush, a call into QtGui that the dynamic
// linker resolves at run time, so a definition of the same symbol here is found first. It calls
// Qt's own, and then waits for one round trip to the X server or the Wayland compositor, so that
// the server has taken the picture before the clock stops.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// QBackingStore::flush(const QRegion&, QWindow*, const QPoint&), called as a plain function.
constexpr const char* kFlushSymbol = "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint";
using Flush = void (*)(void* store, const void* region, void* window, const void* offset);

// The X connection Qt last flushed, if the program runs on X.
void* x_connection = nullptr;
// The Wayland display Qt connected to, if the program runs on Wayland.
void* wayland_display = nullptr;

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long peak_kb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kb;
}

// Waits until the X server has handled every request sent so far.
void round_trip(void* connection) {
    using Request = unsigned (*)(void*);
    using Reply = void* (*)(void*, unsigned, void**);
    auto request = reinterpret_cast<Request>(dlsym(RTLD_DEFAULT, "xcb_get_input_focus"));
    auto reply = reinterpret_cast<Reply>(dlsym(RTLD_DEFAULT, "xcb_get_input_focus_reply"));
    if (request && reply) std::free(reply(connection, request(connection), nullptr));
}

// Waits until the compositor has handled every request sent so far, on a queue of its own so that
// none of Qt's events is dispatched from here.
// The Wayland platform plugin brings libwayland-client in with dlopen, out of reach of RTLD_NEXT.
void* wayland_function(const char* name) {
    static void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return library ? dlsym(library, name) : nullptr;
}

void wayland_round_trip(void* display) {
    using CreateQueue = void* (*)(void*);
    using RoundTrip = int (*)(void*, void*);
    auto create = reinterpret_cast<CreateQueue>(wayland_function("wl_display_create_queue"));
    auto trip = reinterpret_cast<RoundTrip>(wayland_function("wl_display_roundtrip_queue"));
    if (create && trip) trip(display, create(display));
}

[[noreturn]] void report_and_exit() {
    const long long end = now_ns();
    const char* start = std::getenv("FIRST_PAINT_EXEC_NS");
    const char* fd = std::getenv("FIRST_PAINT_FD");
    if (start && fd) {
        char line[128];
        const int n = std::snprintf(line, sizeof line, "first_paint_us=%lld peak_kb=%ld\n",
                                    (end - std::atoll(start)) / 1000, peak_kb());
        if (write(std::atoi(fd), line, n) != n) _exit(3);
    }
    // Straight out: the program's own shutdown is no part of its start.
    _exit(0);
}

}  // namespace

extern "C" {

int xcb_flush(void* connection) {
    static auto real = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "xcb_flush"));
    x_connection = connection;
    return real(connection);
}

void* wl_display_connect(const char* name) {
    static auto real =
        reinterpret_cast<void* (*)(const char*)>(wayland_function("wl_display_connect"));
    if (!real) return nullptr;
    wayland_display = real(name);
    return wayland_display;
}

void first_paint_flush(void* store, const void* region, void* window, const void* offset) __asm__(
    "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint");
void first_paint_flush(void* store, const void* region, void* window, const void* offset) {
    static auto real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, kFlushSymbol));
    real(store, region, window, offset);
    if (x_connection) round_trip(x_connection);
    if (wayland_display) wayland_round_trip(wayland_display);
    report_and_exit();
}

}  // extern "C"
