// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// On Qt's Wayland platform, ends the process at once with the given status, before the window and
// the application are torn down; on any other platform, returns. Call once the event loop has
// returned, where its row of the platform table applies.
void exit_before_wayland_teardown(int status);
