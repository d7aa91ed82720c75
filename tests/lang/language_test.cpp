// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/LanguageUnit.h"

#include "lang/IniReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <ostream>

// Failures show the texts rather than the bytes of the QString object.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

class LanguageFile : public testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(text), text.size());
        return path;
    }

    QStringList SectionNames(const TLanguage& table) {
        QStringList names;
        for (int i = 0; i < table.SectionCount(); ++i)
            names.push_back(table.SectionName(i));
        return names;
    }

    QTemporaryDir dir;
};

TEST_F(LanguageFile, LoadsSectionsByPositionWithoutTheOwnNameSection) {
    const QString path = Write("German.ini", "[Main Menu]\n"
                                             "File=&Datei\n"
                                             "Edit=&Bearbeiten\n"
                                             "[Language]\n"
                                             "Language=Deutsch\n"
                                             "[common]\n"
                                             "Z=Unbenannt %d\n"
                                             "A=Gr\xC3\xB6\xC3\x9F\x65\n"
                                             "[Language]\n"
                                             "Extra=kept\n");
    TLanguage table;
    ASSERT_TRUE(table.LoadLanguageFile(path));
    // Only the first section spelt exactly "Language" is dropped; a later one
    // stays, and like every repeated section it reads the first one's entries.
    EXPECT_EQ(SectionNames(table), (QStringList{"Main Menu", "common", "Language"}));
    EXPECT_EQ(table.ValueCount(2), 1);
    EXPECT_EQ(table.GetText(2, 0), "Deutsch");

    const int common = table.SectionIndex("Common");
    EXPECT_EQ(common, 1);
    EXPECT_EQ(table.GetText(common, 0), "Unbenannt %d");
    EXPECT_EQ(table.GetText(common, 1), QString::fromUtf8("Gr\xC3\xB6\xC3\x9F\x65"));
    EXPECT_EQ(table.GetSectionText("MAIN MENU", 1), "&Bearbeiten");
    EXPECT_EQ(table.GetText(TTextId{"Main Menu", 0, ""}), "&Datei");

    // Out of range in every direction reads empty.
    EXPECT_EQ(table.SectionIndex("Print"), -1);
    EXPECT_EQ(table.GetText(common, 2), "");
    EXPECT_EQ(table.GetText(common, -1), "");
    EXPECT_EQ(table.GetText(-1, 0), "");
    EXPECT_EQ(table.GetText(3, 0), "");
    EXPECT_EQ(table.GetSectionText("Print", 0), "");
    EXPECT_EQ(table.GetText(TTextId{nullptr, 0, ""}), "");
    EXPECT_EQ(table.SectionName(3), "");
    EXPECT_EQ(table.ValueCount(-1), 0);
}

TEST_F(LanguageFile, OwnNameSectionSpeltDifferentlyStaysInTheTable) {
    const QString path = Write("x.ini", "[language]\nLanguage=Dansk\n[Common]\nA=1\n");
    TLanguage table;
    ASSERT_TRUE(table.LoadLanguageFile(path));
    EXPECT_EQ(SectionNames(table), (QStringList{"language", "Common"}));
    // The display name is a lookup, so the spelling does not matter there.
    EXPECT_EQ(TLanguage::ReadLanguageName(path), "Dansk");
}

TEST_F(LanguageFile, FailedLoadEmptiesTheTable) {
    const QString good = Write("good.ini", "[Common]\nA=1\n");
    const QString cases[] = {
        dir.filePath("missing.ini"),
        dir.path(), // a folder
        Write("binary.ini", QByteArray("[Common]\nA=1\n\0", 14)),
        Write("huge.ini", QByteArray("[Common]\nA=1\n").leftJustified(qsizetype(IniMaxFileSize) + 1, ' ')),
    };
    for (const QString& path : cases) {
        TLanguage table;
        ASSERT_TRUE(table.LoadLanguageFile(good));
        ASSERT_EQ(table.SectionCount(), 1);
        EXPECT_FALSE(table.LoadLanguageFile(path)) << path.toStdString();
        EXPECT_EQ(table.SectionCount(), 0);
        EXPECT_EQ(table.GetSectionText("Common", 0), "");
        EXPECT_EQ(TLanguage::ReadLanguageName(path), "");
    }
}

