#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed pictures of the card-picture fuzzer into DIR: one small BMP of each kind that
Qt's reader knows, from the bits per pixel and compressions down to the header forms, each with an
odd width so that every row carries padding. The pixels are a pattern of the row and column, so
that a row read in the wrong place shows.

Usage: make_bmp_seeds.py DIR
"""
import struct
import sys
from pathlib import Path

BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS = 0, 1, 2, 3


def info_header(width, height, bits, compression, image_size, colours, size=40):
    header = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, image_size,
                         2835, 2835, colours, 0)
    return header + bytes(size - 40)


def bmp(info, palette, pixels):
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + \
        pixels


def pattern(x, y):
    return (x * 7 + y * 13) & 0xFF


def rows(width, height, bits, value):
    """The pixel rows, bottom row first, each padded to four bytes."""
    out = b""
    for y in range(height):
        bits_row = 0
        for x in range(width):
            bits_row = bits_row << bits | value(x, y) & ((1 << bits) - 1)
        nbits = width * bits
        row = bits_row.to_bytes((nbits + 7) // 8, "big") if nbits % 8 == 0 else \
            (bits_row << (8 - nbits % 8)).to_bytes((nbits + 7) // 8, "big")
        out += row + bytes(-len(row) % 4)
    return out


def palette(count, entry=4):
    colours = b""
    for i in range(count):
        colour = bytes([i * 37 & 0xFF, i * 91 & 0xFF, 255 - i * 53 & 0xFF])
        colours += colour + (b"\0" if entry == 4 else b"")
    return colours


def indexed(bits, width=5, height=3):
    count = 1 << bits
    pixels = rows(width, height, bits, lambda x, y: pattern(x, y) % count)
    return bmp(info_header(width, height, bits, BI_RGB, len(pixels), count), palette(count),
               pixels)


def true_colour(bits, width=5, height=3, top_down=False):
    def value(x, y):
        v = pattern(x, y)
        return {16: v << 5 | v >> 3, 24: v << 16 | (255 - v) << 8 | v,
                32: 0xFF << 24 | v << 16 | (255 - v) << 8 | v}[bits]
    # Multi-byte pixels are little-endian in the file.
    out = b""
    for y in range(height):
        row = b"".join(value(x, y).to_bytes(bits // 8, "little") for x in range(width))
        out += row + bytes(-len(row) % 4)
    return bmp(info_header(width, -height if top_down else height, bits, BI_RGB, len(out), 0), b"",
               out)


def bit_fields(bits, masks, header_size, width=5, height=3):
    out = b""
    for y in range(height):
        row = b"".join((pattern(x, y) * 0x01010101 & (1 << bits) - 1).to_bytes(bits // 8, "little")
                       for x in range(width))
        out += row + bytes(-len(row) % 4)
    masks_bytes = struct.pack("<" + "I" * len(masks), *masks)
    if header_size > 40:
        # The masks sit inside a version 4 or 5 header, and the rest of it stays zero.
        info = info_header(width, height, bits, BI_BITFIELDS, len(out), 0, 40) + masks_bytes
        info = struct.pack("<I", header_size) + info[4:] + bytes(header_size - len(info))
        return bmp(info, b"", out)
    return bmp(info_header(width, height, bits, BI_BITFIELDS, len(out), 0), masks_bytes, out)


def rle8(width=7, height=4):
    data = b""
    for y in range(height):
        if y == 1:
            data += bytes([3, pattern(0, y)])       # a run of three
            data += bytes([0, 4]) + bytes(pattern(x, y) for x in range(3, 7))  # absolute
        elif y == 2:
            data += bytes([0, 2, 2, 0])              # a delta: two right, none up
            data += bytes([5, 9])
        else:
            data += bytes([width, pattern(0, y)])
        data += bytes([0, 0])                        # end of line
    data += bytes([0, 1])                            # end of bitmap
    return bmp(info_header(width, height, 8, BI_RLE8, len(data), 256), palette(256), data)


def rle4(width=7, height=4):
    data = b""
    for y in range(height):
        if y == 1:
            data += bytes([4, 0x3A])                 # a run of four, alternating two colours
            data += bytes([0, 3, 0x12, 0x30, 0, 0])  # absolute, three pixels, padded to a word
        elif y == 3:
            data += bytes([0, 2, 1, 1])              # a delta: one right, one up
            break
        else:
            data += bytes([width, 0x5C])
        data += bytes([0, 0])
    data += bytes([0, 1])
    return bmp(info_header(width, height, 4, BI_RLE4, len(data), 16), palette(16), data)


def os2(bits, width=5, height=3):
    count = 1 << bits if bits <= 8 else 0
    if bits <= 8:
        pixels = rows(width, height, bits, lambda x, y: pattern(x, y) % count)
    else:
        pixels = b""
        for y in range(height):
            row = b"".join(bytes([pattern(x, y), 255 - pattern(x, y), 9]) for x in range(width))
            pixels += row + bytes(-len(row) % 4)
    info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    return bmp(info, palette(count, entry=3), pixels)


SEEDS = {
    "1bit.bmp": indexed(1, width=13),
    "4bit.bmp": indexed(4),
    "8bit.bmp": indexed(8),
    "8bit-top-down.bmp": bmp(info_header(3, -2, 8, BI_RGB, 8, 4), palette(4),
                             bytes([0, 1, 2, 0, 3, 2, 1, 0])),
    "16bit-555.bmp": true_colour(16),
    "16bit-565-bitfields.bmp": bit_fields(16, [0xF800, 0x07E0, 0x001F], 40),
    "24bit.bmp": true_colour(24),
    "24bit-top-down.bmp": true_colour(24, width=3, top_down=True),
    "32bit.bmp": true_colour(32),
    "32bit-bitfields-v4.bmp": bit_fields(32, [0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000],
                                         108),
    "32bit-bitfields-v5.bmp": bit_fields(32, [0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF],
                                         124),
    "rle8.bmp": rle8(),
    "rle4.bmp": rle4(),
    "os2-1bit.bmp": os2(1, width=9),
    "os2-4bit.bmp": os2(4),
    "os2-8bit.bmp": os2(8),
    "os2-24bit.bmp": os2(24),
}


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
