// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QtGlobal>

// The rows of the platform table that keep Qt from loading OpenGL for a window that paints only
// with QPainter into a raster backing store. Each is called before the QApplication is built, and
// only where its row applies (adjustments.cpp): none of them asks whether the user chose.

// Top-level widgets get pure raster surfaces; the notices Qt and KDE's platform theme print where
// no OpenGL is offered are dropped.
void force_raster_widgets();

// Whether a message of Qt's is one that force_raster_widgets drops: a notice that no OpenGL is
// offered, or, where the program gave Qt no buffer integration, Qt's word that there is none.
bool is_no_opengl_notice(QtMsgType type, const char* category, const QString& message,
                         bool program_gave_no_integration);

// QT_XCB_GL_INTEGRATION=none: Qt's X platform does not probe GLX and EGL at the first window.
void skip_x_opengl_probe();

// QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none, for Qt 6.8 and later, which draw their title bar
// without one; Qt's notice that no integration of that name exists is dropped.
void give_wayland_no_buffer_integration();

// QT_WAYLAND_DISABLE_WINDOWDECORATION=1, for Qt 6 before 6.8, whose title bar would bring EGL up.
void draw_no_wayland_title_bar();
