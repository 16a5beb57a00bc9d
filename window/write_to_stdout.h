// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// Writes `text` to standard output at once. A closed, full or broken output drops it silently.
void write_to_stdout(const std::string& text);
