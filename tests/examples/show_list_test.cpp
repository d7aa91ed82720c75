// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/ShowCom.h"

#include "RecordingBoxes.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "platform/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A hostile count or length must be refused before anything is sized by it,
// so the reader's largest single allocation is watched.
#include "ReplacedAllocation.h"

namespace fs = std::filesystem;

// Failures show the texts rather than the bytes of the QString object.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Builds expected file images by hand. Each method appends to Data and returns *this, so a whole
// file can be written as one chain.
struct FileBytes {
    std::vector<uint8_t> Data;

    FileBytes& Text(const std::string& text) {
        Data.insert(Data.end(), text.begin(), text.end());
        return *this;
    }
    FileBytes& U8(uint8_t value) {
        Data.push_back(value);
        return *this;
    }
    // Writes the low four bytes, least significant first, so 0x01020304 becomes 04 03 02 01 and -2
    // becomes FE FF FF FF. Taking int64_t lets 0x7FFFFFFF and negative values be passed without
    // casts; anything above 32 bits is dropped.
    FileBytes& I32(int64_t value) {
        for (int i = 0; i < 4; ++i)
            Data.push_back(uint8_t(uint64_t(value) >> (8 * i)));
        return *this;
    }
    FileBytes& Fill(std::size_t count, uint8_t value = 0) {
        Data.insert(Data.end(), count, value);
        return *this;
    }
    // A stored string is a four-byte length followed by its bytes, with no terminator: "Hallo" is
    // 05 00 00 00 and five bytes.
    FileBytes& String(const std::string& text) { return I32(int64_t(text.size())).Text(text); }
    // Signature and a header that is zero but for its version.
    FileBytes& Head(int32_t version = 5) { return Text("HBSHOW").I32(version).Fill(88); }
    // A count followed by each name as a String. An empty list is just four zero bytes.
    FileBytes& Languages(const std::vector<std::string>& names) {
        I32(int64_t(names.size()));
        for (const std::string& name : names)
            String(name);
        return *this;
    }
    FileBytes& Append(const std::vector<uint8_t>& bytes) {
        Data.insert(Data.end(), bytes.begin(), bytes.end());
        return *this;
    }
};

// Uses EXPECT rather than ASSERT, so a failed save still returns whatever bytes the stream holds
// and the test goes on to compare them.
std::vector<uint8_t> Save(TShowList& show) {
    TMemoryStream stream;
    EXPECT_TRUE(show.SaveToStream(stream));
    return stream.Data();
}

// Loads from an in-memory copy of the bytes, which avoids the file paths and the message boxes
// that LoadFromFile involves.
TShowLoadResult Load(TShowList& show, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream(bytes);
    return show.LoadShowFromStream(stream);
}

// Yields an empty vector if the file cannot be opened, because the stream iterator is then already
// at its end.
std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file. The result of the write is not checked.
void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The values are picked so that each field shows as distinct bytes in SampleMouseBytes: a negative
// X, a Y with four different bytes, a negative zoom and a nonzero window number.
TShowCmdMouse SampleMouse() {
    TShowCmdMouse mouse;
    mouse.MouseEvent = MouseLButtonDblClk;
    mouse.ControlId = snPanorama;
    mouse.X = -2;
    mouse.Y = 0x01020304;
    mouse.ImageWindowNumber = 3;
    mouse.ScaleX = 1;
    mouse.PanoramaLocator.SetAnchorKind(7);
    mouse.PanoramaLocator.SetZoom(-150);
    return mouse;
}

// SampleMouse as stored: kind, event, control, padding; X, Y, window; the
// scale flags; the locator (anchor, padding, zoom, the rest); padding.
std::vector<uint8_t> SampleMouseBytes() {
    FileBytes bytes;
    // Event 3 and control 8 are MouseLButtonDblClk and snPanorama, as
    // NamesOfMouseEventsAndControls confirms. The record comes to 40 bytes: 4 + 12 + 2 + 20 + 2.
    bytes.U8(0).U8(3).U8(8).U8(0);
    bytes.I32(-2).I32(0x01020304).I32(3);
    bytes.U8(1).U8(0);
    bytes.U8(7).Fill(3).I32(-150).Fill(12);
    bytes.Fill(2);
    return bytes.Data;
}

// Every kind of command, every header field and a state block.
void FillSample(TShowList& show) {
    // The commands end up as mouse 0, note 1, delay 2, open file 3. The note is inserted at
    // position 1 while language 1 is current, so "Hallo" fills item 1. SetNote then fills item 0
    // with "Hello" after language 0 is selected again. An ASSERT failure here returns only from
    // this helper, not from the calling test.
    show.Header.ScreenWidth = 1920;
    show.Header.ScreenHeight = 1080;
    show.Header.HorizontalReference = 431;
    show.Header.VerticalReference = -7;
    show.Header.WindowState = 2;
    show.Header.SetTitle("Correcting a sunset");
    show.StateBlock = {1, 2, 3, 0, 255};
    show.AddLanguage("English");
    show.AddLanguage("Deutsch");
    show.AddMouseCommand(SampleMouse());
    show.AddDelay(1500);
    show.AddOpenFile("/home/someone/Pictures/sunset.jpg");
    ASSERT_TRUE(show.SelectLanguage(1));
    show.InsertNote("Hallo", 2500, 1);
    ASSERT_TRUE(show.SelectLanguage(0));
    show.SetNote(*show[1], 3000, "Hello");
}

