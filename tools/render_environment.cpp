// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "render_environment.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QStringList>
#include <QtGlobal>

namespace {

// No font folder and no rule: none of the machine's fonts, and none of the system's or the
// user's settings of hinting, antialiasing or substitution, which the system's fonts.conf brings
// in from conf.d. Only the fonts the program adds itself are left.
constexpr char kEmptyConfig[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
    "<fontconfig><cachedir>%1</cachedir></fontconfig>\n";

}  // namespace

RenderEnvironment::RenderEnvironment() {
    // A desktop's QT_SCALE_FACTOR changes how the text is drawn, QT_FONT_DPI the resolution each
    // picture states, QT_QPA_PLATFORMTHEME the fonts: none of the user's settings of Qt count.
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
        if (name.startsWith("QT_")) {
            qunsetenv(name.toLocal8Bit().constData());
        }
    }
    qunsetenv("FONTCONFIG_SYSROOT");
    // Nothing is ever shown, so no display is wanted. "minimal" rather than "offscreen": the
    // latter leaks its screen, which fails sanitizer builds. Fonts must be asked for, as the card
    // indices are text.
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");

    if (!folder_.isValid()) {
        error_ = QString("cannot make a temporary folder: %1").arg(folder_.errorString());
        return;
    }
    QFile config(folder_.filePath("fonts.conf"));
    const QByteArray text =
        QString(kEmptyConfig).arg(folder_.filePath("cache").toHtmlEscaped()).toUtf8();
    if (!config.open(QIODevice::WriteOnly) || config.write(text) != text.size() ||
        !config.flush()) {
        error_ = QString("cannot write %1: %2").arg(config.fileName(), config.errorString());
        return;
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
    // A Qt built without fontconfig reads the fonts of this folder instead, which holds none.
    qputenv("QT_QPA_FONTDIR", QFile::encodeName(folder_.path()));
}

QString RenderEnvironment::load_font(const QString& path) {
    if (!error_.isEmpty()) {
        return error_;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString("cannot read the card font %1: %2").arg(path, file.errorString());
    }
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        return QString("card font %1 is not a font file").arg(path);
    }
    // Text whose style names no family is set in the application's font, which Qt chose before
    // there was any font to choose from.
    QGuiApplication::setFont(QFont(families.front()));
    return {};
}
