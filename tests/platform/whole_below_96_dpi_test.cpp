// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "whole_below_96_dpi.h"

#include <gtest/gtest.h>

namespace {

using Policy = Qt::HighDpiScaleFactorRoundingPolicy;

// Checks how a QT_FONT_DPI string and the X server's value combine into one density, and which
// rounding policy follows from it. Each row holds both inputs and both expected results, and the
// test feeds the density it got into the policy function.
struct Case {
    const char* name;
    const char* font_dpi;
    // Zero stands for no value from the X server; with an empty font_dpi the expected density is
    // then 0 as well.
    int xft_dpi;
    int density;
    Policy policy;
};

class Qt5Density : public testing::TestWithParam<Case> {};

TEST_P(Qt5Density, TheWindowIsWholeAtEveryDensity) {
    const Case& c = GetParam();
    const int density = qt5_density(c.font_dpi, c.xft_dpi);
    EXPECT_EQ(density, c.density);
    // Takes the computed density, not the row's. Densities from 72 to 95 expect Round and those
    // from 96 up PassThrough, but 0 expects PassThrough too, so a bare "less than 96" would fail
    // the "unknown" row.
    EXPECT_EQ(qt5_rounding_policy(density), c.policy);
}

// A user's QT_FONT_DPI is the density Qt scales by, whatever the X resources say; one Qt would
// not read (zero, negative, not a number) leaves the X server's.
INSTANTIATE_TEST_SUITE_P(
    Densities, Qt5Density,
    testing::Values(Case{"unknown", "", 0, 0, Policy::PassThrough},
                    Case{"xft_72", "", 72, 72, Policy::Round},
                    Case{"xft_90", "", 90, 90, Policy::Round},
                    Case{"xft_95", "", 95, 95, Policy::Round},
                    Case{"xft_96", "", 96, 96, Policy::PassThrough},
                    Case{"xft_120", "", 120, 120, Policy::PassThrough},
                    Case{"xft_144", "", 144, 144, Policy::PassThrough},
                    Case{"xft_192", "", 192, 192, Policy::PassThrough},
                    Case{"font_dpi_wins_over_xft", "90", 144, 90, Policy::Round},
                    Case{"font_dpi_up", "144", 90, 144, Policy::PassThrough},
                    Case{"font_dpi_without_xft", "84", 0, 84, Policy::Round},
                    Case{"font_dpi_hexadecimal", "0x60", 72, 96, Policy::PassThrough},
                    Case{"font_dpi_zero", "0", 90, 90, Policy::Round},
                    Case{"font_dpi_negative", "-96", 0, 0, Policy::PassThrough},
                    Case{"font_dpi_not_a_number", "large", 120, 120, Policy::PassThrough}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
