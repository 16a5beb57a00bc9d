// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One fresh process: builds either the game window or a bare QMainWindow with one QLabel, waits
// until it is exposed, optionally plays card changes without the pause, and prints what it took:
//   window_probe main|bare [card_changes]
//   -> exposed_us=... rss_kb_at_100=... rss_kb_at_end=... peak_kb=...
// The start-up time counts from before the QApplication exists, so it is what the player waits for
// less the loading of the program itself, which both kinds share.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "main_window.h"

namespace {

class ProbeMain : public Main {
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

}  // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    const int changes = argc > 2 ? std::atoi(argv[2]) : 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir::setCurrent(VANTRESK_CARD_FOLDER_PARENT);

    QElapsedTimer timer;
    timer.start();
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    std::unique_ptr<QMainWindow> window;
    if (bare) {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QLabel("Vantresk"));
        window->show();
    } else {
        window = std::make_unique<ProbeMain>();
    }
    if (!QTest::qWaitForWindowExposed(window.get())) return 1;
    const qint64 exposed_us = timer.nsecsElapsed() / 1000;

    // Trace lines go nowhere; the figures go to the real standard output at the end.
    const int report = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);

    long rss_at_100 = -1;
    if (auto* game = dynamic_cast<ProbeMain*>(window.get())) {
        game->game_start();
        for (int n = 1; n <= changes; ++n) {
            for (int i = 0; i < kHandSize; ++i)
                game->check_box_list[i] = (n + i) % 2 == 0;
            game->replace_card();
            QCoreApplication::processEvents();
            if (n == 100) rss_at_100 = status_kb("VmRSS:");
        }
    }
    QCoreApplication::processEvents();

    const std::string line = "exposed_us=" + std::to_string(exposed_us) +
                             " rss_kb_at_100=" + std::to_string(rss_at_100) +
                             " rss_kb_at_end=" + std::to_string(status_kb("VmRSS:")) +
                             " peak_kb=" + std::to_string(status_kb("VmHWM:")) + "\n";
    if (::write(report, line.data(), line.size()) < 0) return 1;
    return 0;
}
