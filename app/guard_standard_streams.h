// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Makes a reader that goes away (SIGPIPE) and a file size limit (SIGXFSZ) fail a write instead of
// ending the process, and opens /dev/null on any of descriptors 0 to 2 that is closed. Call once,
// first thing in main, before anything else opens a file.
void guard_standard_streams();
