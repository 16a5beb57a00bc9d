// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "adjustment.h"

// Whether Qt would load its GTK 3 platform theme, worked out by Qt's own rules
// (qguiapplication.cpp and qgenericunixthemes.cpp of Qt 5.15, 6.4 and 6.8), and where it would,
// Qt's generic theme in its place.

// The desktop as Qt's Unix services tell it: XDG_CURRENT_DESKTOP in upper case, else
// KDE_FULL_SESSION, GNOME_DESKTOP_SESSION_ID, then DESKTOP_SESSION, which may be the path of a
// session file without ".desktop", whose DesktopNames Qt then takes as they are written.
QByteArray qt_desktop_environment();

// Qt's list of theme names for that desktop: for each of its colon-separated names, "gtk3" and
// "gnome" for a GTK-based desktop, else the name in lower case without "x-"; then "generic".
QStringList qt_theme_names(const QByteArray& desktop, QtVersion qt);

// Whether Qt `qt` would load the GTK 3 theme plugin: `named` is the theme the user named, or
// empty, then come the desktop's names; `installed` holds the keys of the theme plugins that Qt
// can load. Qt 5.15 and 6.4 try every name as a plugin before any as one of their built-in
// themes; Qt 6.8 tries each name both ways before the next.
bool qt_would_load_gtk(const QString& named, const QByteArray& desktop, QtVersion qt,
                       const QStringList& installed);

// Qt's plugin folders as its loader searches them before the application exists: those of
// QT_PLUGIN_PATH, then Qt's own.
QStringList plugin_folders();

// The keys of the platform theme plugins in `folders`, as Qt's loader reads them from each
// plugin's metadata, without loading it; a plugin of another Qt has none.
QStringList installed_platform_themes(const QStringList& folders);

// Whether `variable` names a theme plugin that Qt can load: a name without one is no choice,
// since Qt then goes on to the desktop's themes.
bool names_an_installed_theme(const char* variable);

// Where Qt would load its GTK 3 theme, makes it take its generic theme instead, which loads no
// GTK; does nothing elsewhere. Call before the QApplication is built, where its row of the
// platform table applies.
void skip_gtk_platform_theme();
