// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped language files against the catalogue of text positions: a text
// that is missing, empty, shifted by a lost entry or formatted with the wrong
// placeholders shows up here rather than as a blank caption or a garbled
// message in front of the user.

#include "lang/IniReader.h"
#include "lang/LanguageUnit.h"
#include "lang/QtTranslations.h"
#include "lang/TextIds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Failures show the texts rather than the bytes of the QString object.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

const std::filesystem::path LanguageFolder = std::filesystem::path(HUEBROOK_DATA_DIR) / "Language";
const std::filesystem::path ReferenceFile = LanguageFolder / "English.ini";

std::vector<std::filesystem::path> ShippedFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(LanguageFolder))
        if (entry.path().extension() == ".ini")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

QString QtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The placeholders of a text in the order the formatter fills them: "%s" and
// "%d" in either case, while "%%" is a percent sign and a '%' before anything
// else stays as written.
std::string PlaceholdersOf(const std::string& text) {
    std::string found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        const char kind = char(std::tolower(static_cast<unsigned char>(text[i + 1])));
        if (kind == 's' || kind == 'd')
            found += {'%', kind};
        if (kind == 's' || kind == 'd' || kind == '%')
            ++i;
    }
    return found;
}

std::string Where(const TTextId& id) {
    return std::string("(\"") + id.Section + "\", " + std::to_string(id.Position) + ")";
}

