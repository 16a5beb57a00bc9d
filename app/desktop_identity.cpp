// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSize>
#include <QString>

void set_desktop_identity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTRESK_APP_ID));
    // Three small sizes only: Qt decodes each picture as it is added (about 0.4 ms in all).
    QIcon icon;
    for (const int size : {16, 32, 64}) {
        icon.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
    }
    QGuiApplication::setWindowIcon(icon);
}
