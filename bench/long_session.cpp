// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A long session in one process on the offscreen platform: the game window, New Game, then card
// changes with alternating boxes ticked, without the one-second pause, and the resident memory
// along the way:
//   long_session CHANGES
//   -> rss_kb_at_start=... rss_kb_at_1000=... rss_kb_at_end=... peak_kb=...
// Start-up itself is timed on the real program by first_paint.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "main_window.h"

namespace {

class SessionMain : public Main {
public:
    using Main::check_box_list;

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

}  // namespace

int main(int argc, char** argv) {
    const int changes = argc > 1 ? std::atoi(argv[1]) : 10000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir::setCurrent(VANTRESK_CARD_FOLDER_PARENT);
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    SessionMain window;
    QCoreApplication::processEvents();

    // Trace lines go nowhere; the figures go to the real standard output at the end.
    const int report = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);

    window.game_start();
    QCoreApplication::processEvents();
    const long at_start = status_kb("VmRSS:");
    long at_settled = -1;
    for (int n = 1; n <= changes; ++n) {
        for (int i = 0; i < kHandSize; ++i)
            window.check_box_list[i] = (n + i) % 2 == 0;
        window.replace_card();
        // Lets the window repaint, as it would between the player's clicks.
        QCoreApplication::processEvents();
        if (n == kSettledAt) at_settled = status_kb("VmRSS:");
    }

    const std::string line = "rss_kb_at_start=" + std::to_string(at_start) +
                             " rss_kb_at_1000=" + std::to_string(at_settled) +
                             " rss_kb_at_end=" + std::to_string(status_kb("VmRSS:")) +
                             " peak_kb=" + std::to_string(status_kb("VmHWM:")) + "\n";
    if (::write(report, line.data(), line.size()) < 0) return 1;
    return 0;
}
