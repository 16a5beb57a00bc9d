// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// Readies the process for writing to standard output whatever it is: called once at start-up,
// before anything else opens a file. A reader that goes away and a file size limit then fail a
// write instead of ending the process, and a closed standard descriptor is parked on /dev/null.
void guard_standard_streams();

// Writes `text` to standard output at once, never waiting: a closed, full or broken output, or a
// terminal or pipe nobody reads, drops it silently. One that takes only part of it, as a full disk
// does, leaves a piece of a line behind: the next call that gets anything out ends that piece with
// a line end first.
void write_to_stdout(const std::string& text);
