// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A long session in one process, without the one-second pause, and the resident memory along the
// way. Card changes alone, the slots called directly, with alternating boxes ticked:
//   long_session CHANGES
//   -> rss_kb_at_start=... rss_kb_at_1000=... rss_kb_at_end=... peak_kb=...
// or an evening of New Game and card change pairs played as a player plays them: Ctrl+N, a click
// on each box to tick (alternating), Space on card change, each button drawn pressed and released:
//   long_session --evening PAIRS
//   -> pairs=... rss_kb_at_100=... rss_kb_at_end=... accessible=0|1 peak_kb=...
// On the offscreen platform unless QT_QPA_PLATFORM names another (xcb, wayland): there the window
// is on the display, and Qt's screen-reader bridge is at work where the session's accessibility
// bus says it is enabled (accessible=1). Start-up itself is timed on the real program by
// first_paint.
#include <fcntl.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "adjustment.h"
#include "main_window.h"

namespace {

class SessionMain : public Main {
public:
    using Main::check_box_list;
    using Main::check_boxes;

    QPushButton* button(const QString& text) const {
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }

protected:
    void pause() override {}
};

long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

constexpr int kSettledAt = 1000;
constexpr int kEveningSettledAt = 100;

bool ticked_in(int n, int position) { return (n + position) % 2 == 0; }

// Lets the window repaint and the bridge send what it has, as between the player's inputs.
void settle() { QCoreApplication::processEvents(); }

std::string changes_alone(SessionMain& window, int changes) {
    window.game_start();
    settle();
    const long at_start = status_kb("VmRSS:");
    long at_settled = -1;
    for (int n = 1; n <= changes; ++n) {
        for (int i = 0; i < kHandSize; ++i)
            window.check_box_list[i] = ticked_in(n, i);
        window.replace_card();
        settle();
        if (n == kSettledAt) at_settled = status_kb("VmRSS:");
    }
    return "rss_kb_at_start=" + std::to_string(at_start) +
           " rss_kb_at_1000=" + std::to_string(at_settled) +
           " rss_kb_at_end=" + std::to_string(status_kb("VmRSS:"));
}

std::string evening(SessionMain& window, int pairs) {
    QPushButton* change = window.button("card change");
    if (!change) return "no card change button";
    long at_settled = -1;
    for (int n = 1; n <= pairs; ++n) {
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        settle();
        for (int i = 0; i < kHandSize; ++i) {
            if (ticked_in(n, i)) {
                QTest::mouseClick(window.check_boxes()[i], Qt::LeftButton);
                settle();
            }
        }
        QTest::keyClick(change, Qt::Key_Space);
        settle();
        if (n == kEveningSettledAt) at_settled = status_kb("VmRSS:");
    }
    return "pairs=" + std::to_string(pairs) + " rss_kb_at_100=" + std::to_string(at_settled) +
           " rss_kb_at_end=" + std::to_string(status_kb("VmRSS:")) +
           " accessible=" + std::to_string(int(QAccessible::isActive()));
}

}  // namespace

int main(int argc, char** argv) {
    const bool is_evening = argc > 1 && std::strcmp(argv[1], "--evening") == 0;
    const int count = argc > 1 + is_evening ? std::atoi(argv[1 + is_evening]) : 10000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt adjusted as the program adjusts it: without the OpenGL probe, whose driver would dwarf
    // the window, and with the program's way onto the accessibility bus.
    adjust_qt_before_application();
    QDir::setCurrent(VANTRESK_CARD_FOLDER_PARENT);
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    adjust_qt_once_built();
    SessionMain window;
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    settle();

    // Trace lines go nowhere; the figures go to the real standard output at the end.
    const int report = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);

    std::string line = is_evening ? evening(window, count) : changes_alone(window, count);
    line += " peak_kb=" + std::to_string(status_kb("VmHWM:")) + "\n";
    if (::write(report, line.data(), line.size()) < 0) return 1;
    return 0;
}
