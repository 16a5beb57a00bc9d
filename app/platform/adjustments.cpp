// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every adjustment the process makes to Qt for a platform, one row each, in the order they act.
// A row gives the fault it works around and where that was seen, the Qt versions it applies to,
// the one variable with which the user overrides it, and what its test measures. The reports of
// the faults that are Qt's, as one would file them upstream: docs/qt-faults.md.
//
// The user chose: a variable set to anything but the empty string. Qt reads every variable here
// with qgetenv().isEmpty() or qEnvironmentVariableIntValue(), so that for Qt itself empty and
// unset are alike. One exception, as Qt reads it too: QT_QPA_PLATFORMTHEME naming a theme that no
// installed plugin provides is no choice, since Qt then goes on to the desktop's themes. The
// arguments -platform and -platformtheme win over these variables in Qt itself, so that a row
// that sets one leaves the user's argument in force.
//
// Bounds: each row applies from `first` to `last` of the Qt the program runs with, which for Qt 6
// may be newer than the one it was built with. A row that reaches into Qt's private parts also
// needs both the built and the running Qt to be one the project tests against (5.15, 6.4, 6.8
// and unstable's 6.11), and stands aside with any other: Qt then runs as it ships.

#include <QtGlobal>
#include <array>
#include <cstdio>
#include <cstring>

#include "adjustment.h"
#include "assume_96_dpi_without_xft.h"
#include "desktop_font.h"
#include "exit_before_wayland_teardown.h"
#include "portal_services_later.h"
#include "prefer_xwayland_on_gnome.h"
#include "register_on_accessibility_bus.h"
#include "scale_to_screen_density.h"
#include "skip_gtk_platform_theme.h"
#include "skip_opengl_probe.h"
#include "whole_below_96_dpi.h"
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include "shared_memory_buffers.h"
#endif

