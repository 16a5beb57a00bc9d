// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A platform theme plugin as Qt's loader sees it before loading one: metadata under the theme
// interface, with the keys of fake_platform_theme.json. The tests only read it; nothing loads it.

#include <QObject>

class FakePlatformTheme : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE
                          "fake_platform_theme.json")
};

#include "fake_platform_theme.moc"
