// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// Writes `text` to standard output without ever blocking: where standard output is closed, full,
// broken, or a pipe or terminal nobody reads, what does not fit is dropped. After a short write,
// the next write that gets anything out starts with a line end, so a torn line is never continued.
void write_to_stdout(const std::string& text);
