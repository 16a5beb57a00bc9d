// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Makes Qt's screen-reader bridge register the application on the accessibility bus once the
// session bus, the bus launcher's status, the accessibility bus and its registry answer, never
// waiting on the user interface thread for any of them: call it once the QApplication exists,
// before any widget. Does nothing where Qt has no AT-SPI bridge, and leaves the bridge as Qt ships
// it outside the Qt versions accessibility_gate_applies() knows (accessibility_gate.h); says so
// once on standard error where it knows the version but not the bridge.
void register_on_accessibility_bus();