namespace {

constexpr QtVersion kQt5{5, 15};
constexpr QtVersion kQt6{6, 0};
constexpr Reach kDocumented = Reach::documented;
constexpr Reach kPrivate = Reach::private_parts;
constexpr Override kNamedTheme{"QT_QPA_PLATFORMTHEME", names_an_installed_theme};
// Qt 5 gives its X connection only through its platform interface, a private header of Qt's.
constexpr Reach kDesktopFontReach = QT_VERSION < QT_VERSION_CHECK(6, 0, 0) ? kPrivate : kDocumented;
constexpr QtVersion kDesktopFontLast =
    QT_VERSION < QT_VERSION_CHECK(6, 0, 0) ? kNewestTestedQt6 : kAnyLaterQt;

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
void round_below_96_dpi() { whole_below_96_dpi(xft_dpi_read()); }
#endif

// clang-format off
constexpr Adjustment kTable[] = {
    {"raster_widgets",
     "A top-level widget asks for a surface that could host OpenGL children, and the Wayland "
     "platform brings EGL up (Mesa, LLVM) for a window that paints only with QPainter.",
     "Qt 5.15, 6.4, 6.8; Wayland (weston, mutter, kwin, sway)",
     kQt5, kAnyLaterQt, kDocumented, no_override,
     "no GL mapped: desktops_e2e",
     before_application(force_raster_widgets)},

    {"x_opengl_probe",
     "The X platform probes GLX and EGL as the first window is made, which maps the GL driver.",
     "Qt 5.15, 6.4, 6.8; X (Xvfb with openbox, xfwm4)",
     kQt5, kAnyLaterQt, kDocumented, user_sets("QT_XCB_GL_INTEGRATION"),
     "no GL mapped: desktops_e2e",
     before_application(skip_x_opengl_probe)},
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    {"shared_memory_buffers",
     "The Wayland platform draws its title bar only beside a client buffer integration that says "
     "it can, and its default, wayland-egl, says so only once EGL is up.",
     "Qt 5.15; Wayland (weston, mutter)",
     kQt5, kQt5, kPrivate, user_sets("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"),
     "title bar, no GL mapped: desktops_e2e",
     before_application(use_shared_memory_buffers)},
#endif
    {"no_buffer_integration",
     "The Wayland platform loads wayland-egl, and EGL with it, though it draws its title bar "
     "without any integration.",
     "Qt 6.8, 6.11; Wayland (weston, mutter, kwin)",
     QtVersion{6, 8}, kAnyLaterQt, kDocumented, user_sets("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"),
     "title bar, no GL mapped: desktops_e2e",
     before_application(give_wayland_no_buffer_integration)},

    {"no_wayland_title_bar",
     "The Wayland platform draws its title bar only with EGL up.",
     "Qt 6.4; Wayland (weston, mutter)",
     kQt6, QtVersion{6, 7}, kDocumented, user_sets("QT_WAYLAND_DISABLE_WINDOWDECORATION"),
     "no GL mapped: desktops_e2e, keyboard_e2e (weston)",
     before_application(draw_no_wayland_title_bar)},

    {"xwayland_on_gnome",
     "Without a title bar of its own (no_wayland_title_bar) the window has none under mutter, "
     "which draws none for Wayland programs.",
     "Qt 6.4; GNOME on Wayland (mutter)",
     kQt6, QtVersion{6, 7}, kDocumented, user_sets("QT_QPA_PLATFORM"),
     "GNOME's title bar: desktops_e2e",
     before_application(prefer_xwayland_on_gnome)},

    {"gtk_theme_left_out",
     "Under a GTK-based desktop Qt loads its GTK 3 theme, which brings up GTK: the GL driver where "
     "the game is the X server's first GTK program, a second, empty application in the "
     "accessibility tree, some 13 MB and twice the start-up time.",
     "Qt 5.15, 6.4, 6.8; GNOME, Xfce, MATE, Cinnamon, LXDE, on X and Wayland",
     kQt5, kAnyLaterQt, kDocumented, kNamedTheme,
     "GTK plugin not mapped: desktops_e2e; Qt's rules: platform_test",
     before_application(skip_gtk_platform_theme)},
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    {"x_density_96_dpi",
     "Where the desktop sets no Xft.dpi, the X platform takes the density from the screen's "
     "millimetres: 104 % on Xvfb's default screen, where Qt 6 shows 100 %.",
     "Qt 5.15; X (Xvfb, any window manager)",
     kQt5, kQt5, kDocumented, user_sets("QT_FONT_DPI"),
     "window size: density_e2e; Xft.dpi read as Qt reads it: platform_test",
     before_and_built(assume_96_dpi_without_xft, end_x_density_probe)},

    {"qt5_high_dpi",
     "Qt 5 scales to the screen's density only when asked before the application exists, and "
     "rounds a 150 % screen up to 200 %.",
     "Qt 5.15; X (Xft.dpi 144) and Wayland (scale 2)",
     kQt5, kQt5, kDocumented, user_sets("QT_ENABLE_HIGHDPI_SCALING"),
     "window size: density_e2e, keyboard_e2e (scale 2)",
     before_application(scale_to_screen_density)},

    {"qt5_whole_below_96_dpi",
     "Below 96 dpi (Xft.dpi 72 to 95, or a QT_FONT_DPI as low) Qt 5 lays the window out at the "
     "exact factor, under 1, while its painter never draws at a device pixel ratio below 1: the "
     "fifth card, every label and both buttons' text are cut off.",
     "Qt 5.15; X (Xvfb, openbox; MATE's 95 dpi)",
     kQt5, kQt5, kDocumented, user_sets("QT_SCALE_FACTOR_ROUNDING_POLICY"),
     "the whole window, five whole and alike cards, every label's text: density_e2e; the "
     "density and its rounding: whole_below_96_dpi_test",
     before_application(round_below_96_dpi)},
#endif
    {"portal_services_off_the_bus",
     "The platform services ask the desktop portal for its version as the platform integration "
     "is made, which opens Qt's default session bus connection there and then: on a stopped bus "
     "daemon the window never shows, and the screen-reader bridge then reads its status over "
     "that connection with blocking calls, before the accessibility gate can act.",
     "Qt 6.8; X and Wayland (openbox, weston)",
     QtVersion{6, 8}, QtVersion{6, 8}, kDocumented, user_sets("QT_NO_XDG_DESKTOP_PORTAL"),
     "window and play not held: stuck_accessibility_e2e",
     before_and_built(keep_portal_services_off_the_bus, end_keeping_portal_services_off)},

    {"accessibility_gate",
     "The screen-reader bridge blocks the user interface thread on a session bus, bus launcher, "
     "registry or accessibility bus that takes calls and never answers: 25 s for each call, "
     "without bound on a stopped session bus.",
     "Qt 5.15, 6.4, 6.8, 6.11 (the gate acts with these alone); X and Wayland",
     kQt5, kNewestTestedQt6, kPrivate, no_override,
     "window and play not held, joins the tree once resumed: stuck_accessibility_e2e, "
     "screen_reader_e2e; every part of the bridge it drives found: accessibility_gate_test",
     application_built(register_on_accessibility_bus)},

    {"desktop_font",
     "Where the GTK theme is left out (gtk_theme_left_out), Qt's generic theme sets Sans Serif "
     "9 pt in every widget, where GNOME sets Cantarell 11 and Xfce, MATE and Cinnamon their own "
     "10-11 pt font.",
     "Qt 5.15, 6.4, 6.8; Xfce and GNOME on X (XSETTINGS), GNOME on Wayland (settings portal)",
     kQt5, kDesktopFontLast, kDesktopFontReach, kNamedTheme,
     "the text's size in that font on the screen, no GTK mapped: desktop_font_e2e; XSETTINGS "
     "and font names read: desktop_font_test",
     application_built(use_desktop_font)},

    {"exit_before_wayland_teardown",
     "Tearing the Wayland client down can deadlock: the event thread leaves without cancelling a "
     "read the main thread prepared, and the frame-queue thread waits for that read forever.",
     "Qt 6.4 (2 in 120 runs under load); Debian's Qt 5.15 reads events on a thread too; Wayland "
     "(weston)",
     kQt5, kNewestTestedQt6, kDocumented, no_override,
     "the game ends within its time: keyboard_e2e (weston)",
     leaving(exit_before_wayland_teardown)},
};
// clang-format on
constexpr std::size_t kRows = sizeof kTable / sizeof kTable[0];

// The bounds are enforced here, for every row: a row that reaches into Qt's private parts ends at
// the newest Qt the project tests.
constexpr bool well_formed(const Adjustment& row) {
    if (row.last < row.first) return false;
    return row.reach != kPrivate || (kQt5 <= row.first && row.last <= kNewestTestedQt6);
}
constexpr bool all_well_formed() {
    for (const Adjustment& row : kTable) {
        if (!well_formed(row)) return false;
    }
    return true;
}
static_assert(all_well_formed(), "a row of the platform table is out of bounds");

// Decided once, on the environment as the user gave it, before any row changed it.
std::array<bool, kRows> applying{};
bool decided = false;

void decide() {
    if (decided) return;
    decided = true;
    for (std::size_t i = 0; i < kRows; ++i)
        applying[i] = applies(kTable[i], kBuiltQt, running_qt());
}

}  // namespace

