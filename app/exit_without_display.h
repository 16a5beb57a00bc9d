// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// From its construction until end() or its destruction, a qFatal ends the program with Qt's
// message, then one line of its own on standard error and _Exit(1), instead of abort() and a core
// dump. Held while the QApplication is built, where the only fatal error is finding no display.
class ExitWithoutDisplay {
public:
    ExitWithoutDisplay();
    ~ExitWithoutDisplay();
    ExitWithoutDisplay(const ExitWithoutDisplay&) = delete;
    ExitWithoutDisplay& operator=(const ExitWithoutDisplay&) = delete;

    // Puts back the message handler that was installed before.
    void end();

private:
    bool ended = false;
};
