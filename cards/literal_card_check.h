// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The hand rules written out as plainly as they are stated: copy, sort by rank, then the tests in
// order. Slow on purpose; the fast evaluator is checked and timed against it.
#pragma once

#include <string_view>

#include "card.h"

std::string_view literal_card_check(const Hand& hand);