// Describes the state a failed load must leave: no commands, no languages, no state block, and a
// header equal to a default-constructed ExampleHeader.
bool EmptyExample(const TShowList& show) {
    return show.Count() == 0 && show.Languages.empty() && show.StateBlock.empty() &&
           show.Header == ExampleHeader();
}

// 129 bytes = 98 for the head + 4 for the language count + 11 for "English" + 4 for the state size
// + 4 for the command count + 8 for the delay record (kind, 3 padding bytes, value).
TEST(ShowList, SmallestUsefulExampleIs129Bytes) {
    TShowList show;
    show.AddLanguage("English");
    show.AddDelay(1500);
    // A fresh example has a zero header but for the version, title included.
    const std::vector<uint8_t> expected =
        FileBytes().Head().Languages({"English"}).I32(0).I32(1).U8(2).Fill(3).I32(1500).Data;
    // Checks the arithmetic of the builder chain itself, so that a mistake there is not reported
    // as a fault in the writer.
    ASSERT_EQ(expected.size(), 129u);
    EXPECT_EQ(Save(show), expected);
    EXPECT_EQ(show.Header.Version, 5);
}

// Name becomes the test name suffix, so it must be a valid identifier. Add puts exactly one
// command into the show. Bytes is the record expected after the command count.
struct CommandCase {
    const char* Name;
    std::function<void(TShowList&)> Add;
    std::vector<uint8_t> Bytes;
};

class ShowListCommandBytes : public testing::TestWithParam<CommandCase> {};

// In an example with two languages, the second of them current.
TEST_P(ShowListCommandBytes, AreWrittenAndReadBack) {
    TShowList show;
    show.AddLanguage("English");
    show.AddLanguage("Deutsch");
    ASSERT_TRUE(show.SelectLanguage(1));
    std::vector<uint8_t> head = FileBytes().Head().Languages({"English", "Deutsch"}).I32(0).Data;

    // The show has two languages and language 1 selected, so a note gets two items and the text
    // goes into the second one.
    GetParam().Add(show);
    ASSERT_EQ(show.Count(), 1);
    const std::vector<uint8_t> saved = Save(show);
    // FileBytes{head} starts a builder from a copy of the head. The expected file is that head, a
    // command count of 1, then the case's record.
    EXPECT_EQ(saved, FileBytes{head}.I32(1).Append(GetParam().Bytes).Data);

    TShowList loaded;
    ASSERT_EQ(Load(loaded, saved), TShowLoadResult::Done);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded[0]->Kind(), show[0]->Kind());
    // Saving the loaded show again must give the same bytes, so the reader keeps every byte the
    // writer produced.
    EXPECT_EQ(Save(loaded), saved);
}

INSTANTIATE_TEST_SUITE_P(
    ShowList, ShowListCommandBytes,
    testing::Values(CommandCase{"Mouse", [](TShowList& show) { show.AddMouseCommand(SampleMouse()); },
                                SampleMouseBytes()},
                    // The kind byte comes from the command, whatever the record said.
                    CommandCase{"MouseWithStrayKind",
                                [](TShowList& show) {
                                    TShowCmdMouse mouse;
                                    mouse.Kind = 2;
                                    mouse.ImageWindowNumber = -1;
                                    show.AddMouseCommand(mouse);
                                },
                                FileBytes().U8(0).U8(0).U8(0).U8(0).I32(0).I32(0).I32(-1).Fill(24).Data},
                    CommandCase{"Delay", [](TShowList& show) { show.AddDelay(0x7FFFFFFF); },
                                FileBytes().U8(2).Fill(3).I32(0x7FFFFFFF).Data},
                    // The file keeps the bare name; the folder is the example's own.
                    CommandCase{"OpenFile",
                                [](TShowList& show) { show.AddOpenFile("/home/u/pics/photo one.jpg"); },
                                FileBytes().U8(3).Fill(3).String("photo one.jpg").Data},
                    // 1 + 4 + 2 x (4 + 4) bytes and the texts; the other language's item
                    // is empty.
                    CommandCase{"Note", [](TShowList& show) { show.InsertNote("Hallo", 2500, 0); },
                                FileBytes().U8(1).I32(2).I32(0).I32(0).I32(2500).String("Hallo").Data}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.Name; });

