// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "load_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include "descriptor.h"

namespace {
// Far beyond any card, far below what strains memory: a picture that claims more is broken or
// hostile, and decoding it would allocate all of it first and stretch the window to fit.
constexpr int kMaxPictureSide = 4096;

constexpr int kFileHeaderSize = 14;
// The largest header the check below reads: the file header and the Windows info header.
constexpr int kBmpHeaderSize = kFileHeaderSize + 40;

// Qt's BMP reader accepts a file that ends early and leaves the rows it lacks unset. An
// uncompressed BMP, with the Windows header or the 12-byte OS/2 one, must hold every row its
// header promises; any other picture is left to Qt.
bool holds_every_row(const QByteArray& header, qint64 file_size) {
    if (header.size() < kFileHeaderSize + 4 || !header.startsWith("BM")) return true;
    const char* h = header.constData();
    const auto offset = qFromLittleEndian<quint32>(h + 10);
    const auto info_size = qFromLittleEndian<quint32>(h + 14);
    qint64 width, height;
    quint32 bits, compression;
    constexpr quint32 kUncompressed = 0, kBitFields = 3;
    constexpr int kOs2InfoSize = 12;
    if (info_size == kOs2InfoSize && header.size() >= kFileHeaderSize + kOs2InfoSize) {
        // Signed, as Qt reads them.
        width = qFromLittleEndian<qint16>(h + 18);
        height = qFromLittleEndian<qint16>(h + 20);
        bits = qFromLittleEndian<quint16>(h + 24);
        compression = kUncompressed;
    } else if (info_size >= 40 && header.size() >= kBmpHeaderSize) {
        width = qFromLittleEndian<qint32>(h + 18);
        height = qFromLittleEndian<qint32>(h + 22);
        bits = qFromLittleEndian<quint16>(h + 28);
        compression = qFromLittleEndian<quint32>(h + 30);
    } else {
        return true;
    }
    if (compression != kUncompressed && compression != kBitFields) return true;
    const qint64 row_bytes = (qAbs(width) * bits + 31) / 32 * 4;
    const qint64 pixel_bytes = file_size - qint64(offset);
    // Divided rather than multiplied: a hostile header must not overflow the sum.
    return pixel_bytes >= 0 && (row_bytes == 0 || qAbs(height) <= pixel_bytes / row_bytes);
}

}  // namespace

QPixmap load_picture(const std::string& path) {
    // open() with O_NONBLOCK, then fstat() on the descriptor: only a regular file, or a symlink to
    // one, is a picture. A blocking open() of a FIFO waits for a writer that may never come, and a
    // stat() of the path before the open() would race with a rename, so nothing is checked ahead
    // of it. read() on a regular file ignores O_NONBLOCK.
    const Descriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (opened.fd < 0 || ::fstat(opened.fd, &status) != 0 || !S_ISREG(status.st_mode)) return {};
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};
    if (!holds_every_row(file.peek(kBmpHeaderSize), status.st_size)) return {};

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The size is checked below before anything is decoded; this holds, for the whole program,
    // whatever a decoder allocates on its own: at most a picture of that size, four bytes a pixel.
    QImageReader::setAllocationLimit(kMaxPictureSide * kMaxPictureSide * 4 / (1024 * 1024));
#endif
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
    // A top-down BMP claims a negative height: the limit holds for the size either way.
    const QSize claimed = reader.size();
    const qint64 width = claimed.width(), height = qAbs(qint64(claimed.height()));
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return {};

    // Decoded into an image filled beforehand: rows and pixels the file leaves out, as a
    // compressed BMP may when it skips pixels or ends early, show the fill and not leftover memory.
    // A reader that makes an image of its own instead (Qt's ICO reader does) is refused, as what it
    // leaves out cannot be known.
    QImage image(int(width), int(height), reader.imageFormat());
    if (image.isNull()) return {};
    image.fill(0);
    const uchar* const filled = image.constBits();
    reader.setAutoTransform(false);
    if (!reader.read(&image) || image.constBits() != filled) return {};
    // Read afresh each time, as the file may have changed, and not cached: what five reads cost
    // and what a cache would hold are in docs/performance.md.
    return QPixmap::fromImage(std::move(image));
}
