// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts of example files (notes, language names, titles) are single
// bytes. Files made on other systems hold them in the Windows Western code
// page (1252); this program writes that code page too whenever it can hold
// the text, so that such files stay readable everywhere. A text it cannot
// hold (a note in Greek, say) is written as UTF-8 instead of being lost.
//
// Reading tells the two apart by UTF-8's strict shape: text in code page
// 1252 with any letter beyond ASCII ("ä" is the single byte 0xE4) is never
// valid UTF-8 by accident in practice, and pure ASCII reads the same both ways.

#include <QString>

#include <string>

QString DecodeExampleText(const std::string& bytes);
std::string EncodeExampleText(const QString& text);