// FileName is set before loading because an open-file command's stored bare name is joined to the
// folder of FileName. "sunset.jpg" therefore loads as "/examples/sunset.jpg". Re-saving still
// matches, since only the bare name is written.
TEST(ShowList, RoundTripKeepsEveryField) {
    TShowList show;
    FillSample(show);
    const std::vector<uint8_t> saved = Save(show);

    TShowList loaded;
    loaded.FileName = "/examples/sunset.shw";
    ASSERT_EQ(Load(loaded, saved), TShowLoadResult::Done);
    EXPECT_EQ(loaded.Header, show.Header);
    EXPECT_EQ(loaded.Header.TitleText(), "Correcting a sunset");
    EXPECT_EQ(loaded.StateBlock, show.StateBlock);
    EXPECT_EQ(loaded.Languages, (std::vector<std::string>{"English", "Deutsch"}));
    ASSERT_EQ(loaded.Count(), 4);
    ASSERT_NE(loaded[0]->Mouse(), nullptr);
    EXPECT_EQ(*loaded[0]->Mouse(), SampleMouse());
    ASSERT_NE(loaded[1]->Note(), nullptr);
    ASSERT_EQ(loaded[1]->Note()->Notes.Count(), 2);
    // Item 0 belongs to language 0 (English) and item 1 to Deutsch, which matches the order
    // FillSample filled them in.
    EXPECT_EQ(*loaded[1]->Note()->Notes[0], (TNoteItem{3000, "Hello"}));
    EXPECT_EQ(*loaded[1]->Note()->Notes[1], (TNoteItem{2500, "Hallo"}));
    ASSERT_NE(loaded[2]->Delay(), nullptr);
    EXPECT_EQ(loaded[2]->Delay()->Delay, 1500);
    ASSERT_NE(loaded[3]->OpenFile(), nullptr);
    EXPECT_EQ(loaded[3]->OpenFile()->FileName, "/examples/sunset.jpg");
    EXPECT_EQ(Save(loaded), saved);
}

TEST(ShowList, OpenFileNamesLookOnlyInTheExampleFolder) {
    const struct {
        const char* Stored;
        const char* ExampleFile;
        const char* Loaded;
    } cases[] = {
        {"beach.jpg", "/data/examples/one.shw", "/data/examples/beach.jpg"},
        {"beach.jpg", "one.shw", "beach.jpg"},
        {"beach.jpg", "", "beach.jpg"},
        // Folders in a stored name, in either spelling, are not followed.
        {"../../etc/passwd", "/data/examples/one.shw", "/data/examples/passwd"},
        {"..\\..\\secret.bmp", "/data/examples/one.shw", "/data/examples/secret.bmp"},
        {"C:\\Images\\x.jpg", "/ex/a.shw", "/ex/x.jpg"},
        {"/absolute/elsewhere.png", "/ex/a.shw", "/ex/elsewhere.png"},
    };
    // Any folder part of a stored name is dropped, whether written with / or \. The bare name is
    // joined to the example's folder; if the example file has no folder, or no name at all, the
    // bare name is kept as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TShowList show;
        show.FileName = c.ExampleFile;
        // The file holds a head, no languages, state size 0, one command, kind 3 with three
        // padding bytes, and then the stored name.
        const auto file = FileBytes().Head().Languages({}).I32(0).I32(1).U8(3).Fill(3).String(c.Stored).Data;
        ASSERT_EQ(Load(show, file), TShowLoadResult::Done);
        ASSERT_EQ(show.Count(), 1);
        EXPECT_EQ(show[0]->OpenFile()->FileName, c.Loaded);
        // Loading from a stream leaves FileName as the caller set it.
        EXPECT_EQ(show.FileName, c.ExampleFile);
    }
}

// Each test gets its own folder from mkdtemp, which rewrites the XXXXXX in place; that is why the
// pattern's buffer is passed writable. The English language file is loaded so that message texts
// can be compared word for word. Handler is declared after Boxes, so it is built after Boxes and
// destroyed before it.
class ShowListFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "show_list_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
        ASSERT_TRUE(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
    }
    void TearDown() override {
        Language().Clear();
        fs::remove_all(Dir);
    }

    // Produces the expected message-box text: the language text for the id, formatted with the
    // path.
    static QString Message(const TTextId& text, const fs::path& path) {
        return FormatText(Language().GetText(text), QString::fromStdString(path.string()));
    }

    fs::path Dir;
    TRecordingBoxes Boxes;
    TScopedMessageBoxHandler Handler{Boxes};
};

