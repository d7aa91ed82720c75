// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pictures of the tool bar and lower panel buttons, named after their
// buttons ("tbOpen", "btWhite"). The program's own drawings are compiled in;
// where the desktop's icon theme has a picture for the same everyday command
// (open, print, zoom), the theme's picture is preferred so that the program
// looks at home.

#include <QIcon>
#include <QString>

#include <span>

// Every button that has a picture.
std::span<const char* const> ToolIconNames();

// The theme icon for a button, or null when the theme names none for it.
const char* ToolIconThemeName(const char* name);

// The resource path of the program's own drawing; empty for an unknown name.
QString ToolIconFile(const char* name);

// The picture for a button; a null icon for an unknown name.
QIcon ToolIcon(const char* name);
