// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "prefer_xwayland_on_gnome.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include "environment.h"

// Elsewhere the function is compiled empty, and tests/CMakeLists.txt builds no test of it.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0) || QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#error "Only Qt 6 before 6.8 lacks a title bar of its own on GNOME without EGL"
#endif

namespace {

using Value = EnvValue;

// Checks when QT_QPA_PLATFORM is rewritten to prefer X, given the session type, desktop, display
// and platform already set. Each row fills the four variables, makes the call once and compares
// all four afterwards; the fixture then clears them for the next row.
struct Case {
    const char* name;
    Value session_type;
    Value desktop;
    Value display;
    Value platform;
    Value chosen;  // QT_QPA_PLATFORM afterwards
};

constexpr const char* kVariables[] = {"XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "DISPLAY",
                                      "QT_QPA_PLATFORM"};

class PreferXwaylandOnGnome : public testing::TestWithParam<Case> {
protected:
    // The environment belongs to the whole process, so a value left behind would reach the next
    // test run in it. This also runs after a failed expectation.
    void TearDown() override {
        for (const char* variable : kVariables)
            unsetenv(variable);
    }
};

TEST_P(PreferXwaylandOnGnome, ChoosesXOnlyWhereTheUserDidNot) {
    const Case& c = GetParam();
    put_env("XDG_SESSION_TYPE", c.session_type);
    put_env("XDG_CURRENT_DESKTOP", c.desktop);
    put_env("DISPLAY", c.display);
    put_env("QT_QPA_PLATFORM", c.platform);
    prefer_xwayland_on_gnome();
    // A change is expected only with a wayland session, GNOME as a whole name in the list, a
    // DISPLAY and no platform of the user's: "ubuntu:GNOME" gives "xcb;wayland", while a platform
    // of "wayland" stays.
    EXPECT_EQ(read_env("QT_QPA_PLATFORM"), c.chosen);
    // The rest of the environment is read, never written.
    EXPECT_EQ(read_env("XDG_SESSION_TYPE"), c.session_type);
    EXPECT_EQ(read_env("XDG_CURRENT_DESKTOP"), c.desktop);
    EXPECT_EQ(read_env("DISPLAY"), c.display);
}

// Distinct from an empty string, which one row uses for a platform that is set but blank.
const Value kUnset = std::nullopt;
// Qt tries the platforms of such a list in order, so wayland remains the fallback if xcb cannot be
// loaded.
const Value kXFirst = "xcb;wayland";

// XDG_CURRENT_DESKTOP lists desktop names separated by colons; a name that merely contains
// "GNOME" is another desktop.
INSTANTIATE_TEST_SUITE_P(
    Environment, PreferXwaylandOnGnome,
    testing::Values(Case{"gnome_wayland", "wayland", "GNOME", ":0", kUnset, kXFirst},
                    Case{"gnome_among_names", "wayland", "ubuntu:GNOME", ":0", kUnset, kXFirst},
                    Case{"empty_platform_is_unset", "wayland", "GNOME", ":0", "", kXFirst},
                    Case{"users_platform_kept", "wayland", "GNOME", ":0", "wayland", "wayland"},
                    Case{"no_display", "wayland", "GNOME", kUnset, kUnset, kUnset},
                    Case{"gnome_on_x", "x11", "GNOME", ":0", kUnset, kUnset},
                    Case{"plasma", "wayland", "KDE", ":0", kUnset, kUnset},
                    Case{"no_desktop", "wayland", kUnset, ":0", kUnset, kUnset},
                    Case{"name_containing_gnome", "wayland", "GNOME-Flashback-ish", ":0", kUnset,
                         kUnset}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
