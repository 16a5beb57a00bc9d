// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

// What one attempt to write came to: how many bytes went out, and whether the rest could go out
// later (the descriptor was full for now) or not (closed, broken, a full disk).
struct Put {
    std::size_t done = 0;
    bool would_block = false;
};

// Writes what descriptor `fd`, standard output or standard error, takes at once, never blocking,
// whatever it is.
Put put_without_blocking(int fd, const char* p, std::size_t size);
