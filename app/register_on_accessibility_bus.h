// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Makes sure Qt 5's screen-reader bridge registers the application once it has reached the
// accessibility bus, on every display: call it once the QApplication exists, before the event
// loop runs. Qt 5 only.
void register_on_accessibility_bus();