TEST_F(LanguageFile, ReloadReplacesTheWholeTable) {
    TLanguage table;
    ASSERT_TRUE(table.LoadLanguageFile(Write("a.ini", "[One]\nA=1\n[Two]\nB=2\n")));
    ASSERT_TRUE(table.LoadLanguageFile(Write("b.ini", "[Three]\nC=3\n")));
    EXPECT_EQ(SectionNames(table), QStringList{"Three"});
    // An existing file without sections is read as an empty table, not a failure.
    EXPECT_TRUE(table.LoadLanguageFile(Write("empty.ini", "")));
    EXPECT_EQ(table.SectionCount(), 0);
}

TEST_F(LanguageFile, ReadLanguageNameWithoutTheEntryIsEmpty) {
    EXPECT_EQ(TLanguage::ReadLanguageName(Write("a.ini", "[Language]\nName=x\n")), "");
    EXPECT_EQ(TLanguage::ReadLanguageName(Write("b.ini", "[Common]\nLanguage=x\n")), "");
    EXPECT_EQ(TLanguage::ReadLanguageName(Write("c.ini", "[Language]\r\nLanguage = \"Fran\xC3\xA7"
                                                         "ais\" \r\n")),
              QString::fromUtf8("Fran\xC3\xA7"
                                "ais"));
}

// Every repetition of a section reads the entries of its first occurrence,
// whichever section came in between.
TEST_F(LanguageFile, RepeatedSectionsReadTheirFirstOccurrence) {
    TLanguage table;
    ASSERT_TRUE(table.LoadLanguageFile(Write("r.ini", "[A]\na=1\n[B]\nb=2\nc=3\n[b]\nd=4\n[a]\n[A]\ne=5\n")));
    EXPECT_EQ(SectionNames(table), (QStringList{"A", "B", "b", "a", "A"}));
    const QStringList expected[] = {{"1"}, {"2", "3"}, {"2", "3"}, {"1"}, {"1"}};
    for (int i = 0; i < table.SectionCount(); ++i) {
        QStringList values;
        for (int position = 0; position < table.ValueCount(i); ++position)
            values.push_back(table.GetText(i, position));
        EXPECT_EQ(values, expected[i]) << i;
    }
}

struct TFormatCase {
    QString Pattern;
    QString Expected;
};

TEST(FormatText, FillsPlaceholdersInOrder) {
    const TFormatCase cases[] = {
        {"Can't open file %s", "Can't open file C:/a b.ini"},
        {"%s: %d of %d", "C:/a b.ini: 7 of -12"},
        {"100%% done %s", "100% done C:/a b.ini"},
        // More placeholders than arguments: the rest stay as written.
        {"%s %d %d %s %d", "C:/a b.ini 7 -12 %s %d"},
        // The letter does not have to match the argument.
        {"%d %s", "C:/a b.ini 7"},
        {"%S/%D", "C:/a b.ini/7"},
        // Unknown directives and a lone trailing percent sign are kept.
        {"%x %5d %", "%x %5d %"},
        {"%%s %%%s", "%s %C:/a b.ini"},
        {"", ""},
    };
    for (const TFormatCase& c : cases)
        EXPECT_EQ(FormatText(c.Pattern, QString("C:/a b.ini"), 7, -12), c.Expected)
            << c.Pattern.toStdString();
}

TEST(FormatText, AcceptsTheUsualArgumentKinds) {
    EXPECT_EQ(FormatText("%s|%s|%s|%d|%d", "G\xC3\xA9rard", std::string("std"), QStringLiteral("q"),
                         uint64_t(1) << 40, short(-3)),
              QString::fromUtf8("G\xC3\xA9rard|std|q|1099511627776|-3"));
    // Nothing to fill: the text comes back as it is.
    EXPECT_EQ(FormatText("50%% %s"), "50% %s");
    EXPECT_EQ(FormatText(CantOpenFileText, "x"), "Can't open file x");
}

} // namespace
