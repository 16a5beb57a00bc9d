// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "prefer_xwayland_on_gnome.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include "environment.h"

namespace {

using Value = EnvValue;

struct Case {
    const char* name;
    Value session_type;
    Value desktop;
    Value display;
    Value chosen;  // QT_QPA_PLATFORM afterwards
};

constexpr const char* kVariables[] = {"XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "DISPLAY",
                                      "QT_QPA_PLATFORM"};

class PreferXwaylandOnGnome : public testing::TestWithParam<Case> {
protected:
    void TearDown() override {
        for (const char* variable : kVariables)
            unsetenv(variable);
    }
};

TEST_P(PreferXwaylandOnGnome, ChoosesXOnlyOnGnomeWithXwayland) {
    const Case& c = GetParam();
    put_env("XDG_SESSION_TYPE", c.session_type);
    put_env("XDG_CURRENT_DESKTOP", c.desktop);
    put_env("DISPLAY", c.display);
    unsetenv("QT_QPA_PLATFORM");
    prefer_xwayland_on_gnome();
    EXPECT_EQ(read_env("QT_QPA_PLATFORM"), c.chosen);
    // The rest of the environment is read, never written.
    EXPECT_EQ(read_env("XDG_SESSION_TYPE"), c.session_type);
    EXPECT_EQ(read_env("XDG_CURRENT_DESKTOP"), c.desktop);
    EXPECT_EQ(read_env("DISPLAY"), c.display);
}

const Value kUnset = std::nullopt;
const Value kXFirst = "xcb;wayland";

// XDG_CURRENT_DESKTOP lists desktop names separated by colons; a name that merely contains
// "GNOME" is another desktop. Whether the user chose a platform is the table's to ask
// (adjustments_test.cpp).
INSTANTIATE_TEST_SUITE_P(
    Environment, PreferXwaylandOnGnome,
    testing::Values(Case{"gnome_wayland", "wayland", "GNOME", ":0", kXFirst},
                    Case{"gnome_among_names", "wayland", "ubuntu:GNOME", ":0", kXFirst},
                    Case{"no_display", "wayland", "GNOME", kUnset, kUnset},
                    Case{"gnome_on_x", "x11", "GNOME", ":0", kUnset},
                    Case{"plasma", "wayland", "KDE", ":0", kUnset},
                    Case{"no_desktop", "wayland", kUnset, ":0", kUnset},
                    Case{"name_containing_gnome", "wayland", "GNOME-Flashback-ish", ":0", kUnset}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
