// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSizeLimit.h"
#include "print/PageFilling.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each value becomes four bytes, lowest first; the cast to uint32_t keeps negatives whole, so -1
// gives four 0xFF bytes.
QByteArray Int32s(std::initializer_list<int32_t> values) {
    QByteArray bytes;
    for (const int32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char(uint32_t(value) >> shift));
    return bytes;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is closed and complete when this statement ends.
void WriteAll(const fs::path& path, const QByteArray& content) {
    std::ofstream(path, std::ios::binary).write(content.constData(), content.size());
}

QString QtPath(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

class PageFilling : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so Dir names the folder it created; every test
        // gets a fresh folder that TearDown removes.
        std::string pattern = (fs::temp_directory_path() / "page_filling_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Counts every entry, folders included, so a leftover temporary file from a save shows up.
    std::size_t FilesInDir() const {
        return std::size_t(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
    }

    fs::path Dir;
};

TEST_F(PageFilling, SavesTheFileLayoutAndLoadsItBack) {
    TPageFilling memory;
    ASSERT_TRUE(memory.Add({100, 200, 1300, 1000, 0}));
    // Corners given the wrong way round are put in order.
    ASSERT_TRUE(memory.Add({-5, 70000, -20, 60000, 3}));
    // A count, then per record left, top, right, bottom and sheet. In the second record both pairs
    // were reversed: left -5 and right -20 are swapped, and so are top 70000 and bottom 60000.
    EXPECT_EQ(memory.ToBytes(), Int32s({2, 100, 200, 1300, 1000, 0, -20, 60000, -5, 70000, 3}));

    const fs::path path = Dir / TPageFilling::FileName;
    ASSERT_TRUE(memory.SaveToFile(QtPath(path)));
    TPageFilling loaded;
    ASSERT_EQ(loaded.LoadFromFile(QtPath(path)), TPageFillingResult::Done);
    EXPECT_EQ(loaded.Rects(), memory.Rects());

    TPageFilling empty;
    ASSERT_TRUE(empty.SaveToFile(QtPath(path)));
    // An empty memory is saved as the count alone.
    EXPECT_EQ(fs::file_size(path), 4u);
    ASSERT_EQ(loaded.LoadFromFile(QtPath(path)), TPageFillingResult::Done);
    EXPECT_TRUE(loaded.Rects().empty());
}

TEST_F(PageFilling, DamagedBytesLeaveTheMemoryEmpty) {
    // One record on sheet 2 in 24 bytes; the cases below cut it, extend it or change single
    // fields.
    const QByteArray one = Int32s({1, 10, 20, 30, 40, 2});
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"no bytes", {}},
        {"short count", Int32s({0}).left(3)},
        {"truncated record", one.left(one.size() - 1)},
        {"count above the records", Int32s({2, 10, 20, 30, 40, 2})},
        {"huge count", Int32s({0x7fffffff, 10, 20, 30, 40, 2})},
        {"negative count", Int32s({-1, 10, 20, 30, 40, 2})},
        {"sheet 4", Int32s({1, 10, 20, 30, 40, 4})},
        {"sheet -1", Int32s({1, 10, 20, 30, 40, -1})},
        {"right left of left", Int32s({1, 30, 20, 10, 40, 0})},
        {"bottom above top", Int32s({1, 10, 40, 30, 20, 0})},
        {"trailing byte", one + QByteArray(1, '\0')},
        {"trailing record", one + Int32s({10, 20, 30, 40, 2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPageFilling memory;
        memory.Add({1, 2, 3, 4, 0});
        // A failed load also drops the rectangle added before it, rather than keeping the old
        // contents.
        EXPECT_EQ(memory.LoadFromBytes(c.Bytes), TPageFillingResult::Damaged);
        EXPECT_TRUE(memory.Rects().empty());
    }
}

TEST_F(PageFilling, FilesThatCannotBeUsedLeaveTheMemoryEmpty) {
    // The count claims three records where the file holds one.
    WriteAll(Dir / "damaged.prn", Int32s({3, 1, 1, 2, 2, 0}));
    // A folder under the file's name exists but cannot be read as a file, which is reported apart
    // from a name that is missing.
    fs::create_directory(Dir / "folder.prn");
    const struct {
        const char* Name;
        TPageFillingResult Expected;
    } cases[] = {
        {"missing.prn", TPageFillingResult::Missing},
        {"damaged.prn", TPageFillingResult::Damaged},
        {"folder.prn", TPageFillingResult::ReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPageFilling memory;
        memory.Add({1, 2, 3, 4, 0});
        EXPECT_EQ(memory.LoadFromFile(QtPath(Dir / c.Name)), c.Expected);
        EXPECT_TRUE(memory.Rects().empty());
    }
}

TEST_F(PageFilling, ClearSheetKeepsTheOtherSheets) {
    TPageFilling memory;
    // Sheet 1 is used twice; each left edge is the sheet number and each right edge is ten beyond
    // it.
    for (int32_t sheet : {0, 1, 2, 1, 3})
        ASSERT_TRUE(memory.Add({sheet, 0, sheet + 10, 10, sheet}));
    // A sheet the file could not hold is refused rather than saved as damage.
    EXPECT_FALSE(memory.Add({0, 0, 1, 1, TPageFilling::SheetCount}));
    EXPECT_FALSE(memory.Add({0, 0, 1, 1, -1}));
    EXPECT_EQ(memory.OnSheet(1).size(), 2u);

    memory.ClearSheet(1);
    EXPECT_TRUE(memory.OnSheet(1).empty());
    // The rectangles that remain keep the order they were added in.
    const std::vector<TFilledRect> expected = {{0, 0, 10, 10, 0}, {2, 0, 12, 10, 2}, {3, 0, 13, 10, 3}};
    EXPECT_EQ(memory.Rects(), expected);
}

TEST_F(PageFilling, SaveReplacesTheOldFileAsAWhole) {
    const fs::path path = Dir / TPageFilling::FileName;
    WriteAll(path, Int32s({1, 0, 0, 5, 5, 1}));
    // A second name for the old file: a save that wrote into the old file
    // instead of renaming a new one over it would change it too.
    fs::create_hard_link(path, Dir / "witness");
    const std::string before = ReadAll(path);

    TPageFilling memory;
    memory.Add({7, 8, 9, 10, 2});
    ASSERT_TRUE(memory.SaveToFile(QtPath(path)));
    EXPECT_EQ(ReadAll(path), memory.ToBytes().toStdString());
    EXPECT_EQ(ReadAll(Dir / "witness"), before);
    // Only the new file and the witness link remain, with no temporary file beside them.
    EXPECT_EQ(FilesInDir(), 2u);
}

TEST_F(PageFilling, FailedSaveKeepsTheOldFile) {
    const fs::path path = Dir / TPageFilling::FileName;
    WriteAll(path, Int32s({1, 0, 0, 5, 5, 1}));
    const std::string before = ReadAll(path);
    TPageFilling memory;
    // 100 records make 4 + 100 × 20 = 2004 bytes, far beyond the 64-byte limit.
    for (int32_t i = 0; i < 100; ++i)
        memory.Add({i, i, i + 1, i + 1, i % TPageFilling::SheetCount});

    bool saved;
    {
        // As on a full disk: the new file cannot be written whole.
        TFileSizeLimit limit(64);
        // The limit lasts only inside these braces, so the result is kept and the file is read
        // back after the limit is gone.
        ASSERT_TRUE(limit.Active);
        saved = memory.SaveToFile(QtPath(path));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(path), before);
    // The failed save leaves no partial new file behind.
    EXPECT_EQ(FilesInDir(), 1u);

    // A save into a folder that does not exist fails and creates nothing.
    EXPECT_FALSE(memory.SaveToFile(QtPath(Dir / "no such folder" / TPageFilling::FileName)));
    EXPECT_EQ(FilesInDir(), 1u);
}

} // namespace
