// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_gtk_platform_theme.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QList>
#include <QPluginLoader>
#include <QSettings>
#include <QtGlobal>

namespace {
// The interface of Qt's platform theme plugins, the same in Qt 5 and Qt 6.
constexpr char kThemeInterface[] = "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1";

// The desktops for which Qt lists "gtk3"; Qt 6.8 added Pantheon.
bool gtk_based(const QByteArray& name, QtVersion qt) {
    static const QList<QByteArray> kNames = {"GNOME", "X-CINNAMON", "UNITY",
                                             "MATE",  "XFCE",       "LXDE"};
    return kNames.contains(name) || (QtVersion{6, 8} <= qt && name == "PANTHEON");
}

// The themes Qt builds in (QGenericUnixTheme::createUnixTheme), which load no GTK. Its KDE theme
// is made only in a KDE session of version 4 or later.
bool built_in(const QString& name) {
    if (name == QLatin1String("generic") || name == QLatin1String("gnome")) return true;
    return name == QLatin1String("kde") && qEnvironmentVariableIntValue("KDE_SESSION_VERSION") >= 4;
}

bool plugin_installed(const QString& name, const QStringList& installed) {
    return installed.contains(name, Qt::CaseInsensitive);
}
}  // namespace

QByteArray qt_desktop_environment() {
    const QByteArray current = qgetenv("XDG_CURRENT_DESKTOP");
    if (!current.isEmpty()) return current.toUpper();
    if (!qEnvironmentVariableIsEmpty("KDE_FULL_SESSION")) return "KDE";
    if (!qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID")) return "GNOME";
    QByteArray session = qgetenv("DESKTOP_SESSION");
    const int slash = session.lastIndexOf('/');
    if (slash != -1) {
        QSettings file(QFile::decodeName(session + ".desktop"), QSettings::IniFormat);
        file.beginGroup(QStringLiteral("Desktop Entry"));
        const QByteArray names = file.value(QStringLiteral("DesktopNames")).toByteArray();
        if (!names.isEmpty()) return names;
        session = session.mid(slash + 1);
    }
    if (session == "gnome") return "GNOME";
    if (session == "xfce") return "XFCE";
    if (session == "kde") return "KDE";
    return "UNKNOWN";
}

QStringList qt_theme_names(const QByteArray& desktop, QtVersion qt) {
    QStringList names;
    for (const QByteArray& name : desktop.split(':')) {
        // Qt compares the whole variable, not the one name, with "KDE".
        if (desktop == "KDE") {
            names << QStringLiteral("kde");
        } else if (gtk_based(name, qt)) {
            names << QStringLiteral("gtk3") << QStringLiteral("gnome");
        } else {
            const QString lower = QString::fromLatin1(name.toLower());
            names << (lower.startsWith(QLatin1String("x-")) ? lower.mid(2) : lower);
        }
    }
    names << QStringLiteral("generic");
    return names;
}

bool qt_would_load_gtk(const QString& named, const QByteArray& desktop, QtVersion qt,
                       const QStringList& installed) {
    QStringList names = qt_theme_names(desktop, qt);
    if (!named.isEmpty()) names.prepend(named);
    const auto is_gtk = [](const QString& name) { return name == QLatin1String("gtk3"); };
    if (qt < QtVersion{6, 8}) {
        for (const QString& name : names) {
            if (plugin_installed(name, installed)) return is_gtk(name);
        }
        return false;
    }
    for (const QString& name : names) {
        if (plugin_installed(name, installed)) return is_gtk(name);
        if (built_in(name)) return false;
    }
    return false;
}

QStringList plugin_folders() {
    QStringList folders =
        QFile::decodeName(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    folders << QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
    return folders;
}

QStringList installed_platform_themes(const QStringList& folders) {
    QStringList keys;
    for (const QString& folder : folders) {
        const QDir themes(folder + QLatin1String("/platformthemes"));
        for (const QString& file : themes.entryList(QDir::Files)) {
            const QJsonObject data = QPluginLoader(themes.filePath(file)).metaData();
            if (data.value(QLatin1String("IID")).toString() != QLatin1String(kThemeInterface))
                continue;
            const QJsonArray found = data.value(QLatin1String("MetaData"))
                                         .toObject()
                                         .value(QLatin1String("Keys"))
                                         .toArray();
            for (const auto& key : found)
                keys << key.toString();
        }
    }
    return keys;
}

bool names_an_installed_theme(const char* variable) {
    const QString name = QFile::decodeName(qgetenv(variable));
    return !name.isEmpty() && plugin_installed(name, installed_platform_themes(plugin_folders()));
}

// Qt's GTK 3 theme (qt5-gtk-platformtheme, qt6-gtk-platformtheme, which Debian's Qt recommends)
// brings up GTK in the process: as the first GTK client of an X server GTK probes GLX, which maps
// Mesa and its LLVM; GTK's accessibility bridge registers the process as a second, empty
// application; and GTK's start-up doubles the game's (docs/performance.md). The window draws its
// buttons and boxes with Fusion in its own colours, so the theme would give it no more than the
// desktop's font. A program that is not "desktop settings aware" gets no theme names from the
// desktop, so Qt takes the user's named theme or its generic one.
void skip_gtk_platform_theme() {
    const QString named = QFile::decodeName(qgetenv("QT_QPA_PLATFORMTHEME"));
    if (qt_would_load_gtk(named, qt_desktop_environment(), running_qt(),
                          installed_platform_themes(plugin_folders())))
        QGuiApplication::setDesktopSettingsAware(false);
}
