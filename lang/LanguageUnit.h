// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The language table: every text the program shows, read from one language
// file and addressed by section name and 0-based position. Positions, not key
// names, are what the program relies on, so every language file keeps the same
// entries in the same order; the key names only guide the translator.

#include "lang/TextId.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <string>
#include <string_view>

// The few texts that cannot come from a language file: the program's own name
// and version, and the one message shown when no language file could be read.
inline constexpr char ProductName[] = "Huebrook";
inline constexpr char ProductVersion[] = "3.89";
inline constexpr char UntitledName[] = "Untitled"; // an example that has no file yet
inline constexpr char CantOpenFileText[] = "Can't open file %s";

// Where the language files live, relative to the program's folder, and the
// file used until the user picks another.
inline constexpr char LanguageFolderName[] = "Language";
inline constexpr char DefaultLanguageFileName[] = "English.ini";

class TLanguage {
public:
    // Reads fileName and replaces the whole table with its sections. Any
    // failure, a missing file included, leaves the table empty and returns
    // false: a program without its texts is of no use, so start-up must learn
    // of it.
    [[nodiscard]] bool LoadLanguageFile(const QString& fileName);
    // The display name a language file gives for itself; empty when the file
    // cannot be read or does not say.
    static QString ReadLanguageName(const QString& fileName);

    void Clear() { Sections.clear(); }

    // The first section of that name, ASCII letter case ignored; -1 when absent.
    int SectionIndex(const QString& name) const;
    // Empty when the section index or the position is out of range.
    QString GetText(int sectionIndex, int position) const;
    QString GetSectionText(const QString& section, int position) const;
    QString GetText(const TTextId& id) const;

    int SectionCount() const { return int(Sections.size()); }
    QString SectionName(int sectionIndex) const;
    int ValueCount(int sectionIndex) const;

private:
    struct TSection {
        QString Name;
        QStringList Values;
    };
    QList<TSection> Sections;
};

// The program's one table, empty until start-up loads the chosen file.
TLanguage& Language();

// Fills the printf-style placeholders of a text: each "%s" or "%d" takes the
// next argument, "%%" gives "%". The texts come from translators, so a text
// may hold more placeholders than the caller passes, or the wrong letter: a
// placeholder without an argument stays as written, and an argument is shown
// as text whichever letter asked for it. No argument is ever read that was not
// passed, and arguments beyond the last placeholder are ignored.
QString FormatTextList(const QString& pattern, const QStringList& arguments);

namespace LanguageDetail {

inline QString FormatArgument(const QString& text) {
    return text;
}
inline QString FormatArgument(const char* text) {
    return QString::fromUtf8(text);
}
inline QString FormatArgument(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline QString FormatArgument(const std::string& text) {
    return QString::fromStdString(text);
}
// A char or a bool is far more likely a mistake than a number to show.
template <std::integral Number>
requires(!std::same_as<Number, bool> && !std::same_as<Number, char>) QString FormatArgument(Number number) {
    return QString::number(number);
}

} // namespace LanguageDetail

template <typename... Arguments> QString FormatText(const QString& pattern, const Arguments&... arguments) {
    return FormatTextList(pattern, QStringList{LanguageDetail::FormatArgument(arguments)...});
}
