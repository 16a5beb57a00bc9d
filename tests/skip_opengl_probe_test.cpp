// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_opengl_probe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "environment.h"

namespace {

struct Case {
    const char* name;
    const char* variable;
    EnvValue before;
    std::optional<std::string> after;  // nullopt: left unset
};

class SkipOpenglProbe : public testing::TestWithParam<Case> {
protected:
    void TearDown() override { unsetenv(GetParam().variable); }
};

TEST_P(SkipOpenglProbe, LeavesTheUsersChoice) {
    const Case& c = GetParam();
    put_env(c.variable, c.before);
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
constexpr const char* kBuffers = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";

// Set but empty is still the user's word: Qt then does what it always does. Each Wayland
// variable is tested with the Qt versions the program sets it for; with the others its code is
// not compiled, and no row of it could fail.
std::vector<Case> environment_cases() {
    std::vector<Case> cases = {
        Case{"x_unset", kX, std::nullopt, "none"}, Case{"x_glx", kX, "xcb_glx", "xcb_glx"},
        Case{"x_egl", kX, "xcb_egl", "xcb_egl"}, Case{"x_empty", kX, "", ""}};
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) && QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // No title bar without EGL.
    constexpr const char* kWayland = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
    cases.insert(cases.end(), {Case{"wayland_unset", kWayland, std::nullopt, "1"},
                               Case{"wayland_title_bar", kWayland, "0", "0"},
                               Case{"wayland_no_title_bar", kWayland, "1", "1"},
                               Case{"wayland_empty", kWayland, "", ""}});
#else
    // Qt 5 keeps its title bar beside the program's own buffer integration; from 6.8 on Qt needs
    // no integration at all.
    const char* const integration =
        QT_VERSION < QT_VERSION_CHECK(6, 0, 0) ? "vantresk-shared-memory" : "none";
    cases.insert(cases.end(), {Case{"buffers_unset", kBuffers, std::nullopt, integration},
                               Case{"buffers_egl", kBuffers, "wayland-egl", "wayland-egl"},
                               Case{"buffers_none", kBuffers, "none", "none"},
                               Case{"buffers_empty", kBuffers, "", ""}});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Environment, SkipOpenglProbe, testing::ValuesIn(environment_cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// What reaches the handler that was in place before the program's: installed before any test
// runs, so that skip_opengl_probe passes on to it.
QStringList heard;
[[maybe_unused]] const QtMessageHandler kBefore = qInstallMessageHandler(
    [](QtMsgType, const QMessageLogContext&, const QString& message) { heard << message; });

enum class Heard { yes, no, unless_program_chose_none };

struct Message {
    const char* name;
    bool users_none;  // the user set QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none
    const char* category;
    const char* text;
    Heard heard;
};

class DropNoOpenglNotices : public testing::TestWithParam<Message> {
protected:
    void TearDown() override { unsetenv(kBuffers); }
};

TEST_P(DropNoOpenglNotices, KeepsAllButTheExpected) {
    const Message& m = GetParam();
    if (m.users_none) {
        setenv(kBuffers, "none", 1);
    } else {
        unsetenv(kBuffers);
    }
    skip_opengl_probe();
    heard.clear();
    QMessageLogger(__FILE__, __LINE__, nullptr, m.category).warning("%s", m.text);
    // Only Qt 6.8 and later are given the integration named "none" by the program.
    const bool chose_none = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) && !m.users_none;
    const bool expected =
        m.heard == Heard::yes || (m.heard == Heard::unless_program_chose_none && !chose_none);
    EXPECT_EQ(heard.contains(QString::fromUtf8(m.text)), expected)
        << heard.join('\n').toStdString();
}

constexpr const char* kWaylandCategory = "qt.qpa.wayland";
constexpr const char* kFailedNone = "Failed to load client buffer integration: \"none\"";
constexpr const char* kAvailable = "Available client buffer integrations: QList(\"wayland-egl\")";

// Qt's Wayland platform names the integration it could not load, then those it has.
INSTANTIATE_TEST_SUITE_P(
    Messages, DropNoOpenglNotices,
    testing::Values(
        Message{"failed_none", false, kWaylandCategory, kFailedNone,
                Heard::unless_program_chose_none},
        Message{"available", false, kWaylandCategory, kAvailable, Heard::unless_program_chose_none},
        Message{"users_failed_none", true, kWaylandCategory, kFailedNone, Heard::yes},
        Message{"users_available", true, kWaylandCategory, kAvailable, Heard::yes},
        Message{"failed_other", false, kWaylandCategory,
                "Failed to load client buffer integration: \"wayland-egl\"", Heard::yes},
        Message{"other_category", false, "default", kFailedNone, Heard::yes},
        Message{"other_wayland_warning", false, kWaylandCategory,
                "No shell integration named \"xdg-shell\" found", Heard::yes},
        Message{"quick_software_fallback", false, "default",
                "Warning: fallback to QtQuick software backend.", Heard::no}),
    [](const testing::TestParamInfo<Message>& info) { return info.param.name; });

}  // namespace
