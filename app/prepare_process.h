// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Everything the process sets up before the QApplication is built: standard streams that no
// output condition can use to end it, then the platform layer's adjustments to Qt
// (platform/adjustments.cpp). Call once, first thing in main.
void prepare_process();
