// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QTemporaryDir>

// The process environment the pictures are rendered in, so that they come out the same to the
// byte on every machine: no display, none of the user's Qt settings, and one font file as the
// only font that the deck's text can be drawn in, whatever fonts and fontconfig settings the
// machine has. Constructed before the QGuiApplication, which reads what it sets; load_font()
// once the application exists.
class RenderEnvironment {
public:
    RenderEnvironment();

    // Loads the font file at `path`: an empty string, or why the pictures cannot be drawn in it.
    QString load_font(const QString& path);

private:
    QTemporaryDir folder_;
    QString error_;
};
