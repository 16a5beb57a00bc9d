// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// SIGTERM, SIGINT and SIGHUP close the game's windows and end its event loop as a close does, from
// the event loop, so that a card change under way finishes and writes its line first. Call once
// the application exists.
void close_on_signals();

// Ends the process by the signal that closed the game, as the signal would have ended it had the
// game not caught it; returns where no signal did.
void end_by_caught_signal();
