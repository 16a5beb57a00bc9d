// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_gtk_platform_theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include "environment.h"

namespace {

using Value = EnvValue;

struct Case {
    const char* name;
    Value current_desktop;
    Value theme;  // QT_QPA_PLATFORMTHEME
    bool gtk;     // whether the program keeps Qt from its GTK theme
    Value kde_full_session = std::nullopt;
    Value gnome_session_id = std::nullopt;
    Value desktop_session = std::nullopt;
};

constexpr const char* kVariables[] = {"XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORMTHEME",
                                      "KDE_FULL_SESSION",    "GNOME_DESKTOP_SESSION_ID",
                                      "DESKTOP_SESSION",     "QT_PLUGIN_PATH"};

class PluginFolder : public testing::Test {
protected:
    // A plugin folder that holds the GTK theme, whether or not this machine has it installed.
    void SetUp() override {
        ASSERT_TRUE(plugins_.isValid());
        ASSERT_TRUE(QDir(plugins_.path()).mkpath("platformthemes"));
        QFile plugin(plugins_.filePath("platformthemes/libqgtk3.so"));
        ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        for (const char* variable : kVariables)
            unsetenv(variable);
        QGuiApplication::setDesktopSettingsAware(true);
    }
    QTemporaryDir plugins_;
};

class SkipGtkPlatformTheme : public PluginFolder, public testing::WithParamInterface<Case> {};

TEST_P(SkipGtkPlatformTheme, LeavesGtkOutOnlyWhereQtWouldLoadIt) {
    const Case& c = GetParam();
    put_env("XDG_CURRENT_DESKTOP", c.current_desktop);
    put_env("QT_QPA_PLATFORMTHEME", c.theme);
    put_env("KDE_FULL_SESSION", c.kde_full_session);
    put_env("GNOME_DESKTOP_SESSION_ID", c.gnome_session_id);
    put_env("DESKTOP_SESSION", c.desktop_session);
    const std::string plugins = "/nonexistent:" + plugins_.path().toStdString();
    put_env("QT_PLUGIN_PATH", plugins);
    skip_gtk_platform_theme();
    EXPECT_EQ(QGuiApplication::desktopSettingsAware(), !c.gtk);
    // The environment is read, never written.
    EXPECT_EQ(read_env("XDG_CURRENT_DESKTOP"), c.current_desktop);
    EXPECT_EQ(read_env("QT_QPA_PLATFORMTHEME"), c.theme);
    EXPECT_EQ(read_env("QT_PLUGIN_PATH"), plugins);
}

TEST_F(PluginFolder, DoesNothingWithoutTheGtkPlugin) {
    put_env("XDG_CURRENT_DESKTOP", "GNOME");
    put_env("QT_PLUGIN_PATH", plugins_.path().toStdString() + "/platformthemes");
    // Qt's own plugin folder may hold the theme; only a build against a Qt without it can tell.
    const bool installed = QFile::exists(
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        QLibraryInfo::path(QLibraryInfo::PluginsPath)
#else
        QLibraryInfo::location(QLibraryInfo::PluginsPath)
#endif
        + "/platformthemes/libqgtk3.so");
    skip_gtk_platform_theme();
    EXPECT_EQ(QGuiApplication::desktopSettingsAware(), !installed);
}

const Value kUnset = std::nullopt;
// Qt 6.8 counts Pantheon among the GTK-based desktops, Qt 6.4 does not.
constexpr bool kPantheonGtk = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0);

// XDG_CURRENT_DESKTOP lists names separated by colons, which Qt compares in upper case; the first
// that has a theme decides. Without it Qt reads the older session variables.
INSTANTIATE_TEST_SUITE_P(
    Environment, SkipGtkPlatformTheme,
    testing::Values(
        Case{"gnome", "GNOME", kUnset, true}, Case{"ubuntu", "ubuntu:GNOME", kUnset, true},
        Case{"flashback", "GNOME-Flashback:GNOME", kUnset, true},
        Case{"lower_case", "gnome", kUnset, true}, Case{"xfce", "XFCE", kUnset, true},
        Case{"mate", "MATE", kUnset, true}, Case{"cinnamon", "X-Cinnamon", kUnset, true},
        Case{"unity", "Unity", kUnset, true}, Case{"lxde", "LXDE", kUnset, true},
        Case{"pantheon", "Pantheon", kUnset, kPantheonGtk},
        Case{"users_theme_kept", "GNOME", "qt5ct", false},
        Case{"users_gtk_kept", "GNOME", "gtk3", false},
        Case{"empty_theme_is_unset", "GNOME", "", true}, Case{"kde", "KDE", kUnset, false},
        Case{"kde_before_gnome", "KDE:GNOME", kUnset, false}, Case{"lxqt", "LXQt", kUnset, false},
        Case{"lxqt_before_gnome", "LXQt:GNOME", kUnset, false}, Case{"sway", "sway", kUnset, false},
        Case{"unknown_before_gnome", "Budgie:GNOME", kUnset, true},
        Case{"no_desktop", kUnset, kUnset, false},
        Case{"gnome_session_id", kUnset, kUnset, true, kUnset, "this-is-deprecated"},
        Case{"desktop_session_xfce", kUnset, kUnset, true, kUnset, kUnset, "xfce"},
        Case{"desktop_session_path", kUnset, kUnset, true, kUnset, kUnset,
             "/usr/share/xsessions/gnome"},
        Case{"desktop_session_other", kUnset, kUnset, false, kUnset, kUnset, "openbox"},
        Case{"kde_full_session_first", kUnset, kUnset, false, "true", "this-is-deprecated"},
        Case{"current_desktop_first", "KDE", kUnset, false, kUnset, kUnset, "gnome"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