// The pictures folder is never created. The stored bare name is resolved against the folder of
// whichever file is loaded, so the copy in "moved" points to moved/beach.jpg.
TEST_F(ShowListFiles, ImagesAreLookedForBesideTheExample) {
    fs::create_directories(Dir / "recorded");
    fs::create_directories(Dir / "moved");
    TShowList show;
    show.AddOpenFile((Dir / "pictures" / "beach.jpg").string());
    ASSERT_TRUE(show.SaveToFile((Dir / "recorded" / "beach.shw").string()));
    EXPECT_EQ(show.FileName, (Dir / "recorded" / "beach.shw").string());
    fs::copy_file(Dir / "recorded" / "beach.shw", Dir / "moved" / "beach.shw");

    TShowList loaded;
    ASSERT_TRUE(loaded.LoadFromFile((Dir / "moved" / "beach.shw").string()));
    EXPECT_EQ(loaded.FileName, (Dir / "moved" / "beach.shw").string());
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded[0]->OpenFile()->FileName, (Dir / "moved" / "beach.jpg").string());
    EXPECT_TRUE(Boxes.Texts.isEmpty());
}

// Each case starts from a filled sample, so the test also checks that a failed load clears what
// was there before. The cases are a foreign file (NotExample), version 4 (WrongVersion), a state
// size of 10 with only 3 bytes after it (Damaged), and a file that does not exist (OpenFailed).
TEST_F(ShowListFiles, FailedLoadShowsItsMessageAndForgetsTheFile) {
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::optional<TTextId> Message;
        TShowLoadResult Result;
    } cases[] = {
        {"picture.bmp", FileBytes().Text("BM").Fill(200).Data, text::common::ErrorNotExample,
         TShowLoadResult::NotExample},
        {"old.shw", FileBytes().Head(4).Languages({}).I32(0).I32(0).Data, text::common::ErrorExampleVersion,
         TShowLoadResult::WrongVersion},
        {"cut.shw", FileBytes().Head().Languages({"English"}).I32(10).Fill(3).Data,
         text::common::ErrorExampleDamaged, TShowLoadResult::Damaged},
        // The caller reports a file it could not open at all.
        {"missing.shw", {}, std::nullopt, TShowLoadResult::OpenFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path path = Dir / c.Name;
        // An empty byte list means the file is never created, which is how the OpenFailed case is
        // produced.
        if (!c.Bytes.empty())
            WriteAll(path, c.Bytes);
        Boxes.Texts.clear();
        TShowList show;
        FillSample(show);
        // A failed load returns false, records its cause in LastLoadResult and clears FileName.
        // Only the causes that have a Message show a box.
        EXPECT_FALSE(show.LoadFromFile(path.string()));
        EXPECT_EQ(show.LastLoadResult(), c.Result);
        EXPECT_EQ(show.FileName, "");
        EXPECT_TRUE(EmptyExample(show));
        if (c.Message)
            EXPECT_EQ(Boxes.Texts, QStringList{Message(*c.Message, path)});
        else
            EXPECT_TRUE(Boxes.Texts.isEmpty());
    }
}

// This file ends right after the language list. The header-only load needs nothing more, but the
// full load that follows is Damaged because the state size is missing.
TEST_F(ShowListFiles, HeaderOnlyLoadStopsAfterTheLanguages) {
    const fs::path cut = Dir / "cut.shw";
    WriteAll(cut, FileBytes().Head().Languages({"English", "Deutsch"}).Data);
    TShowList show;
    ASSERT_TRUE(show.LoadHeaderFromFile(cut.string()));
    EXPECT_EQ(show.Languages, (std::vector<std::string>{"English", "Deutsch"}));
    EXPECT_EQ(show.FileName, cut.string());
    EXPECT_FALSE(show.HeaderOnly);
    EXPECT_TRUE(Boxes.Texts.isEmpty());

    EXPECT_FALSE(show.LoadFromFile(cut.string()));
    EXPECT_EQ(Boxes.Texts, QStringList{Message(text::common::ErrorExampleDamaged, cut)});

    // A whole file gives its head alone.
    TShowList full;
    FillSample(full);
    ASSERT_TRUE(full.SaveToFile((Dir / "full.shw").string()));
    // The header load of a whole file reads only the header and the languages. The state block and
    // the commands stay empty, even though the file holds them.
    ASSERT_TRUE(show.LoadHeaderFromFile((Dir / "full.shw").string()));
    EXPECT_EQ(show.Header, full.Header);
    EXPECT_EQ(show.Languages, full.Languages);
    EXPECT_EQ(show.Count(), 0);
    EXPECT_TRUE(show.StateBlock.empty());
}

