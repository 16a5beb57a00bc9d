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

// What reaches the handler that was in place before the program's: installed before any test
// runs, so that force_raster_widgets passes on to it. Each test runs in a process of its own.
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
    // The row that gives Qt the integration named "none" applies only where the user named none.
    const bool chose_none = !m.users_none;
    force_raster_widgets();
    if (chose_none) {
        give_wayland_no_buffer_integration();
    } else {
        setenv(kBuffers, "none", 1);
    }
    heard.clear();
    QMessageLogger(__FILE__, __LINE__, nullptr, m.category).warning("%s", m.text);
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
