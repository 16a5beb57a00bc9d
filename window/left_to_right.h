// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Keeps rows of a window running left to right in any layout direction, while the rest of the
// window follows the direction.
#pragma once

#include <QObject>
#include <vector>

class QBoxLayout;
class QWidget;

class KeepLeftToRight : public QObject {
public:
    // Keeps `rows`, laid out in `window`, left to right for as long as `window` lives; the window
    // owns the object.
    KeepLeftToRight(QWidget* window, std::vector<QBoxLayout*> rows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QWidget* window;
    std::vector<QBoxLayout*> rows;
};
