// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_gtk_platform_theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

#include "environment.h"

namespace {

using Value = EnvValue;
const Value kUnset = std::nullopt;

struct Case {
    const char* name;
    Value current_desktop;
    Value theme;                     // QT_QPA_PLATFORMTHEME
    QtVersion qt;                    // the Qt the program runs with
    const char* installed;           // the keys of the installed theme plugins, separated by commas
    bool gtk;                        // whether Qt would load its GTK 3 theme
    Value desktop_session = kUnset;  // "@NAME": the session file NAME of the fixture's folder
    Value kde_session_version = kUnset;
    Value kde_full_session = kUnset;
    Value gnome_session_id = kUnset;
};

constexpr const char* kVariables[] = {"XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORMTHEME",
                                      "KDE_FULL_SESSION",    "GNOME_DESKTOP_SESSION_ID",
                                      "DESKTOP_SESSION",     "KDE_SESSION_VERSION"};

// Session files, as display managers list them in /usr/share/xsessions.
class SessionFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        write("gnome", "DesktopNames=GNOME\n");
        write("plasma", "DesktopNames=KDE\n");
        write("lxqt", "DesktopNames=LXQt\n");
        write("ubuntu", "DesktopNames=ubuntu:GNOME\n");
        write("openbox", "Name=Openbox\n");
    }
    void TearDown() override {
        for (const char* variable : kVariables)
            unsetenv(variable);
        QGuiApplication::setDesktopSettingsAware(true);
    }
    Value session(const Value& value) const {
        if (!value || value->empty() || (*value)[0] != '@') return value;
        return folder_.filePath(QString::fromStdString(value->substr(1))).toStdString();
    }

private:
    void write(const char* name, const char* entry) {
        QFile file(folder_.filePath(QString::fromLatin1(name) + ".desktop"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Desktop Entry]\nType=XSession\n") + entry);
    }
    QTemporaryDir folder_;
};

class QtWouldLoadGtk : public SessionFiles, public testing::WithParamInterface<Case> {};

TEST_P(QtWouldLoadGtk, AsQtReadsTheDesktop) {
    const Case& c = GetParam();
    put_env("XDG_CURRENT_DESKTOP", c.current_desktop);
    put_env("QT_QPA_PLATFORMTHEME", c.theme);
    put_env("DESKTOP_SESSION", session(c.desktop_session));
    put_env("KDE_SESSION_VERSION", c.kde_session_version);
    put_env("KDE_FULL_SESSION", c.kde_full_session);
    put_env("GNOME_DESKTOP_SESSION_ID", c.gnome_session_id);
    const QString named = QString::fromStdString(c.theme.value_or(""));
    const QStringList installed =
        QString::fromLatin1(c.installed).split(QLatin1Char(','), Qt::SkipEmptyParts);
    EXPECT_EQ(qt_would_load_gtk(named, qt_desktop_environment(), c.qt, installed), c.gtk)
        << qt_theme_names(qt_desktop_environment(), c.qt).join(' ').toStdString();
    // The environment is read, never written.
    EXPECT_EQ(read_env("XDG_CURRENT_DESKTOP"), c.current_desktop);
    EXPECT_EQ(read_env("QT_QPA_PLATFORMTHEME"), c.theme);
}

std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

constexpr QtVersion k515{5, 15};
constexpr QtVersion k64{6, 4};
constexpr QtVersion k68{6, 8};
constexpr const char* kGtk = "gtk3";
constexpr const char* kAll = "gtk3,kde,lxqt,qt5ct";

// XDG_CURRENT_DESKTOP lists names separated by colons, which Qt compares in upper case; Qt lists
// themes for each in turn and loads the first it has. Without it Qt reads the older variables.
INSTANTIATE_TEST_SUITE_P(
    Desktops, QtWouldLoadGtk,
    testing::Values(Case{"gnome", "GNOME", kUnset, k515, kGtk, true},
                    Case{"gnome_without_the_gtk_plugin", "GNOME", kUnset, k515, "", false},
                    Case{"gnome_qt6_without_the_gtk_plugin", "GNOME", kUnset, k68, "kde,qt5ct",
                         false},
                    Case{"ubuntu", "ubuntu:GNOME", kUnset, k64, kGtk, true},
                    Case{"lower_case", "gnome", kUnset, k64, kGtk, true},
                    Case{"xfce", "XFCE", kUnset, k515, kGtk, true},
                    Case{"mate", "MATE", kUnset, k64, kGtk, true},
                    Case{"cinnamon", "X-Cinnamon", kUnset, k68, kGtk, true},
                    Case{"unity", "Unity", kUnset, k515, kGtk, true},
                    Case{"lxde", "LXDE", kUnset, k64, kGtk, true},
                    Case{"pantheon_qt64", "Pantheon", kUnset, k64, kGtk, false},
                    Case{"pantheon_qt68", "Pantheon", kUnset, k68, kGtk, true},
                    Case{"kde", "KDE", kUnset, k515, kAll, false},
                    Case{"sway", "sway", kUnset, k68, kAll, false},
                    Case{"no_desktop", kUnset, kUnset, k515, kAll, false},
                    Case{"unknown_before_gnome", "Budgie:GNOME", kUnset, k64, kAll, true}),
    case_name);

