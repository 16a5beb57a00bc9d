// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "assume_96_dpi_without_xft.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* resources;
    bool set;
};

class XftDpiIsSet : public testing::TestWithParam<Case> {};

TEST_P(XftDpiIsSet, ReadsTheDatabaseAsQtDoes) {
    EXPECT_EQ(xft_dpi_is_set(GetParam().resources), GetParam().set);
}

// xrdb stores each resource as "name:\tvalue"; Qt's X platform takes only that form, the last
// readable value winning, and ignores one that is not positive.
INSTANTIATE_TEST_SUITE_P(
    Resources, XftDpiIsSet,
    testing::Values(Case{"empty", "", false}, Case{"dpi_144", "Xft.dpi:\t144\n", true},
                    Case{"among_others", "Xcursor.size:\t24\nXft.dpi:\t192\nXft.hinting:\t1", true},
                    Case{"spaces_after_tab", "Xft.dpi:\t 96 \n", true},
                    Case{"zero", "Xft.dpi:\t0\n", false},
                    Case{"negative", "Xft.dpi:\t-96\n", false},
                    Case{"not_a_number", "Xft.dpi:\tlarge\n", false},
                    Case{"space_not_tab", "Xft.dpi: 144\n", false},
                    Case{"other_resource", "Xft.dpix:\t144\nXft.antialias:\t1\n", false},
                    Case{"indented", " Xft.dpi:\t144\n", false},
                    Case{"last_wins", "Xft.dpi:\t144\nXft.dpi:\t0\n", false},
                    Case{"unreadable_keeps_earlier", "Xft.dpi:\t144\nXft.dpi:\tlarge\n", true}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
