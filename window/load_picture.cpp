// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "load_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <QtEndian>

namespace {
// Far beyond any card, far below what strains memory: a picture that claims more is broken or
// hostile, and decoding it would allocate all of it first and stretch the window to fit.
constexpr int kMaxPictureSide = 4096;

constexpr int kBmpHeaderSize = 14 + 40;

// Qt 5's BMP reader accepts a file that ends early and leaves the rows it lacks unset, so the card
// would show leftover memory. An uncompressed BMP must hold every row its header promises; any
// other picture is left to Qt.
bool holds_every_row(const QByteArray& header, qint64 file_size) {
    if (header.size() < kBmpHeaderSize || !header.startsWith("BM")) return true;
    const char* h = header.constData();
    const auto offset = qFromLittleEndian<quint32>(h + 10);
    const auto info_size = qFromLittleEndian<quint32>(h + 14);
    const auto width = qFromLittleEndian<qint32>(h + 18);
    const auto height = qFromLittleEndian<qint32>(h + 22);
    const auto bits = qFromLittleEndian<quint16>(h + 28);
    const auto compression = qFromLittleEndian<quint32>(h + 30);
    constexpr quint32 kUncompressed = 0, kBitFields = 3;
    if (info_size < 40 || (compression != kUncompressed && compression != kBitFields)) return true;
    const qint64 row_bytes = (qAbs(qint64(width)) * bits + 31) / 32 * 4;
    const qint64 pixel_bytes = file_size - qint64(offset);
    // Divided rather than multiplied: a hostile header must not overflow the sum.
    return pixel_bytes >= 0 && (row_bytes == 0 || qAbs(qint64(height)) <= pixel_bytes / row_bytes);
}

// Closes the descriptor when the load is over, whichever way it ends.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};

}  // namespace

QPixmap load_picture(const std::string& path) {
    // Opened without waiting, then asked what it is: only a regular file, or a link to one, is a
    // picture. A FIFO would wait for a writer that never comes, and whatever the name held a moment
    // before says nothing about what the open finds, so nothing is checked ahead of it. On a
    // regular file, reading ignores O_NONBLOCK.
    const Descriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (opened.fd < 0 || ::fstat(opened.fd, &status) != 0 || !S_ISREG(status.st_mode)) return {};
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};
    if (!holds_every_row(file.peek(kBmpHeaderSize), status.st_size)) return {};

    // Told the format and not to guess, the reader goes straight to Qt's built-in BMP decoder;
    // guessing would load and ask every image plugin first. Anything else under a card's name is
    // still recognised by its content.
    QImageReader reader(&file, "bmp");
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead()) {
        reader.setDevice(&file);
        reader.setAutoDetectImageFormat(true);
        reader.setFormat(QByteArray());
    }
    const QSize size = reader.size();
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return {};
    // Read afresh each time, as the file may have changed, and not cached: decoding five small
    // pictures takes well under a millisecond, while keeping all 53 would hold megabytes.
    return QPixmap::fromImageReader(&reader);
}
