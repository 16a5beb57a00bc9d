// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "assume_96_dpi_without_xft.h"

#include <QList>
#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

// The same prefix, tab included, and the same number parsing as Qt's X platform: a line it
// would not take must not stop the fallback either.
int xft_dpi(const QByteArray& resources) {
    static const QByteArray prefix = QByteArrayLiteral("Xft.dpi:\t");
    int dpi = -1;
    for (const QByteArray& line : resources.split('\n')) {
        if (!line.startsWith(prefix)) continue;
        bool ok = false;
        const int value = line.mid(prefix.size()).trimmed().toInt(&ok);
        if (ok) dpi = value;
    }
    return dpi > 0 ? dpi : 0;
}

bool xft_dpi_is_set(const QByteArray& resources) { return xft_dpi(resources) > 0; }

namespace {
// What the probe read, for whatever else decides by the density before the application exists.
int probed_xft_dpi = 0;
}  // namespace

int xft_dpi_read() { return probed_xft_dpi; }

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
namespace {

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;
// Open from the probe until Qt has made its own connection.
Connection probe_connection(nullptr, xcb_disconnect);

QByteArray read_resource_manager(xcb_connection_t* connection) {
    if (xcb_connection_has_error(connection)) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return {};
    QByteArray resources;
    // The property is read in pieces of 32 kB, as long as the server says more is left.
    constexpr uint32_t piece = 8192;  // in 32-bit units
    for (uint32_t offset = 0;; offset += piece) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection,
                xcb_get_property(connection, false, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                                 XCB_ATOM_STRING, offset, piece),
                nullptr),
            std::free);
        if (!reply || reply->format != 8) break;
        resources.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         xcb_get_property_value_length(reply.get()));
        if (reply->bytes_after == 0) break;
    }
    return resources;
}

}  // namespace
#endif

void assume_96_dpi_without_xft() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Only Qt's X platform reads the variable. On a Wayland session Qt 5 takes the Wayland
    // platform, and connecting to DISPLAY there would start an on-demand Xwayland for nothing.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() ? qgetenv("XDG_SESSION_TYPE") == "wayland" : !platform.startsWith("xcb"))
        return;
    probe_connection.reset(xcb_connect(nullptr, nullptr));
    probed_xft_dpi = xft_dpi(read_resource_manager(probe_connection.get()));
    if (!probed_xft_dpi) qputenv("QT_FONT_DPI", "96");
#endif
}

void end_x_density_probe() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    probe_connection.reset();
#endif
}
