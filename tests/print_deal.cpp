// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Prints the first deal of the program's own engine, as a trace line. The tests run it in fresh
// processes to see that each process deals from a seed of its own.
#include <cstdio>

#include "card.h"

int main() { return std::puts(to_string(deal(process_engine())).c_str()) < 0; }
