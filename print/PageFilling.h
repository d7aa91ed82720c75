// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The page memory: the rectangles already printed on each of four physical
// sheets, so that a sheet can be fed through the printer again and further
// images placed on what is still free. It lives in one small file beside the
// program:
//
//     int32 count, then count records of 20 bytes
//     record: Left, Top, Right, Bottom, Sheet (int32 each, little-endian)
//
// and nothing else. Coordinates are printer dots from the physical sheet's
// top-left corner, Right and Bottom exclusive; Sheet is 0 to 3.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

struct TFilledRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Sheet = 0;

    bool operator==(const TFilledRect&) const = default;
};
// The record is the file's record, field for field.
static_assert(offsetof(TFilledRect, Left) == 0);
static_assert(offsetof(TFilledRect, Top) == 4);
static_assert(offsetof(TFilledRect, Right) == 8);
static_assert(offsetof(TFilledRect, Bottom) == 12);
static_assert(offsetof(TFilledRect, Sheet) == 16);
static_assert(sizeof(TFilledRect) == 20);

enum class TPageFillingResult : uint8_t {
    Done,
    Missing,    // no file yet: an empty memory, not an error
    Damaged,    // not a file this program writes
    ReadFailed, // there, but could not be read
};

class TPageFilling {
public:
    static constexpr int SheetCount = 4;
    static constexpr const char* FileName = "Huebrook.prn";
    static constexpr int RecordSize = 20;
    // More rectangles than anyone prints in a lifetime of refeeding sheets;
    // a count beyond it is damage, and it bounds what a file read allocates.
    static constexpr int MaximumCount = 1'000'000;

    // Any result but Done leaves the memory empty, never partly filled.
    [[nodiscard]] TPageFillingResult LoadFromFile(const QString& path);
    // What the file reader uses after reading the file's bytes. Damaged when
    // the bytes are short of the count, the count is negative, above
    // MaximumCount or not what the size holds, a sheet lies outside 0 to 3, a
    // rectangle has Right < Left or Bottom < Top, or bytes follow the records.
    [[nodiscard]] TPageFillingResult LoadFromBytes(const QByteArray& bytes);

    // The file's content for what the memory holds now.
    QByteArray ToBytes() const;
    // Writes a temporary file beside path and renames it over the old file, so
    // a failed save leaves the old file as it was; false when it could not.
    [[nodiscard]] bool SaveToFile(const QString& path) const;

    // Appends the rectangle, its corners put in order. Refused (false) for a
    // sheet outside 0 to SheetCount - 1 or once MaximumCount rectangles are
    // held, so that whatever the memory holds saves to a file it can load.
    bool Add(const TFilledRect& rect);
    // Forgets the rectangles of one sheet and keeps the other sheets'.
    void ClearSheet(int sheet);
    void Clear() { Filled.clear(); }

    // The rectangles of one sheet, in the order they were added; empty for a
    // sheet outside 0 to SheetCount - 1.
    std::vector<TFilledRect> OnSheet(int sheet) const;
    // All rectangles, in file order.
    const std::vector<TFilledRect>& Rects() const { return Filled; }

private:
    std::vector<TFilledRect> Filled;
};
