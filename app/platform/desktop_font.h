// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A font as a desktop names it: a family and a size in points.
struct DesktopFont {
    QString family;
    double points = 0;
    bool operator==(const DesktopFont& other) const {
        return family == other.family && points == other.points;
    }
};

// The string setting `name` of an XSETTINGS manager's _XSETTINGS_SETTINGS property (`settings`,
// in either byte order); nothing where it holds none, or where the property is malformed.
std::optional<QByteArray> xsettings_string(const QByteArray& settings, const QByteArray& name);

// The family and size of a font description as GTK and GNOME write it ("Noto Sans Bold 11",
// "Cantarell 11", "DejaVu Sans, Sans 10"): the first family of the list, without the style
// words after it, and the size in points, times `scaling` (GNOME's text-scaling-factor, 1.25 for
// Large Text). Nothing where there is no family, no size in points (a size in pixels, "Sans
// 12px", is left to Qt's), or the scaling is not positive.
std::optional<DesktopFont> parse_font_description(const QString& description, double scaling = 1);

// Where Qt's GTK theme was left out (skip_gtk_platform_theme), sets the application's font, and
// so that of every widget that sets no font of its own, to the family and size the desktop sets:
// on X, the XSETTINGS manager's Gtk/FontName, read through Qt's own X connection; on Wayland,
// GNOME's font-name and text-scaling-factor from the desktop settings portal, asked once the
// session bus has answered (app/bus_probe.h) and set when the answer comes: before the window is
// shown where it comes within 50 ms, else on the window already shown. A stuck bus or portal
// holds the start for those 50 ms at most.
// Elsewhere, where a platform theme gives the desktop's font, does nothing. A style sheet of the
// user's (-stylesheet) still sets the widgets' font over it; QT_QPA_PLATFORMTHEME=gtk3 brings
// the desktop's font through GTK instead. Call once the QApplication exists, where its row of the
// platform table applies.
void use_desktop_font();
