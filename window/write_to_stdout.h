// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// Hands `text` to a writer thread of its own, which writes it to descriptor 1 with plain blocking
// write() calls, in order, whatever the descriptor is; the caller never waits for a reader. Texts
// standard output has not taken yet (a terminal stopped with Ctrl+S, a full pipe) wait in memory,
// up to a megabyte; past it, further texts are dropped whole and counted, and the count is said
// once on standard error when the reader has caught up, or at the finish. Where standard output
// fails for good (closed, EPIPE, /dev/full, a file size limit), nothing waits: what does not go
// out is dropped, and after a write cut short there, the next text that gets out starts with a
// line end, so a torn line is never continued.
void write_to_stdout(const std::string& text);

// Gives waiting text at most `limit` to go out; what has not gone out by then counts as dropped.
// Then says on standard error how many texts were dropped, if any, waiting a moment at most for
// standard error to take it. For the end of the program: a writer left blocked in write() is
// harmless to exit() and _Exit().
void finish_writing_stdout(std::chrono::milliseconds limit);

// Waits at most `limit` until standard output has taken every text; whether it has.
bool wait_for_stdout(std::chrono::milliseconds limit);

// How many bytes wait for standard output to take them.
std::size_t waiting_for_stdout();

// Forgets what waits, and the count not yet handed to standard error's writer, as once descriptor
// 1 has been pointed at another file.
void forget_waiting_stdout();
