// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_opengl_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr const char* kVariable = "QT_XCB_GL_INTEGRATION";

struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: not set
    std::string after;
};

class SkipOpenglProbe : public testing::TestWithParam<Case> {
protected:
    void TearDown() override { unsetenv(kVariable); }
};

TEST_P(SkipOpenglProbe, LeavesTheUsersChoice) {
    const Case& c = GetParam();
    if (c.before) {
        setenv(kVariable, c.before->c_str(), 1);
    } else {
        unsetenv(kVariable);
    }
    skip_opengl_probe();
    const char* value = std::getenv(kVariable);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value, c.after);
}

// Set but empty is still the user's word: Qt then probes as it always does.
INSTANTIATE_TEST_SUITE_P(Environment, SkipOpenglProbe,
                         testing::Values(Case{"unset", std::nullopt, "none"},
                                         Case{"glx", "xcb_glx", "xcb_glx"},
                                         Case{"egl", "xcb_egl", "xcb_egl"}, Case{"empty", "", ""}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
