// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MatrixUnit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bits = std::vector<std::vector<bool>>;

Bits Snapshot(const TMatrix& m) {
    // Copies the bits into nested vectors so that whole masks can be compared with EXPECT_EQ and
    // their differences printed.
    Bits bits(static_cast<std::size_t>(m.Height), std::vector<bool>(m.Width));
    for (int32_t y = 0; y < m.Height; ++y)
        for (uint32_t x = 0; x < m.Width; ++x)
            bits[y][x] = m.Bit(x, y);
    return bits;
}

void FillRandom(TMatrix& m, std::mt19937& generator, int percentSet) {
    // Each bit is set with a chance of percentSet in 100. The generator is passed by reference, so
    // successive calls continue one sequence.
    std::uniform_int_distribution<int> percent(0, 99);
    for (int32_t y = 0; y < m.Height; ++y)
        for (uint32_t x = 0; x < m.Width; ++x)
            m.SetBit(x, y, percent(generator) < percentSet);
}

} // namespace

TEST(Matrix, RowsLieBottomUpInOneBlock) {
    TMatrix m;
    ASSERT_TRUE(m.SetSize(33, 3));
    // 33 bits need 5 bytes, and the row is padded to 8, a multiple of 4.
    EXPECT_EQ(m.RowSize(), 8u);
    // Rows lie bottom-up in one block: Rows[2] starts lowest, and each row above it starts 8 bytes
    // later.
    EXPECT_EQ(m.Rows[1], m.Rows[2] + 8);
    EXPECT_EQ(m.Rows[0], m.Rows[1] + 8);
    m.SetBit(0, 0, true);
    m.SetBit(9, 0, true);
    EXPECT_EQ(m.Rows[0][0], 0x80);
    // Bits go from the high end: x = 0 is 0x80 of byte 0, and x = 9 is 0x80 >> 1 = 0x40 of byte 1.
    EXPECT_EQ(m.Rows[0][1], 0x40);

    ASSERT_TRUE(m.SetSize(5, 2));
    EXPECT_FALSE(m.Bit(0, 0)) << "a resized matrix starts cleared";
    // Width 5 fits in 1 byte but is padded to 4.
    EXPECT_EQ(m.RowSize(), 4u);
    TMatrix empty;
    EXPECT_FALSE(empty.HasRows());
}

TEST(Matrix, SetRectTouchesExactlyTheRectangle) {
    // The cases include a reversed rectangle, one reaching past every edge, and one of zero width.
    const TRect rects[] = {{3, 1, 29, 4}, {0, 0, 8, 1}, {7, 2, 9, 3}, {16, 0, 40, 5}, {12, 3, 5, 0},
                           {-5, -5, 100, 100}, {10, 1, 10, 4}};
    for (const TRect& rect : rects) {
        for (bool value : {true, false}) {
            TMatrix m;
            ASSERT_TRUE(m.SetSize(37, 5));
            // The same seed each time gives every case the same starting mask.
            std::mt19937 generator(7);
            FillRandom(m, generator, 50);
            Bits expected = Snapshot(m);
            // Bits outside the visited rectangle must keep their random values.
            const TRect r = VisitedRect(&rect, 37, 5);
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                for (int32_t x = r.Left; x < r.Right; ++x)
                    expected[y][x] = value;
            m.SetRect(&rect, value);
            EXPECT_EQ(Snapshot(m), expected) << rect.Left << "," << rect.Top << "," << rect.Right << ","
                                             << rect.Bottom << " value " << value;
        }
    }
    TMatrix whole;
    ASSERT_TRUE(whole.SetSize(9, 2));
    whole.SetRect(nullptr, true);
    EXPECT_EQ(Snapshot(whole), Bits(2, std::vector<bool>(9, true)));
}

TEST(MatrixClearRuns, RemovesWholeRunsFromTheLeft) {
    struct {
        const char* before;
        int argument;
        const char* after;
    } cases[] = {
        {"111", 2, "000"},
        {"11", 2, "11"},
        {"1111111", 2, "0000001"},
        {"1101110111", 2, "1100000000"}, {"11011110", 2, "11000010"},
        {"1111", 0, "0000"},
        {"1011", 1, "1000"},
    };
    for (const auto& c : cases) {
        const uint32_t width = static_cast<uint32_t>(std::strlen(c.before));
        TMatrix m;
        ASSERT_TRUE(m.SetSize(width, 1));
        for (uint32_t x = 0; x < width; ++x)
            m.SetBit(x, 0, c.before[x] == '1');
        m.ClearRuns(nullptr, c.argument);
        std::string after;
        for (uint32_t x = 0; x < width; ++x)
            after += m.Bit(x, 0) ? '1' : '0';
        EXPECT_EQ(after, c.after) << c.before << " with " << c.argument;
    }
}

TEST(MatrixClearRuns, LeavesASubsetAndOnlyClearsCompleteRuns) {
    std::mt19937 generator(11);
    const TRect rect{5, 2, 61, 9};
    for (int argument : {1, 2, 4}) {
        TMatrix m;
        ASSERT_TRUE(m.SetSize(70, 12));
        FillRandom(m, generator, 70);
        const Bits before = Snapshot(m);
        m.ClearRuns(&rect, argument);
        const Bits after = Snapshot(m);
        for (int32_t y = 0; y < 12; ++y) {
            for (int32_t x = 0; x < 70; ++x) {
                const bool inside = x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
                if (!inside || !before[y][x] || after[y][x])
                    continue;
                ASSERT_TRUE(before[y][x]) << "a clear bit was set";
                // A cleared pixel lies in a run of argument + 1 set pixels inside
                // the rectangle that was cleared whole.
                int32_t runStart = x;
                // Walks left to the start of the run, stopping at the rectangle's left edge.
                while (runStart > rect.Left && before[y][runStart - 1])
                    --runStart;
                // The position inside its chunk: a run starting at 5 with argument 2 puts x = 9 at
                // offset 1, in the chunk 8..10.
                const int32_t offset = (x - runStart) % (argument + 1);
                for (int32_t i = x - offset; i < x - offset + argument + 1; ++i) {
                    // The whole chunk must fit inside the rectangle.
                    ASSERT_LT(i, rect.Right);
                    EXPECT_TRUE(before[y][i]);
                    EXPECT_FALSE(after[y][i]);
                }
            }
        }
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 70; ++x)
                if (after[y][x]) {
                    // ClearRuns may only clear bits; no bit may become set.
                    ASSERT_TRUE(before[y][x]) << "the result must be a subset of the mask";
                }
    }
}
