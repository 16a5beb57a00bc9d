// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target for the card-picture loader. Each input is written to an in-memory file and
// loaded twice through its /proc/self/fd name, as the game loads a card. Besides the sanitizers'
// findings, a load fails the run when the picture is neither empty nor at most 4096 pixels a side,
// or when the two loads differ. Every allocation made during a load is filled first, with a
// different byte in each load, so that pixels decoded from memory nobody wrote show up as a
// difference rather than as whatever the heap held.
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "load_picture.h"

namespace {

constexpr int kMaxPictureSide = 4096;

// What AddressSanitizer fills a fresh allocation with (its malloc_fill_byte). calloc is not
// filled, and a large calloc comes straight from mmap: only memory that starts with this byte is
// filled again, so that nothing calloc promises to zero is touched.
constexpr unsigned char kAsanFill = 0xbe;

int fill_byte = -1;  // while a load runs: the byte its allocations are filled with

void fill_allocation(const volatile void* pointer, std::size_t size) {
    auto* bytes = const_cast<unsigned char*>(static_cast<const volatile unsigned char*>(pointer));
    if (fill_byte < 0 || size == 0 || bytes[0] != kAsanFill) return;
    std::memset(bytes, fill_byte, size);
}

void no_free_hook(const volatile void*) {}

// Qt's warnings about broken pictures would fill the log and slow every run down.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

int memory_file = -1;
std::string memory_file_path;

QImage load(const std::uint8_t* data, std::size_t size, int fill) {
    if (::ftruncate(memory_file, 0) != 0 ||
        ::pwrite(memory_file, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("writing the input to memory");
        std::abort();
    }
    fill_byte = fill;
    QImage image = load_picture(memory_file_path).toImage();
    fill_byte = -1;
    return image;
}

[[noreturn]] void fail(const char* what, const QImage& image) {
    std::fprintf(stderr, "load_picture_fuzzer: %s (%dx%d)\n", what, image.width(), image.height());
    std::abort();
}

}  // namespace

// Whatever ASAN_OPTIONS says on top: every byte of a fresh allocation gets the fill byte.
extern "C" const char* __asan_default_options() { return "max_malloc_fill_size=2147483647"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    // Qt keeps references to argc and argv for the life of the application, which is never
    // destroyed: the fuzzer may end the process at any point.
    static auto* application = new QGuiApplication(*argc, *argv);
    Q_UNUSED(application);
    memory_file = ::memfd_create("picture", MFD_CLOEXEC);
    if (memory_file < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    memory_file_path = "/proc/self/fd/" + std::to_string(memory_file);
    __sanitizer_install_malloc_and_free_hooks(fill_allocation, no_free_hook);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage first = load(data, size, 0x00);
    if (first.isNull()) return 0;
    if (first.width() > kMaxPictureSide || first.height() > kMaxPictureSide)
        fail("a picture larger than the limit", first);
    const QImage second = load(data, size, 0xff);
    if (second != first) fail("two loads of the same bytes differ", first);
    return 0;
}
