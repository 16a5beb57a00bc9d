// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "skip_opengl_probe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdlib>

#include "environment.h"

namespace {

constexpr const char* kBuffers = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";

enum class Heard { yes, no, unless_program_chose_none };

struct Message {
    const char* name;
    bool users_none;  // the user set QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none
    const char* category;
    const char* text;
    Heard heard;
};

class NoOpenglNotices : public testing::TestWithParam<Message> {};

TEST_P(NoOpenglNotices, AreAllButTheExpected) {
    const Message& m = GetParam();
    // The row that gives Qt the integration named "none" applies only where the user named none.
    const bool program_chose_none = !m.users_none;
    const bool heard = !is_no_opengl_notice(QtWarningMsg, m.category, QString::fromUtf8(m.text),
                                            program_chose_none);
    EXPECT_EQ(heard, m.heard == Heard::yes ||
                         (m.heard == Heard::unless_program_chose_none && !program_chose_none));
}

// What reaches the handler that was in place before the program's: installed before any test
// runs, so that force_raster_widgets passes on to it.
QStringList heard;
[[maybe_unused]] const QtMessageHandler kBefore = qInstallMessageHandler(
    [](QtMsgType, const QMessageLogContext&, const QString& message) { heard << message; });

TEST(NoOpenglNoticeFilter, PassesTheRestOn) {
    force_raster_widgets();
    give_wayland_no_buffer_integration();
    heard.clear();
    QMessageLogger(__FILE__, __LINE__, nullptr, "qt.qpa.wayland")
        .warning("Failed to load client buffer integration: \"none\"");
    QMessageLogger(__FILE__, __LINE__, nullptr, "qt.qpa.wayland").warning("another warning");
    qInfo("Failed to load client buffer integration: \"none\"");
    EXPECT_EQ(heard, QStringList({"another warning",
                                  "Failed to load client buffer integration: \"none\""}));
    unsetenv(kBuffers);
}

constexpr const char* kWaylandCategory = "qt.qpa.wayland";
constexpr const char* kFailedNone = "Failed to load client buffer integration: \"none\"";
constexpr const char* kAvailable = "Available client buffer integrations: QList(\"wayland-egl\")";

// Qt's Wayland platform names the integration it could not load, then those it has.
INSTANTIATE_TEST_SUITE_P(
    Messages, NoOpenglNotices,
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
