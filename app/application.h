// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>

#include "exit_without_display.h"

// The game's QApplication. Where no display or windowing system can be reached while it is built,
// the program exits with status 1 and one line on standard error instead of aborting; once built,
// it carries the game's icon and desktop entry name, and the platform layer's adjustments that
// need an application have been made.
//
// ExitWithoutDisplay is the first base, so it is built before QApplication, whose constructor is
// where Qt looks for a display.
class Application : private ExitWithoutDisplay, public QApplication {
public:
    Application(int& argc, char** argv);
};
