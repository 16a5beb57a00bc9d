// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Makes Qt's screen-reader bridge register the application on the accessibility bus once the
// registry there answers, never waiting on the user interface thread for one that does not: call
// it once the QApplication exists, before the event loop runs. Does nothing where Qt has no
// AT-SPI bridge.
void register_on_accessibility_bus();
