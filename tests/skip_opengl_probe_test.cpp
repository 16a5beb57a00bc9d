// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_opengl_probe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

struct Case {
    const char* name;
    const char* variable;
    std::optional<std::string> before;  // nullopt: not set
    std::optional<std::string> after;   // nullopt: left unset
};

class SkipOpenglProbe : public testing::TestWithParam<Case> {
protected:
    void TearDown() override { unsetenv(GetParam().variable); }
};

TEST_P(SkipOpenglProbe, LeavesTheUsersChoice) {
    const Case& c = GetParam();
    if (c.before) {
        setenv(c.variable, c.before->c_str(), 1);
    } else {
        unsetenv(c.variable);
    }
    skip_opengl_probe();
    const char* value = std::getenv(c.variable);
    if (!c.after) {
        EXPECT_EQ(value, nullptr);
    } else {
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value, *c.after);
    }
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
}

constexpr const char* kX = "QT_XCB_GL_INTEGRATION";
constexpr const char* kWayland = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
constexpr const char* kBuffers = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
// Qt 5 keeps its title bar beside the program's own buffer integration; Qt 6 before 6.8 has no
// title bar without EGL, and from 6.8 on it needs no help.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
const std::optional<std::string> kNoTitleBar = std::nullopt;
const std::optional<std::string> kSharedMemory = "vantresk-shared-memory";
#elif QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
const std::optional<std::string> kNoTitleBar = "1";
const std::optional<std::string> kSharedMemory = std::nullopt;
#else
const std::optional<std::string> kNoTitleBar = std::nullopt;
const std::optional<std::string> kSharedMemory = std::nullopt;
#endif

// Set but empty is still the user's word: Qt then does what it always does.
INSTANTIATE_TEST_SUITE_P(
    Environment, SkipOpenglProbe,
    testing::Values(Case{"x_unset", kX, std::nullopt, "none"},
                    Case{"x_glx", kX, "xcb_glx", "xcb_glx"},
                    Case{"x_egl", kX, "xcb_egl", "xcb_egl"}, Case{"x_empty", kX, "", ""},
                    Case{"wayland_unset", kWayland, std::nullopt, kNoTitleBar},
                    Case{"wayland_title_bar", kWayland, "0", "0"},
                    Case{"wayland_no_title_bar", kWayland, "1", "1"},
                    Case{"wayland_empty", kWayland, "", ""},
                    Case{"buffers_unset", kBuffers, std::nullopt, kSharedMemory},
                    Case{"buffers_egl", kBuffers, "wayland-egl", "wayland-egl"},
                    Case{"buffers_empty", kBuffers, "", ""}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
