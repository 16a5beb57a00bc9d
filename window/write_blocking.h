// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

// Writes to descriptor `fd` with plain write() calls, waiting as long as the descriptor makes it
// wait, whatever it is: returns how many bytes went out (at least one, perhaps fewer than `size`),
// or 0 where the descriptor failed for good (closed, EPIPE, a full disk, a file size limit, a
// terminal hung up). For a thread of its own: it may block for good.
std::size_t write_blocking(int fd, const char* p, std::size_t size);
