// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_gtk_platform_theme.h"

#include <QByteArray>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace {
// The desktops for which Qt's generic Unix theme lists "gtk3" (qgenericunixthemes.cpp): the same in
// Qt 5.15 and 6.4, with Pantheon in 6.8.
bool gtk_based(const QByteArray& name) {
    static const QList<QByteArray> kNames = {
        "GNOME",
        "X-CINNAMON",
        "UNITY",
        "MATE",
        "XFCE",
        "LXDE",
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        "PANTHEON",
#endif
    };
    return kNames.contains(name);
}

// The desktop as Qt's Unix services tell it: XDG_CURRENT_DESKTOP, else the older variables.
QByteArray desktop_environment() {
    const QByteArray current = qgetenv("XDG_CURRENT_DESKTOP");
    if (!current.isEmpty()) return current.toUpper();
    if (!qEnvironmentVariableIsEmpty("KDE_FULL_SESSION")) return "KDE";
    if (!qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID")) return "GNOME";
    QByteArray session = qgetenv("DESKTOP_SESSION");
    session = session.mid(session.lastIndexOf('/') + 1);
    if (session == "gnome") return "GNOME";
    if (session == "xfce") return "XFCE";
    return {};
}

// Where the plugin is missing, Qt takes its built-in GNOME theme, which loads no GTK.
bool gtk_theme_installed() {
    QStringList folders = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(':');
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    folders << QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && QFileInfo::exists(folder + "/platformthemes/libqgtk3.so"))
            return true;
    }
    return false;
}

// Qt tries the theme plugins of the desktop's names in order, so a name with a plugin of its own
// (Plasma's "kde", LXQt's "lxqt") listed before a GTK-based one is the theme that loads.
bool qt_would_load_gtk() {
    for (const QByteArray& name : desktop_environment().split(':')) {
        if (gtk_based(name)) return true;
        if (name == "KDE" || name == "LXQT") return false;
    }
    return false;
}
}  // namespace

// Qt's GTK 3 theme (qt5-gtk-platformtheme, qt6-gtk-platformtheme, which Debian's Qt recommends)
// brings up GTK in the process: as the first GTK client of an X server GTK probes GLX, which maps
// Mesa and its LLVM; GTK's accessibility bridge registers the process as a second, empty
// application; and GTK's start-up doubles the game's (docs/performance.md). The window draws its
// buttons and boxes with Fusion in its own colours, so the theme would give it no more than the
// desktop's font. A program that is not "desktop settings aware" gets Qt's generic theme, and a
// theme the user names still comes first.
void skip_gtk_platform_theme() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME") || !qt_would_load_gtk() ||
        !gtk_theme_installed())
        return;
    QGuiApplication::setDesktopSettingsAware(false);
}