// A theme the user names is tried first; one with no plugin installed is no choice, and Qt goes
// on to the desktop's themes.
INSTANTIATE_TEST_SUITE_P(
    NamedThemes, QtWouldLoadGtk,
    testing::Values(Case{"named_theme_installed", "GNOME", "qt5ct", k515, kAll, false},
                    Case{"named_theme_missing_qt5", "GNOME", "qt5ct", k515, kGtk, true},
                    Case{"named_theme_missing_qt6", "GNOME", "qt5ct", k64, kGtk, true},
                    Case{"named_gtk", "GNOME", "gtk3", k68, kGtk, true},
                    Case{"named_case_insensitive", "GNOME", "QT5CT", k68, kAll, false},
                    Case{"empty_name_is_none", "GNOME", "", k64, kGtk, true},
                    // Qt 5.15 and 6.4 try every name as a plugin before their built-in themes,
                    // Qt 6.8 one name at a time.
                    Case{"named_built_in_qt5", "GNOME", "gnome", k515, kGtk, true},
                    Case{"named_built_in_qt68", "GNOME", "gnome", k68, kGtk, false}),
    case_name);

// The first name Qt has a theme for decides, a plugin of Plasma's or LXQt's only if it is
// installed.
INSTANTIATE_TEST_SUITE_P(
    DesktopLists, QtWouldLoadGtk,
    testing::Values(
        Case{"kde_before_gnome_with_plasma_integration", "KDE:GNOME", kUnset, k515, kAll, false},
        Case{"kde_before_gnome_without_it", "KDE:GNOME", kUnset, k64, kGtk, true},
        Case{"lxqt_before_gnome_with_its_plugin", "LXQt:GNOME", kUnset, k68, kAll, false},
        Case{"lxqt_before_gnome_without_it", "LXQt:GNOME", kUnset, k64, "gtk3,kde", true},
        // Qt's KDE theme is built in, for a KDE session of version 4 or later: Qt 6.8 takes it
        // before a later plugin, Qt 5.15 and 6.4 do not.
        Case{"kde_session_before_gnome_qt5", "KDE:GNOME", kUnset, k515, kGtk, true, kUnset, "5"},
        Case{"kde_session_before_gnome_qt68", "KDE:GNOME", kUnset, k68, kGtk, false, kUnset, "5"}),
    case_name);

// DESKTOP_SESSION may be the path of a session file, without ".desktop": Qt then takes its
// DesktopNames as written, else the file's name.
INSTANTIATE_TEST_SUITE_P(
    Sessions, QtWouldLoadGtk,
    testing::Values(Case{"session_file_gnome", kUnset, kUnset, k515, kGtk, true, "@gnome"},
                    Case{"session_file_ubuntu", kUnset, kUnset, k64, kGtk, true, "@ubuntu"},
                    Case{"session_file_plasma", kUnset, kUnset, k68, kAll, false, "@plasma"},
                    Case{"session_file_lxqt", kUnset, kUnset, k515, kAll, false, "@lxqt"},
                    Case{"session_file_without_names", kUnset, kUnset, k64, kAll, false,
                         "@openbox"},
                    Case{"session_path_without_file", kUnset, kUnset, k64, kGtk, true,
                         "/nonexistent/xsessions/xfce"},
                    Case{"session_name", kUnset, kUnset, k515, kGtk, true, "gnome"},
                    Case{"session_other", kUnset, kUnset, k515, kGtk, false, "openbox"},
                    Case{"gnome_session_id", kUnset, kUnset, k515, kGtk, true, kUnset, kUnset,
                         kUnset, "this-is-deprecated"},
                    Case{"kde_full_session_first", kUnset, kUnset, k515, kAll, false, "gnome",
                         kUnset, "true", "this-is-deprecated"},
                    Case{"current_desktop_first", "KDE", kUnset, k64, kAll, false, "gnome"}),
    case_name);

// A plugin folder as Qt's loader reads it: each plugin's metadata, not its file's name.
class PluginFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(QDir(folder_.path()).mkpath("platformthemes"));
    }
    QString themes() const { return folder_.filePath("platformthemes"); }
    QTemporaryDir folder_;
};

TEST_F(PluginFolder, ReadsTheKeysOfEachPlugin) {
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(FAKE_THEME), themes() + "/libanyname.so"));
    const QStringList keys =
        installed_platform_themes({QStringLiteral("/nonexistent"), folder_.path()});
    EXPECT_TRUE(keys.contains("gtk3")) << keys.join(' ').toStdString();
    EXPECT_TRUE(keys.contains("vantresktest"));
}

TEST_F(PluginFolder, AFileNamedLikeThePluginIsNone) {
    QFile named(themes() + "/libqgtk3.so");
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write("not a plugin");
    named.close();
    EXPECT_TRUE(installed_platform_themes({folder_.path()}).isEmpty());
}

TEST_F(PluginFolder, QtPluginPathComesFirst) {
    put_env("QT_PLUGIN_PATH", "/first:" + folder_.path().toStdString());
    const QStringList folders = plugin_folders();
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders[0], "/first");
    EXPECT_EQ(folders[1], folder_.path());
    unsetenv("QT_PLUGIN_PATH");
}

// The whole row, on this machine's plugins and the fixture's: Qt's generic theme in place of GTK.
TEST_F(PluginFolder, LeavesGtkOutWhereQtWouldLoadIt) {
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(FAKE_THEME), themes() + "/libanyname.so"));
    put_env("QT_PLUGIN_PATH", folder_.path().toStdString());
    put_env("XDG_CURRENT_DESKTOP", "GNOME");
    skip_gtk_platform_theme();
    EXPECT_FALSE(QGuiApplication::desktopSettingsAware());
    QGuiApplication::setDesktopSettingsAware(true);
    put_env("XDG_CURRENT_DESKTOP", "KDE");
    skip_gtk_platform_theme();
    EXPECT_TRUE(QGuiApplication::desktopSettingsAware());
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("QT_PLUGIN_PATH");
}

}  // namespace
