// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A weston module that gives weston the key a desktop has for closing a window: Super+Shift+Q
// asks the focused window to close (xdg_toplevel.close), as the close key of GNOME or KDE does.
// Weston's own shells have no such key and draw no title bars. Load it with
// weston --modules=PATH.

#include <linux/input-event-codes.h>

#include <libweston/libweston.h>
// From weston 11 on, the desktop surfaces are part of libweston itself.
#if __has_include(<libweston/desktop.h>)
#include <libweston/desktop.h>
#else
#include <libweston-desktop/libweston-desktop.h>
#endif

namespace {
void close_focused(weston_keyboard* keyboard, const timespec* /*time*/, uint32_t /*key*/,
                   void* /*data*/) {
    if (keyboard->focus == nullptr) {
        return;
    }
    weston_desktop_surface* window =
        weston_surface_get_desktop_surface(weston_surface_get_main_surface(keyboard->focus));
    if (window != nullptr) {
        weston_desktop_surface_close(window);
    }
}
}  // namespace

extern "C" WL_EXPORT int wet_module_init(weston_compositor* compositor, int* /*argc*/,
                                         char* /*argv*/[]) {
    weston_compositor_add_key_binding(
        compositor, KEY_Q, static_cast<weston_keyboard_modifier>(MODIFIER_SUPER | MODIFIER_SHIFT),
        close_focused, nullptr);
    return 0;
}