// The old file's bytes must survive every failed save, including a failure that happens only when
// the new file is put in place.
TEST_F(ShowListFiles, FailedSaveKeepsTheOldFile) {
    const fs::path path = Dir / "kept.shw";
    TShowList original;
    original.AddLanguage("English");
    ASSERT_TRUE(original.SaveToFile(path.string()));
    const std::vector<uint8_t> before = ReadAll(path);

    // A long state block fails inside the writer; a short example fits the
    // stdio buffer and fails only when it is put in place.
    for (std::size_t stateSize : {std::size_t(200000), std::size_t(10)}) {
        SCOPED_TRACE(stateSize);
        Boxes.Texts.clear();
        TShowList show;
        show.StateBlock.assign(stateSize, 0x5A);
        bool saved;
        {
            // 40 bytes is below the 98-byte head, so every save made under this limit fails. The
            // limit ends with the inner block, before the file is read back. Checking Active makes
            // sure the limit was really set, so the test proves something.
            TFileSizeLimit limit(40);
            ASSERT_TRUE(limit.Active);
            saved = show.SaveToFile(path.string());
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(show.FileName, "");
        EXPECT_EQ(Boxes.Texts, QStringList{Message(text::common::ErrorSaveExample, path)});
        EXPECT_EQ(ReadAll(path), before);
    }

    // A file that cannot even be created is reported the same way.
    Boxes.Texts.clear();
    TShowList show;
    // "no such folder" is never created, so the file cannot be opened for writing at all.
    const fs::path nowhere = Dir / "no such folder" / "new.shw";
    EXPECT_FALSE(show.SaveToFile(nowhere.string()));
    EXPECT_EQ(show.FileName, "");
    EXPECT_EQ(Boxes.Texts, QStringList{Message(text::common::ErrorSaveExample, nowhere)});
}

// Head layout: 6 signature bytes, 4 version bytes, 17 zero bytes, then a title field of 70
// characters and a zero byte, which makes 98 bytes. The title therefore starts 21 bytes into the
// header.
TEST(ShowList, TitleFieldIsKeptByteForByte) {
    const std::string seventy(70, 'T');
    std::vector<uint8_t> file =
        FileBytes().Text("HBSHOW").I32(5).Fill(17).Text(seventy).U8(0).Languages({}).I32(0).I32(0).Data;
    TShowList show;
    ASSERT_EQ(Load(show, file), TShowLoadResult::Done);
    EXPECT_EQ(show.Header.TitleText(), seventy);
    EXPECT_EQ(Save(show), file);

    // A field that lacks its zero byte is neither read past nor mended.
    file[6 + 21 + 70] = 'X';
    ASSERT_EQ(Load(show, file), TShowLoadResult::Done);
    EXPECT_EQ(show.Header.TitleText(), seventy + "X");
    EXPECT_EQ(Save(show), file);
}

// The field is filled with 'x' first, so the check below shows that SetTitle zeroes everything
// after the text.
TEST(ShowList, SetTitleKeepsSeventyBytesAndWholeCharacters) {
    const struct {
        std::string Given;
        std::string Kept;
    } cases[] = {
        {"", ""},
        {std::string(70, 'a'), std::string(70, 'a')},
        {std::string(75, 'a'), std::string(70, 'a')},
        // A two-byte character across the limit goes as a whole.
        {std::string(69, 'a') + "\xC3\xA9z", std::string(69, 'a')},
        {std::string(68, 'a') + "\xC3\xA9z", std::string(68, 'a') + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        ExampleHeader header;
        header.Title.fill('x');
        header.SetTitle(c.Given);
        EXPECT_EQ(header.TitleText(), c.Kept);
        // The title keeps at most 70 bytes and never splits a UTF-8 character. 69 'a' plus the
        // two-byte character would need 71 bytes, so the character is dropped. With 68 'a' it ends
        // exactly at 70 bytes, and only the 'z' is dropped.
        for (std::size_t i = c.Kept.size(); i < header.Title.size(); ++i)
            EXPECT_EQ(header.Title[i], '\0') << i;
    }
}

// Names are compared without regard to case, whether in UTF-8 or in the code page. A name matching
// one already present is not added, and the first spelling stays. The last pair differ in one
// letter, so the second name is appended.
TEST(ShowList, LanguageNamesAreUniqueWithoutRegardToCase) {
    const struct {
        const char* Present;
        const char* Added;
        bool Appended;
    } cases[] = {
        {"English", "ENGLISH", false},
        {"English", "english", false},
        {"English", "Englisch", true},
        {"Fran\xC3\xA7"
         "ais",
         "FRAN\xC3\x87"
         "AIS",
         false},
        // Bytes that are not UTF-8 are read in the Western code page the
        // files use, where \xE7 and \xC7 are c and C with a cedilla.
        {"Fran\xE7"
         "ais",
         "FRAN\xE7"
         "AIS",
         false},
        {"Fran\xE7"
         "ais",
         "FRAN\xC7"
         "AIS",
         false},
        {"Fran\xE7"
         "ais",
         "Fran\xE9"
         "ais",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Added);
        TShowList show;
        show.AddLanguage(c.Present);
        show.AddLanguage(c.Added);
        EXPECT_EQ(show.Languages.size(), c.Appended ? 2u : 1u);
        EXPECT_EQ(show.Languages[0], c.Present);
    }
}

// InsertNote returns the position it used. Position 5 is past the end of the two commands, so the
// note goes to 2.
TEST(ShowList, LanguagesKeepOneNoteItemEach) {
    TShowList show;
    show.AddLanguage("English");
    ASSERT_EQ(show.InsertNote("first", 100, 0), 0);
    show.AddDelay(10);
    ASSERT_EQ(show.InsertNote("second", 200, 5), 2);

    // "ENGLISH" duplicates the existing name, so nothing is added and the note keeps a single
    // item. "Deutsch" is new and gives every note a second, empty item.
    show.AddLanguage("ENGLISH");
    EXPECT_EQ(show[0]->Note()->Notes.Count(), 1);
    show.AddLanguage("Deutsch");
    for (int i : {0, 2}) {
        ASSERT_EQ(show[i]->Note()->Notes.Count(), 2);
        EXPECT_EQ(*show[i]->Note()->Notes[1], TNoteItem());
    }
    ASSERT_TRUE(show.SelectLanguage(1));
    show.SetNote(*show[0], 150, "erste");

    // Index 2 is outside the two languages and -1 is negative, so both renames do nothing and
    // "French" appears nowhere.
    show.RenameLanguage(1, "German");
    show.RenameLanguage(2, "French");
    show.RenameLanguage(-1, "French");
    EXPECT_EQ(show.Languages, (std::vector<std::string>{"English", "German"}));

    // Deleting the first language moves the second one's notes to index 0.
    show.DeleteLanguage(0);
    EXPECT_EQ(show.Languages, (std::vector<std::string>{"German"}));
    ASSERT_EQ(show[0]->Note()->Notes.Count(), 1);
    EXPECT_EQ(*show[0]->Note()->Notes[0], (TNoteItem{150, "erste"}));
    EXPECT_EQ(*show[2]->Note()->Notes[0], TNoteItem());
    // Out-of-range deletions (1 with only one language left, and -1) change nothing.
    show.DeleteLanguage(1);
    show.DeleteLanguage(-1);
    EXPECT_EQ(show.Languages.size(), 1u);
    EXPECT_EQ(show[0]->Note()->Notes.Count(), 1);

    // The selection outlived its language.
    EXPECT_EQ(show.CurrentLanguage(), -1);
    EXPECT_EQ(show.GetNote(*show[0]), TNoteItem());
    EXPECT_TRUE(show.SelectLanguage(0));
    EXPECT_EQ(show.GetNote(*show[0]), (TNoteItem{150, "erste"}));
}

// The first language added becomes current. A failed selection returns false and, when languages
// exist, leaves language 0 current, even if another language was current before.
TEST(ShowList, SelectingLanguages) {
    TShowList show;
    EXPECT_EQ(show.CurrentLanguage(), -1);
    EXPECT_FALSE(show.SelectLanguage(0));
    show.AddLanguage("English");
    EXPECT_EQ(show.CurrentLanguage(), 0);
    EXPECT_FALSE(show.IsMultilingual());
    show.AddLanguage("Deutsch");
    EXPECT_TRUE(show.IsMultilingual());
    EXPECT_TRUE(show.SelectLanguage(1));
    EXPECT_EQ(show.CurrentLanguage(), 1);
    EXPECT_FALSE(show.SelectLanguage(2));
    EXPECT_EQ(show.CurrentLanguage(), 0);
    EXPECT_TRUE(show.SelectLanguage(1));
    EXPECT_FALSE(show.SelectLanguage(-1));
    EXPECT_EQ(show.CurrentLanguage(), 0);

    // GetLanguages replaces the vector's contents rather than appending to them.
    std::vector<std::string> names{"left over"};
    show.GetLanguages(names);
    EXPECT_EQ(names, show.Languages);
}

// With no language, InsertNote returns -1 and adds nothing. With a language, position -3 is
// clamped to 0, which puts the note before the delay.
TEST(ShowList, NotesNeedACurrentLanguage) {
    TShowList show;
    show.AddDelay(10);
    EXPECT_EQ(show.InsertNote("nobody reads this", 100, 0), -1);
    EXPECT_EQ(show.Count(), 1);

    show.AddLanguage("English");
    ASSERT_EQ(show.InsertNote("read", 100, -3), 0);
    EXPECT_EQ(show.GetNote(*show[0]), (TNoteItem{100, "read"}));
    // A command that is not a note has no text and takes none.
    EXPECT_EQ(show.GetNote(*show[1]), TNoteItem());
    show.SetNote(*show[1], 5, "ignored");
    EXPECT_EQ(show[1]->Delay()->Delay, 10);
    EXPECT_EQ(show[1]->Kind(), CommandDelay);
}

// Positions are clamped to 0..Count. Trace: [1]; 2 at 0 gives [2,1]; 3 at 99 gives [2,1,3] and
// returns 2; 4 at -1 gives [4,2,1,3].
TEST(ShowList, InsertDelayClampsItsPosition) {
    TShowList show;
    EXPECT_EQ(show.AddDelay(1), 0);
    EXPECT_EQ(show.InsertDelay(2, 0), 0);
    EXPECT_EQ(show.InsertDelay(3, 99), 2);
    EXPECT_EQ(show.InsertDelay(4, -1), 0);
    std::vector<int32_t> delays;
    for (int i = 0; i < show.Count(); ++i)
        delays.push_back(show[i]->Delay()->Delay);
    EXPECT_EQ(delays, (std::vector<int32_t>{4, 2, 1, 3}));
}

// AssignShow replaces the copy's languages and commands but keeps its FileName.
TEST(ShowList, AssignShowMakesAnIndependentCopy) {
    TShowList show;
    FillSample(show);
    show.FileName = "/examples/original.shw";
    const std::vector<uint8_t> saved = Save(show);

    TShowList copy;
    copy.FileName = "/examples/copy.shw";
    copy.AddLanguage("Suomi");
    ASSERT_TRUE(copy.SelectLanguage(0));
    copy.AssignShow(show);
    EXPECT_EQ(Save(copy), saved);
    EXPECT_EQ(copy.FileName, "/examples/copy.shw");
    EXPECT_EQ(copy.CurrentLanguage(), 0);

    // Editing a note, deleting a language and changing a mouse field through the copy's pointer
    // all leave the original's bytes unchanged, so the commands are not shared.
    copy.SetNote(*copy[1], 1, "changed");
    copy.DeleteLanguage(1);
    copy[0]->Mouse()->X = 99;
    EXPECT_EQ(Save(show), saved);

    // Assigning an example to itself keeps it.
    show.AssignShow(show);
    EXPECT_EQ(Save(show), saved);
}

// Name becomes the test name suffix. Bytes is the whole file and Result is the code the load must
// return.
struct RejectedFile {
    const char* Name;
    std::vector<uint8_t> Bytes;
    TShowLoadResult Result;
};

class ShowListRejects : public testing::TestWithParam<RejectedFile> {};

// Each load starts from a filled sample, to check that every rejection clears it. Only allocations
// made during Load are watched, so a reader that sized a buffer from an unchecked count would
// exceed the 4096-byte bound.
TEST_P(ShowListRejects, WithItsCodeAndAnEmptyExample) {
    TShowList show;
    FillSample(show);
    testallocation::Largest = 0;
    testallocation::Watch = true;
    const TShowLoadResult result = Load(show, GetParam().Bytes);
    testallocation::Watch = false;
    EXPECT_EQ(result, GetParam().Result);
    EXPECT_TRUE(EmptyExample(show));
    EXPECT_LT(testallocation::Largest, 4096u);
}

// A shared prefix of 117 bytes: the head, the language "English" and state size 0, ready for a
// command count.
const FileBytes Start = FileBytes().Head().Languages({"English"}).I32(0);

// Notes without items in an example of many languages: a reader that padded
// the notes would need languages x notes items for a file of their sum.
std::vector<uint8_t> ManyEmptyNotes() {
    FileBytes bytes;
    constexpr int count = 64;
    bytes.Head().I32(count);
    for (int i = 0; i < count; ++i)
        bytes.I32(0);
    bytes.I32(0).I32(count);
    for (int i = 0; i < count; ++i)
        bytes.U8(1).I32(0);
    return bytes.Data;
}

// The signature is compared case-sensitively. Fewer than six bytes is NotExample; a complete
// signature followed by too little data is Damaged. Versions 4 and 6 are both refused. Hostile
// counts come with only 64 bytes of data, and each truncated record stops one byte short of its
// full size (40 bytes for a mouse, 8 for a delay).
INSTANTIATE_TEST_SUITE_P(
    ShowList, ShowListRejects,
    testing::Values(
        RejectedFile{"Empty", {}, TShowLoadResult::NotExample},
        RejectedFile{"ShortSignature", FileBytes().Text("HBSHO").Data, TShowLoadResult::NotExample},
        RejectedFile{"SignatureInOtherCase",
                     FileBytes().Text("hbshow").I32(5).Fill(88).I32(0).I32(0).I32(0).Data,
                     TShowLoadResult::NotExample},
        RejectedFile{"SignatureAlone", FileBytes().Text("HBSHOW").Data, TShowLoadResult::Damaged},
        RejectedFile{"CutInHeader", FileBytes().Text("HBSHOW").I32(5).Fill(87).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"VersionFour", FileBytes().Head(4).I32(0).I32(0).I32(0).Data,
                     TShowLoadResult::WrongVersion},
        RejectedFile{"VersionSix", FileBytes().Head(6).I32(0).I32(0).I32(0).Data,
                     TShowLoadResult::WrongVersion},
        RejectedFile{"NoLanguageCount", FileBytes().Head().Data, TShowLoadResult::Damaged},
        RejectedFile{"HostileLanguageCount", FileBytes().Head().I32(0x7FFFFFFF).Fill(64).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"NegativeLanguageCount", FileBytes().Head().I32(-1).I32(0).I32(0).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"HostileNameLength", FileBytes().Head().I32(1).I32(0x7FFFFFF0).Text("English").Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"NoStateSize", FileBytes().Head().Languages({"English"}).Data, TShowLoadResult::Damaged},
        RejectedFile{"HostileStateSize", FileBytes().Head().Languages({}).I32(0x7FFFFFFF).Fill(64).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"NegativeStateSize", FileBytes().Head().Languages({}).I32(-4).I32(0).Fill(8).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"StateOneByteShort", FileBytes().Head().Languages({}).I32(5).Fill(4).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"NoCommandCount", FileBytes(Start).Data, TShowLoadResult::Damaged},
        RejectedFile{"HostileCommandCount", FileBytes(Start).I32(0x7FFFFFFF).Fill(64).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"NegativeCommandCount", FileBytes(Start).I32(-1).Fill(64).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"CountBeyondCommands", FileBytes(Start).I32(2).U8(2).Fill(3).I32(5).Fill(4).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"KindSeven", FileBytes(Start).I32(1).U8(7).Fill(39).Data, TShowLoadResult::Damaged},
        RejectedFile{"KindAfterGoodCommand", FileBytes(Start).I32(2).U8(2).Fill(7).U8(0xFF).Fill(39).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"CutMouse", FileBytes(Start).I32(1).U8(0).Fill(38).Data, TShowLoadResult::Damaged},
        RejectedFile{"CutDelay", FileBytes(Start).I32(1).U8(2).Fill(6).Data, TShowLoadResult::Damaged},
        RejectedFile{"HostileFileNameLength", FileBytes(Start).I32(1).U8(3).Fill(3).I32(-2).Fill(16).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"HostileNoteCount", FileBytes(Start).I32(1).U8(1).I32(0x40000000).Fill(64).Data,
                     TShowLoadResult::Damaged},
        // Each note holds one item per language.
        RejectedFile{"NoteWithTooFewItems",
                     FileBytes()
                         .Head()
                         .Languages({"English", "Deutsch"})
                         .I32(0)
                         .I32(1)
                         .U8(1)
                         .I32(1)
                         .I32(0)
                         .I32(0)
                         .Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"NoteWithTooManyItems",
                     FileBytes(Start).I32(1).U8(1).I32(2).I32(0).I32(0).I32(0).I32(0).Data,
                     TShowLoadResult::Damaged},
        RejectedFile{"ManyEmptyNotesForManyLanguages", ManyEmptyNotes(), TShowLoadResult::Damaged},
        RejectedFile{"HostileNoteLength",
                     FileBytes(Start).I32(1).U8(1).I32(1).I32(0).I32(0x7FFFFFFF).Fill(8).Data,
                     TShowLoadResult::Damaged}),
    [](const testing::TestParamInfo<RejectedFile>& info) { return info.param.Name; });

// Every proper prefix of a valid file is tried. Prefixes shorter than the six-byte signature are
// NotExample and all longer ones are Damaged; each failure must also leave the example empty.
TEST(ShowList, EveryCutOfAGoodFileIsRejected) {
    TShowList sample;
    FillSample(sample);
    const std::vector<uint8_t> whole = Save(sample);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        TShowList show;
        FillSample(show);
        const TShowLoadResult result =
            Load(show, std::vector<uint8_t>(whole.begin(), whole.begin() + long(size)));
        // long(size) converts the unsigned size for iterator arithmetic.
        EXPECT_EQ(result, size < 6 ? TShowLoadResult::NotExample : TShowLoadResult::Damaged) << size;
        EXPECT_TRUE(EmptyExample(show)) << size;
    }
}

// Event names exist only for 0 to 9. Control names have a gap at 29 and end at 44. Values with no
// name, including 255 and -1, give an empty string.
TEST(ShowList, NamesOfMouseEventsAndControls) {
    const struct {
        int Value;
        std::string_view Event;
        std::string_view Control;
    } cases[] = {
        {0, "LBUTTONDOWN", "snNone"},
        {3, "LBUTTONDBLCLK", "snDialog"},
        {8, "MOUSEMOVE", "snPanorama"},
        {9, "MOVEWINDOW", "snOpen"},
        {10, "", "snSaveAs"},
        {28, "", "snInformation"},
        {29, "", ""},
        {30, "", "snCreateNewImage"},
        {44, "", "snGammasPanel"},
        {45, "", ""},
        {255, "", ""},
        {-1, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MouseEventName(c.Value), c.Event) << c.Value;
        EXPECT_EQ(ControlIdName(c.Value), c.Control) << c.Value;
    }
    EXPECT_EQ(ControlIdName(snGrboxLayerPasses), "snGrboxLayerPasses");
    EXPECT_EQ(MouseEventName(MouseRButtonClick), "RBUTTONCLICK");
}

} // namespace
