// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSizeLimit.h"
#include "platform/ListFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty vector.
std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream truncates any existing file, and it is closed at the end of the statement.
void WriteAll(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The list takes ownership of the new colour.
void AddColor(TPaletteList& list, TColorRef color, std::string comment) {
    auto item = std::make_unique<TPaletteColor>();
    item->Color = color;
    item->Comment = std::move(comment);
    list.Add(std::move(item));
}

class ListFiles : public testing::Test {
protected:
    // mkdtemp fills in the XXXXXX inside pattern's own buffer, which gives each test a fresh
    // directory of its own.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "list_files_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Folders count as well as files. The tests use this to show that a save leaves no extra file
    // behind.
    std::size_t FilesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
    }

    fs::path Dir;
};

TEST_F(ListFiles, SaveReplacesOldFileAndLoadsBack) {
    const fs::path path = Dir / "colours.col";
    WriteAll(path, "an older, longer file that must be replaced as a whole");
    TPaletteList list;
    AddColor(list, RGBColor(1, 2, 3), "one");
    AddColor(list, RGBColor(4, 5, 6), "two");
    ASSERT_TRUE(platform::SaveListToFile(list, path.string()));
    // The expected size is 36 + 2 × (28 + 4 + 3) = 106 bytes, where the 3 is the length of "one"
    // and "two".
    EXPECT_EQ(fs::file_size(path), 36u + 2 * (28 + 4 + 3));
    EXPECT_EQ(FilesInDir(), 1u);

    TPaletteList loaded;
    ASSERT_TRUE(platform::LoadListFromFile(loaded, path.string()));
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded[1]->Color, RGBColor(4, 5, 6));
    EXPECT_EQ(loaded[1]->Comment, "two");
}

// Each case starts with one colour in the list, so these checks show that a failed load clears it.
TEST_F(ListFiles, LoadFailuresEmptyTheListWithTheirCode) {
    WriteAll(Dir / "picture.bmp", "BM not a collection at all, but long enough");
    // A folder with a collection's name must fail as a read error, the same as a missing file.
    fs::create_directory(Dir / "folder.col");
    const struct {
        const char* Name;
        uint8_t ErrorCode;
    } cases[] = {
        {"missing.col", TPaletteList::ErrorRead},
        {"folder.col", TPaletteList::ErrorRead},
        {"picture.bmp", TPaletteList::ErrorNotCollection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPaletteList list;
        AddColor(list, 0, "present before the load");
        EXPECT_FALSE(platform::LoadListFromFile(list, (Dir / c.Name).string()));
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.ErrorCode, c.ErrorCode);
    }
}

TEST_F(ListFiles, SaveIntoMissingFolderFails) {
    TPaletteList list;
    EXPECT_FALSE(platform::SaveListToFile(list, (Dir / "no such folder" / "colours.col").string()));
    EXPECT_EQ(list.ErrorCode, TPaletteList::ErrorWrite);
    // A failed save must not create anything in the directory.
    EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(ListFiles, InterruptedSaveKeepsOldFile) {
    const fs::path path = Dir / "colours.col";
    TPaletteList original;
    AddColor(original, RGBColor(9, 9, 9), "keep me");
    ASSERT_TRUE(platform::SaveListToFile(original, path.string()));
    const std::vector<char> before = ReadAll(path);

    // A long comment fails inside the list's writer; a short collection
    // fits the stdio buffer and fails only when flushed at the commit.
    for (std::size_t commentSize : {std::size_t(200000), std::size_t(10)}) {
        SCOPED_TRACE(commentSize);
        TPaletteList list;
        AddColor(list, RGBColor(1, 1, 1), std::string(commentSize, 'x'));
        bool saved;
        {
            // The limit holds only inside this block, so the reads that follow are not affected by
            // it.
            TFileSizeLimit limit(40);
            ASSERT_TRUE(limit.Active);
            saved = platform::SaveListToFile(list, path.string());
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(list.ErrorCode, TPaletteList::ErrorWrite);
        // Both failures must leave the old file as it was, byte for byte, with no partly written
        // file beside it.
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(FilesInDir(), 1u);
    }
}

} // namespace
