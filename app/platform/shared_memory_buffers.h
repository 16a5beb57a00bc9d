// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The name of a client buffer integration for Qt 5's Wayland platform, linked into the program:
// it offers no OpenGL at all, and lets Qt draw its own title bar into the shared-memory buffers
// that the window paints in anyway.
inline constexpr const char* kSharedMemoryBuffers = "vantresk-shared-memory";

// Makes it known to Qt's plugin loader and has Qt 5's Wayland platform take it
// (QT_WAYLAND_CLIENT_BUFFER_INTEGRATION); harmless to call again. Call before the QApplication is
// built, where its row of the platform table applies.
void use_shared_memory_buffers();
