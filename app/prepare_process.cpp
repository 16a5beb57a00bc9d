// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "prepare_process.h"

#include "adjustment.h"
#include "guard_standard_streams.h"

void prepare_process() {
    guard_standard_streams();
    adjust_qt_before_application();
}