QtVersion read_qt_version(const char* text) {
    int major = 0;
    int minor = 0;
    if (!text || std::sscanf(text, "%d.%d", &major, &minor) != 2) return {0, 0};
    return {major, minor};
}

QtVersion running_qt() { return read_qt_version(qVersion()); }

bool set_to_a_value(const char* variable) { return !qEnvironmentVariableIsEmpty(variable); }

bool applies(const Adjustment& row, QtVersion built, QtVersion running) {
    if (running < row.first || row.last < running) return false;
    if (row.reach == kPrivate &&
        (!tested(built) || !tested(running) || built < row.first || row.last < built))
        return false;
    return !row.override.user_chose || !row.override.user_chose(row.override.variable);
}

AdjustmentTable adjustments() { return {kTable, kRows}; }

const Adjustment* find_adjustment(const char* name) {
    for (const Adjustment& row : kTable) {
        if (std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

void adjust_qt_before_application() {
    decide();
    for (std::size_t i = 0; i < kRows; ++i) {
        if (applying[i] && kTable[i].hooks.before_application) kTable[i].hooks.before_application();
    }
}

void adjust_qt_once_built() {
    decide();
    for (std::size_t i = 0; i < kRows; ++i) {
        if (applying[i] && kTable[i].hooks.application_built) kTable[i].hooks.application_built();
    }
}

void adjust_qt_leaving(int status) {
    decide();
    for (std::size_t i = 0; i < kRows; ++i) {
        if (applying[i] && kTable[i].hooks.leaving) kTable[i].hooks.leaving(status);
    }
}
