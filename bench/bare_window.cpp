// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The yardstick for the game's start-up: a bare QMainWindow holding one QLabel, with all of Qt's
// defaults.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel("Vantresk"));
    window.show();
    return app.exec();
}