TIniFile ReadIni(const std::filesystem::path& path) {
    QFile file(QtPath(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    const QByteArray bytes = file.readAll();
    TIniFile ini;
    EXPECT_EQ(ini.Read(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
              TIniReadResult::Done)
        << path;
    return ini;
}

TEST(TextCatalogue, EveryPositionLiesInItsSectionAndIsNamedOnce) {
    std::set<std::pair<std::string, int>> seen;
    for (const TTextId& id : AllTextIds()) {
        const auto sections = AllTextSections();
        const auto section = std::find_if(sections.begin(), sections.end(), [&](const TTextSection& s) {
            return std::string(s.Name) == id.Section;
        });
        ASSERT_NE(section, sections.end()) << Where(id) << ": section not in the catalogue";
        EXPECT_TRUE(id.Position >= 0 && id.Position < section->Count) << Where(id) << ": outside the section";
        EXPECT_TRUE(seen.emplace(id.Section, id.Position).second) << Where(id) << ": named twice";
        EXPECT_EQ(PlaceholdersOf(id.Placeholders), id.Placeholders) << Where(id);
    }
}

TEST(LanguageFiles, NameTheirLanguage) {
    EXPECT_EQ(TLanguage::ReadLanguageName(QtPath(LanguageFolder / "English.ini")), "English");
    EXPECT_EQ(TLanguage::ReadLanguageName(QtPath(LanguageFolder / "Deutsch.ini")), "Deutsch");
}

// Qt's own dialogs follow the locale a file names for itself; guessing it from
// the file's name is only the fallback for files made elsewhere.
TEST(LanguageFiles, NameTheirLocale) {
    for (const auto& path : ShippedFiles())
        EXPECT_FALSE(ReadIni(path).Value("Language", "Locale").empty()) << path.filename();
    EXPECT_EQ(LanguageFileLocale(QtPath(LanguageFolder / "English.ini")), "en");
    EXPECT_EQ(LanguageFileLocale(QtPath(LanguageFolder / "Deutsch.ini")), "de");
}

TEST(LanguageFiles, HoldEveryTextWithItsPlaceholders) {
    const auto files = ShippedFiles();
    ASSERT_GE(files.size(), 2u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        TLanguage table;
        ASSERT_TRUE(table.LoadLanguageFile(QtPath(path)));

        // Exactly the catalogue's sections and entry counts: an entry too many
        // or too few moves every text after it to the wrong control.
        std::set<QString> expectedSections;
        for (const TTextSection& section : AllTextSections()) {
            expectedSections.insert(QString::fromUtf8(section.Name));
            const int index = table.SectionIndex(QString::fromUtf8(section.Name));
            ASSERT_GE(index, 0) << "section \"" << section.Name << "\" missing";
            EXPECT_EQ(table.SectionName(index), QString::fromUtf8(section.Name)) << "spelt differently";
            EXPECT_EQ(table.ValueCount(index), section.Count) << "section \"" << section.Name << "\"";
        }
        for (int i = 0; i < table.SectionCount(); ++i)
            EXPECT_TRUE(expectedSections.contains(table.SectionName(i)))
                << "section \"" << table.SectionName(i).toStdString() << "\" is not in the catalogue";

        for (const TTextId& id : AllTextIds()) {
            const std::string text = table.GetText(id).toStdString();
            EXPECT_FALSE(text.empty()) << Where(id) << " is empty";
            EXPECT_EQ(PlaceholdersOf(text), id.Placeholders) << Where(id) << ": \"" << text << "\"";
        }
        // Appended to the main window's caption as it stands, so it must bring
        // its own blank; only quotes keep one at the start of a value.
        EXPECT_TRUE(table.GetText(text::common::PlaybackCaption).startsWith(u' '))
            << Where(text::common::PlaybackCaption);
    }
}

// The table keeps no key names, so two things only the raw file shows are
// checked on it: every file keeps the reference file's keys in its order (a
// translator's guide to which entry is which), and no key repeats within a
// section, since a repeated key reads the first entry's text at both places.
// No value may reach the length at which the reader cuts it either.
TEST(LanguageFiles, KeepTheReferenceKeysInOrder) {
    const TIniFile reference = ReadIni(ReferenceFile);
    for (const auto& path : ShippedFiles()) {
        SCOPED_TRACE(path.filename().string());
        const TIniFile ini = ReadIni(path);
        ASSERT_EQ(ini.SectionNames(), reference.SectionNames());
        for (const std::string& section : ini.SectionNames()) {
            const std::vector<std::string> keys = ini.KeyNames(section);
            EXPECT_EQ(keys, reference.KeyNames(section)) << "section \"" << section << "\"";
            std::set<std::string> folded;
            for (std::string key : keys) {
                std::transform(key.begin(), key.end(), key.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                EXPECT_TRUE(folded.insert(key).second)
                    << "section \"" << section << "\": key " << key << " twice";
            }
            for (const std::string& value : ini.Values(ini.FindSection(section)))
                EXPECT_LT(value.size(), IniMaxValueLength) << "section \"" << section << "\": " << value;
        }
    }
}

// The stored filter index counts the entries of a dialog filter, and the
// patterns decide which files the dialog lists: only the descriptions may be
// translated.
TEST(LanguageFiles, TranslateOnlyTheDescriptionsOfFilters) {
    const auto patternsOf = [](const QString& filter) {
        const QStringList parts = filter.split(u'|');
        QStringList patterns;
        for (qsizetype i = 1; i < parts.size(); i += 2)
            patterns.push_back(parts[i]);
        return std::make_pair(parts.size(), patterns);
    };
    TLanguage reference;
    ASSERT_TRUE(reference.LoadLanguageFile(QtPath(ReferenceFile)));
    for (const auto& path : ShippedFiles()) {
        SCOPED_TRACE(path.filename().string());
        TLanguage table;
        ASSERT_TRUE(table.LoadLanguageFile(QtPath(path)));
        for (const TTextId& filter :
             {text::main_dialogs::ImageFilter, text::main_dialogs::CollectionFilter}) {
            const auto [partCount, patterns] = patternsOf(table.GetText(filter));
            EXPECT_EQ(partCount % 2, 0) << Where(filter) << ": descriptions and patterns come in pairs";
            EXPECT_EQ(patterns, patternsOf(reference.GetText(filter)).second) << Where(filter);
        }
    }
}

} // namespace
