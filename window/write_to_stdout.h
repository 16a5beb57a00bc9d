// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// Writes `text` to standard output without ever blocking. What standard output does not take at
// once (a terminal stopped with Ctrl+S, a full pipe) waits in memory, up to a megabyte, and goes
// out in order as soon as it takes more: from the event loop, during pause_writing_stdout() and in
// finish_writing_stdout(). Past the megabyte, further texts are dropped whole and counted, and the
// count is said once on standard error when the reader has caught up, or at the finish. Where
// standard output is closed, broken or full (EPIPE, /dev/full, a file size limit), nothing waits:
// what does not go out is dropped, and after a write cut short there, the next text that gets out
// starts with a line end, so a torn line is never continued.
void write_to_stdout(const std::string& text);

// Blocks the calling thread for at least `duration`, sending waiting text as standard output
// takes it.
void pause_writing_stdout(std::chrono::milliseconds duration);

// Gives waiting text at most `limit` to go out, then says on standard error how many texts were
// dropped, if any. For the end of the program.
void finish_writing_stdout(std::chrono::milliseconds limit);

// How many bytes wait for standard output to take them.
std::size_t waiting_for_stdout();

// Forgets what waits, unsaid, as once descriptor 1 has been pointed at another file.
void forget_waiting_stdout();
