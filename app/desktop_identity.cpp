// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSize>
#include <QString>

void set_desktop_identity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTRESK_APP_ID));
    // A few small sizes only: Qt decodes each picture as it is added.
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
    }
    QGuiApplication::setWindowIcon(icon);
}
