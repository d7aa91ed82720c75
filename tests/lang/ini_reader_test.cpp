// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/IniReader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TIniFile Parse(std::string_view text) {
    TIniFile ini;
    EXPECT_EQ(ini.Read(reinterpret_cast<const uint8_t*>(text.data()), text.size()), TIniReadResult::Done);
    return ini;
}

Strings ValuesOf(const TIniFile& ini, std::string_view section) {
    return ini.Values(ini.FindSection(section));
}

struct TParseCase {
    const char* Name;
    std::string Text;
    Strings SectionNames;
    const char* Section; // whose values are checked
    Strings Values;
};

// Keeps the test names readable in listings.
void PrintTo(const TParseCase& c, std::ostream* out) {
    *out << c.Name;
}

class IniParse : public testing::TestWithParam<TParseCase> {};

TEST_P(IniParse, ListsSectionsAndValuesByPosition) {
    const TParseCase& c = GetParam();
    const TIniFile ini = Parse(c.Text);
    EXPECT_EQ(ini.SectionNames(), c.SectionNames);
    const Strings values = ValuesOf(ini, c.Section);
    EXPECT_EQ(values, c.Values);
    // Looking up each listed key one by one must agree with the one-pass read.
    const Strings keys = ini.KeyNames(c.Section);
    ASSERT_EQ(keys.size(), values.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(ini.Value(c.Section, keys[i]), values[i]) << keys[i];
}

const TParseCase parseCases[] = {
    {"KeyNamesDoNotMatter", "[S]\nZ=a\nA=b\nM=c\n", {"S"}, "S", {"a", "b", "c"}},
    {"BlanksLineEndsAndNoise",
     "\xEF\xBB\xBF"
     "before=first section\r\n"
     "  [ S ]  \r\n"
     "; a=comment\r\n"
     "\tno equals sign\r\n"
     " = empty key\r\n"
     "  A  =  one two  \r\n"
     "B=\r"
     "C=x=y\n"
     "\n",
     {"S"},
     "S",
     {"one two", "", "x=y"}},
    {"SectionLookupIgnoresCase", "[Common]\nA=1\n", {"Common"}, "cOMMON", {"1"}},
    {"TextAfterClosingBracketIgnored", "[a]b] tail\nK=v\n", {"a]b"}, "A]B", {"v"}},
    {"BracketWithoutCloseIsAnEntry", "[S]\n[x=1\n", {"S"}, "S", {"1"}},
    {"UnnamedSectionEntriesBelongNowhere", "[S]\nA=1\n[ ]\nB=2\n", {"S"}, "S", {"1"}},
    // Both positions of a repeated key read the first value, whatever the case.
    {"RepeatedKeyReadsFirstValue", "[S]\nKey=1\nX=2\nkEY=3\n", {"S"}, "S", {"1", "2", "1"}},
    // A repeated section is listed twice, but lookups reach only the first.
    {"RepeatedSectionReadsFirst", "[S]\nA=1\n[s]\nA=2\nB=3\n", {"S", "s"}, "s", {"1"}},
    {"MatchingQuotesStripped",
     "[S]\nA=\"  x  \"\nB='y'\nC=\"z'\nD=\"\nE=\"\"\nF=a\"b\"\n",
     {"S"},
     "S",
     {"  x  ", "y", "\"z'", "\"", "", "a\"b\""}},
    {"NoSections", "A=1\n; nothing\n", {}, "A", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniParse, testing::ValuesIn(parseCases),
                         [](const testing::TestParamInfo<TParseCase>& info) { return info.param.Name; });

TEST(IniReader, MissingSectionOrKeyReadsEmpty) {
    const TIniFile ini = Parse("[S]\nA=1\n");
    EXPECT_EQ(ini.FindSection("T"), -1);
    EXPECT_TRUE(ini.Values(-1).empty());
    EXPECT_TRUE(ini.KeyNames(7).empty());
    EXPECT_EQ(ini.Value("S", "B"), "");
    EXPECT_EQ(ini.Value("T", "A"), "");
    EXPECT_EQ(ini.Value("s", "a"), "1");
}

// The cut is at 1023 bytes, moved back so that no UTF-8 character is split.
TEST(IniReader, LongValuesAreCutAtACharacterBoundary) {
    struct {
        std::string Value;
        std::string Expected;
    } const cases[] = {
        {std::string(2000, 'x'), std::string(1023, 'x')},
        {std::string(1023, 'x'), std::string(1023, 'x')},
        // Quotes go before the cut is made.
        {"\"" + std::string(1023, 'q') + "\"", std::string(1023, 'q')},
        // A two-byte character whose second byte would be byte 1024.
        {std::string(1022, 'x') + "\xC3\xA9" + "tail", std::string(1022, 'x')},
        // A two-byte character that ends exactly at byte 1023 stays.
        {std::string(1021, 'x') + "\xC3\xA9" + "tail", std::string(1021, 'x') + "\xC3\xA9"},
        // Three- and four-byte characters straddling the cut.
        {std::string(1021, 'x') + "\xE2\x82\xAC" + "tail", std::string(1021, 'x')},
        {std::string(1020, 'x') + "\xF0\x9F\x98\x80" + "tail", std::string(1020, 'x')},
    };
    for (const auto& c : cases) {
        const TIniFile ini = Parse("[S]\nA=" + c.Value + "\n");
        EXPECT_EQ(ini.Value("S", "A"), c.Expected) << c.Value.size();
        EXPECT_EQ(ValuesOf(ini, "S"), Strings{c.Expected});
    }
}

// Names of lengths that fill the 8192-byte list buffer to the given number of
// bytes, each counted with its zero byte.
Strings NamesFilling(std::size_t bytes) {
    Strings names;
    for (int i = 0; bytes > 0; ++i) {
        const std::size_t length = std::min<std::size_t>(bytes, 1000) - 1;
        std::string name = std::to_string(i);
        name.resize(length, 'n');
        names.push_back(name);
        bytes -= length + 1;
    }
    return names;
}

TEST(IniReader, NameListsHoldWhatFitsIntoTheBuffer) {
    // 8191 bytes of names and zero bytes leave the list's closing zero byte;
    // one byte more and the last name no longer fits whole.
    for (const std::size_t filled : {IniNameBufferSize - 1, IniNameBufferSize}) {
        Strings names = NamesFilling(filled);
        ASSERT_GE(names.back().size(), 2u);
        std::string sections;
        std::string keys = "[Keys]\n";
        for (const std::string& name : names) {
            sections += "[" + name + "]\n";
            keys += name + "=" + name + "\n";
        }
        // A name after the one that did not fit is left out too, though it
        // would fit on its own.
        sections += "[z]\n";
        keys += "z=z\n";

        Strings listed = names;
        if (filled > IniNameBufferSize - 1)
            listed.pop_back();
        SCOPED_TRACE(filled);
        const TIniFile withSections = Parse(sections);
        EXPECT_EQ(withSections.SectionNames(), listed);
        // A section left out of the list is still there for a direct lookup.
        EXPECT_EQ(withSections.FindSection("z"), int(names.size()));

        const TIniFile withKeys = Parse(keys);
        EXPECT_EQ(withKeys.KeyNames("Keys"), listed);
        EXPECT_EQ(ValuesOf(withKeys, "Keys"), listed);
        EXPECT_EQ(withKeys.Value("Keys", "z"), "z");
    }
}

TEST(IniReader, RefusesBinaryAndOversizedFiles) {
    TIniFile ini = Parse("[S]\nA=1\n");
    const std::string withZero("[S]\nA=1\0\n", 9);
    EXPECT_EQ(ini.Read(reinterpret_cast<const uint8_t*>(withZero.data()), withZero.size()),
              TIniReadResult::ZeroByte);
    EXPECT_TRUE(ini.SectionNames().empty());

    std::string large = "[S]\nA=1\n";
    large.resize(IniMaxFileSize, ' ');
    ASSERT_EQ(ini.Read(reinterpret_cast<const uint8_t*>(large.data()), large.size()), TIniReadResult::Done);
    EXPECT_EQ(ini.Value("S", "A"), "1");
    large += ' ';
    EXPECT_EQ(ini.Read(reinterpret_cast<const uint8_t*>(large.data()), large.size()),
              TIniReadResult::TooLarge);
    EXPECT_TRUE(ini.SectionNames().empty());

    EXPECT_EQ(ini.Read(nullptr, 0), TIniReadResult::Done);
    EXPECT_TRUE(ini.SectionNames().empty());
}

} // namespace
