// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// Writes `text` to standard output at once. A closed, full or broken output drops it silently. One
// that takes only part of it, as a full disk does, leaves a piece of a line behind: the next call
// that gets anything out ends that piece with a line end first.
void write_to_stdout(const std::string& text);
