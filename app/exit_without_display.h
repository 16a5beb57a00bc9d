// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// While an object of this class lives, a fatal error from Qt ends the program with one line of
// its own on standard error and exit status 1, after Qt's message, instead of an abort and its
// core dump. Built just before the QApplication and ended once it exists: there, the only fatal
// error is finding no display or windowing system to open the window on.
class ExitWithoutDisplay {
public:
    ExitWithoutDisplay();
    ~ExitWithoutDisplay();
    ExitWithoutDisplay(const ExitWithoutDisplay&) = delete;
    ExitWithoutDisplay& operator=(const ExitWithoutDisplay&) = delete;
};
