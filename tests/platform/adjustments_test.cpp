// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The platform table as a whole: one meaning of "the user chose" for every row, and the Qt
// versions outside which each row stands aside.

#include "adjustment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "environment.h"
#include "portal_services_later.h"
#include "skip_opengl_probe.h"
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include "shared_memory_buffers.h"
#endif

namespace {

// A Qt the row covers, the built one where it can.
QtVersion covered(const Adjustment& row) {
    return row.first <= kBuiltQt && kBuiltQt <= row.last ? kBuiltQt : row.first;
}

std::vector<const Adjustment*> rows_the_user_overrides() {
    std::vector<const Adjustment*> rows;
    for (const Adjustment& row : adjustments()) {
        if (row.override.variable) rows.push_back(&row);
    }
    return rows;
}

std::string row_name(const testing::TestParamInfo<const Adjustment*>& info) {
    return info.param->name;
}

// What a user would set: a theme must be one that an installed plugin provides (FAKE_THEME_DIR
// holds a plugin of this test's, whose keys include "vantresktest").
const char* users_value(const Adjustment& row) {
    return std::string(row.override.variable) == "QT_QPA_PLATFORMTHEME" ? "vantresktest" : "1";
}

class UserChose : public testing::TestWithParam<const Adjustment*> {
protected:
    void SetUp() override { put_env("QT_PLUGIN_PATH", std::string(FAKE_THEME_DIR)); }
    void TearDown() override {
        unsetenv(GetParam()->override.variable);
        unsetenv("QT_PLUGIN_PATH");
    }
};

// Set but empty is no choice: Qt reads each of these variables as if it were unset.
TEST_P(UserChose, OnlyAValueIsAChoice) {
    const Adjustment& row = *GetParam();
    const QtVersion qt = covered(row);
    unsetenv(row.override.variable);
    EXPECT_TRUE(applies(row, kBuiltQt, qt)) << "unset";
    setenv(row.override.variable, "", 1);
    EXPECT_TRUE(applies(row, kBuiltQt, qt)) << "empty";
    setenv(row.override.variable, users_value(row), 1);
    EXPECT_FALSE(applies(row, kBuiltQt, qt)) << users_value(row);
}

INSTANTIATE_TEST_SUITE_P(Rows, UserChose, testing::ValuesIn(rows_the_user_overrides()), row_name);

TEST(NamedTheme, WithoutItsPluginIsNoChoice) {
    const Adjustment* row = find_adjustment("gtk_theme_left_out");
    ASSERT_NE(row, nullptr);
    put_env("QT_PLUGIN_PATH", std::string(FAKE_THEME_DIR));
    put_env("QT_QPA_PLATFORMTHEME", std::string("vantresk-no-such-theme"));
    EXPECT_TRUE(applies(*row, kBuiltQt, kBuiltQt));
    unsetenv("QT_QPA_PLATFORMTHEME");
    unsetenv("QT_PLUGIN_PATH");
}

// The user's choice left out: CTest runs every test with QT_QPA_PLATFORM=offscreen.
void clear_override(const Adjustment& row) {
    if (row.override.variable) unsetenv(row.override.variable);
}

class EveryRow : public testing::TestWithParam<const Adjustment*> {
protected:
    void SetUp() override { clear_override(*GetParam()); }
};

std::vector<const Adjustment*> every_row() {
    std::vector<const Adjustment*> rows;
    for (const Adjustment& row : adjustments())
        rows.push_back(&row);
    return rows;
}

// A Qt newer than any tested: a row that reaches into Qt's private parts stands aside, whether the
// program was built against that Qt or meets it at run time; others keep their own bounds.
TEST_P(EveryRow, StandsAsideOutsideItsQt) {
    const Adjustment& row = *GetParam();
    constexpr QtVersion kUntested{6, 99};
    const bool open_ended = row.last.major == kAnyLaterQt.major;
    const bool documented = row.reach == Reach::documented;
    EXPECT_EQ(applies(row, kBuiltQt, kUntested), documented && open_ended);
    EXPECT_EQ(applies(row, kUntested, kUntested), documented && open_ended);
    EXPECT_FALSE(applies(row, kBuiltQt, QtVersion{row.first.major, row.first.minor - 1}));
    EXPECT_TRUE(applies(row, kBuiltQt, covered(row)));
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryRow, testing::ValuesIn(every_row()), row_name);

struct Bound {
    const char* name;
    const char* row;
    QtVersion built;
    QtVersion running;
    bool applies;
};

class Bounds : public testing::TestWithParam<Bound> {};

TEST_P(Bounds, ApplyOnlyWithTheirQt) {
    const Bound& b = GetParam();
    const Adjustment* row = find_adjustment(b.row);
    ASSERT_NE(row, nullptr) << b.row;
    clear_override(*row);
    EXPECT_EQ(applies(*row, b.built, b.running), b.applies);
}

constexpr QtVersion k515{5, 15};
constexpr QtVersion k64{6, 4};
constexpr QtVersion k68{6, 8};

// A Qt 6 program may meet a newer Qt than it was built with: the running one decides.
INSTANTIATE_TEST_SUITE_P(
    Rows, Bounds,
    testing::Values(
        Bound{"gate_qt5", "accessibility_gate", k515, k515, true},
        Bound{"gate_qt64", "accessibility_gate", k64, k64, true},
        Bound{"gate_built_64_runs_611", "accessibility_gate", k64, QtVersion{6, 11}, true},
        Bound{"gate_runs_612", "accessibility_gate", k64, QtVersion{6, 12}, false},
        Bound{"gate_runs_699", "accessibility_gate", k64, read_qt_version("6.99.0"), false},
        Bound{"gate_untested_65", "accessibility_gate", QtVersion{6, 5}, QtVersion{6, 5}, false},
        Bound{"teardown_64", "exit_before_wayland_teardown", k64, k64, true},
        Bound{"teardown_699", "exit_before_wayland_teardown", k64, read_qt_version("6.99.0"),
              false},
        Bound{"title_bar_off_64", "no_wayland_title_bar", k64, k64, true},
        Bound{"title_bar_off_built_64_runs_68", "no_wayland_title_bar", k64, k68, false},
        Bound{"no_integration_67", "no_buffer_integration", k64, QtVersion{6, 7}, false},
        Bound{"no_integration_built_64_runs_68", "no_buffer_integration", k64, k68, true},
        Bound{"xwayland_64", "xwayland_on_gnome", k64, k64, true},
        Bound{"xwayland_68", "xwayland_on_gnome", k68, k68, false},
        Bound{"xwayland_qt5", "xwayland_on_gnome", k515, k515, false},
        Bound{"portal_64", "portal_services_off_the_bus", k64, k64, false},
        Bound{"portal_built_64_runs_68", "portal_services_off_the_bus", k64, k68, true},
        Bound{"portal_611", "portal_services_off_the_bus", k68, QtVersion{6, 11}, false},
        Bound{"not_a_version", "gtk_theme_left_out", kBuiltQt, read_qt_version("six"), false}),
    [](const testing::TestParamInfo<Bound>& info) { return info.param.name; });

TEST(ReadQtVersion, TakesMajorAndMinor) {
    EXPECT_EQ(read_qt_version("6.8.2").minor, 8);
    EXPECT_EQ(read_qt_version("5.15.8").major, 5);
    EXPECT_EQ(read_qt_version("6.99.0").minor, 99);
    EXPECT_EQ(read_qt_version("").major, 0);
    EXPECT_EQ(read_qt_version(nullptr).major, 0);
    EXPECT_EQ(running_qt().major, QT_VERSION_MAJOR);
}

struct Effect {
    const char* name;
    void (*hook)();
    const char* variable;
    const char* value;
};

class Effects : public testing::TestWithParam<Effect> {
protected:
    void TearDown() override { unsetenv(GetParam().variable); }
};

// What each row that sets a variable gives Qt.
TEST_P(Effects, SetTheirVariable) {
    const Effect& e = GetParam();
    unsetenv(e.variable);
    e.hook();
    EXPECT_EQ(read_env(e.variable), EnvValue(e.value));
}

std::vector<Effect> effects() {
    std::vector<Effect> rows = {
        {"x_opengl_probe", skip_x_opengl_probe, "QT_XCB_GL_INTEGRATION", "none"},
        {"no_buffer_integration", give_wayland_no_buffer_integration,
         "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none"},
        {"no_wayland_title_bar", draw_no_wayland_title_bar, "QT_WAYLAND_DISABLE_WINDOWDECORATION",
         "1"},
        {"portal_services_off_the_bus", keep_portal_services_off_the_bus,
         "QT_NO_XDG_DESKTOP_PORTAL", "1"},
    };
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    rows.push_back({"shared_memory_buffers", use_shared_memory_buffers,
                    "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", kSharedMemoryBuffers});
#endif
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, Effects, testing::ValuesIn(effects()),
                         [](const testing::TestParamInfo<Effect>& info) {
                             return info.param.name;
                         });

// Qt reads it as its services are made; a program started later would keep the portal off.
TEST(PortalServices, BackOnTheBusOnceTheApplicationIsBuilt) {
    keep_portal_services_off_the_bus();
    end_keeping_portal_services_off();
    EXPECT_EQ(read_env("QT_NO_XDG_DESKTOP_PORTAL"), EnvValue());
}

TEST(RasterWidgets, AreForced) {
    force_raster_widgets();
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
}

}  // namespace
