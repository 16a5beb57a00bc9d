// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Says a line to the screen reader wherever the keyboard focus is, without anything changing on
// the screen.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

class QWidget;

class Announcer : public QObject, public QAccessible::ActivationObserver {
    Q_OBJECT

public:
    // Announces on behalf of `window`, which owns the announcer.
    explicit Announcer(QWidget* window);
    ~Announcer() override;

    // Queues `text` for the screen reader, politely: it does not cut short what is being said.
    void say(const QString& text);
    // The line said last.
    QString text() const { return last; }

    void accessibilityActiveChanged(bool active) override;

signals:
    // A screen reader has started listening to the program, which may be long after it opened.
    void readerStarted();

private:
    QString last;
};
