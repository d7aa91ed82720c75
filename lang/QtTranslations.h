// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt's own texts - the buttons of message boxes, the file, colour and print
// dialogs - in the language the user chose for the program's texts. Qt's
// translations ship apart from Qt (Debian: qt6-translations-l10n); without
// them those texts stay English, and the program works on.

#include <QString>

// The locale a language file is written for, such as "de" or "en": the entry
// "Locale" of its section "Language" when that names a language, else the
// file's name when it is a locale name ("de.ini") or the English or native
// name of a language ("German.ini", "Deutsch.ini"). Empty when nothing says.
QString LanguageFileLocale(const QString& fileName);

// Makes localeName the default locale, so that numbers and Qt's dialogs follow
// it, and replaces the Qt translation installed before with the one for it.
// True when Qt now speaks that language: English needs no translation, any
// other language needs its file in Qt's translations folder. An empty or
// unknown name changes nothing but removes the earlier translation.
[[nodiscard]] bool InstallQtTranslations(const QString& localeName);
