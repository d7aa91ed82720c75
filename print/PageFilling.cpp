// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PageFilling.h"

#include "platform/FileStream.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// With MaximumCount at 1,000,000 this is 4 + 1,000,000 × 20 = 20,000,004 bytes, the largest file a
// valid memory can produce; LoadFromFile passes it to the opener and treats TooLarge as Damaged.
constexpr int CountSize = 4;
constexpr uint64_t MaximumFileSize =
    CountSize + uint64_t(TPageFilling::MaximumCount) * uint64_t(TPageFilling::RecordSize);

bool ValidSheet(int sheet) {
    return sheet >= 0 && sheet < TPageFilling::SheetCount;
}

int32_t Int32At(const char* bytes) {
    return qFromLittleEndian<int32_t>(bytes);
}

void AppendInt32(QByteArray& bytes, int32_t value) {
    char buffer[4];
    qToLittleEndian<int32_t>(value, buffer);
    bytes.append(buffer, 4);
}

} // namespace

// Filled is emptied first, so every early Damaged return leaves the memory empty.
TPageFillingResult TPageFilling::LoadFromBytes(const QByteArray& bytes) {
    Filled.clear();
    if (bytes.size() < CountSize)
        return TPageFillingResult::Damaged;
    const int32_t count = Int32At(bytes.constData());
    // The count is checked against its bounds before the 64-bit product, so the size test cannot
    // overflow. Example: a count of 2 needs exactly 4 + 2 × 20 = 44 bytes, so 43 or 45 bytes are
    // Damaged.
    if (count < 0 || count > MaximumCount ||
        uint64_t(bytes.size()) != CountSize + uint64_t(count) * uint64_t(RecordSize))
        return TPageFillingResult::Damaged;
    // Records are gathered in a local vector and moved in only after the last one passes, so a bad
    // record late in the file leaves Filled empty.
    std::vector<TFilledRect> loaded;
    loaded.reserve(std::size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        // Record i starts at byte 4 + 20 × i, after the count.
        const char* record = bytes.constData() + CountSize + std::size_t(i) * RecordSize;
        TFilledRect rect;
        rect.Left = Int32At(record);
        rect.Top = Int32At(record + 4);
        rect.Right = Int32At(record + 8);
        rect.Bottom = Int32At(record + 12);
        rect.Sheet = Int32At(record + 16);
        // The writer puts corners in order and sheets in range, so anything
        // else did not come from it.
        if (!ValidSheet(rect.Sheet) || rect.Right < rect.Left || rect.Bottom < rect.Top)
            return TPageFillingResult::Damaged;
        loaded.push_back(rect);
    }
    Filled = std::move(loaded);
    return TPageFillingResult::Done;
}

TPageFillingResult TPageFilling::LoadFromFile(const QString& path) {
    Filled.clear();
    platform::TRegularFile file;
    switch (file.Open(QFile::encodeName(path).toStdString(), MaximumFileSize)) {
    case platform::TRegularFileCheck::Opened:
        break;
    // Missing covers both an absent file and one that could not be opened; checking existence
    // again tells them apart.
    case platform::TRegularFileCheck::Missing:
        // The first print on this machine has no memory yet; a file that is
        // there but cannot be opened is worth a word to the user.
        return QFileInfo::exists(path) ? TPageFillingResult::ReadFailed : TPageFillingResult::Missing;
    case platform::TRegularFileCheck::TooLarge:
        return TPageFillingResult::Damaged;
    default:
        return TPageFillingResult::ReadFailed;
    }
    // The file's size sets the buffer, and the opener has already refused anything above
    // MaximumFileSize.
    QByteArray bytes(qsizetype(file.Size()), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Read may return fewer bytes than asked, so the loop goes on until the buffer is full, a
        // zero read marks the end, or a negative read fails.
        const long long got = file.Read(bytes.data() + done, std::size_t(bytes.size() - done));
        if (got < 0)
            return TPageFillingResult::ReadFailed;
        if (got == 0)
            break;
        done += qsizetype(got);
    }
    // A file cut short while it was read is judged by what it holds.
    bytes.truncate(done);
    return LoadFromBytes(bytes);
}

QByteArray TPageFilling::ToBytes() const {
    QByteArray bytes;
    bytes.reserve(qsizetype(CountSize + Filled.size() * RecordSize));
    // The count fits in int32 because Add stops at MaximumCount.
    AppendInt32(bytes, int32_t(Filled.size()));
    for (const TFilledRect& rect : Filled) {
        AppendInt32(bytes, rect.Left);
        AppendInt32(bytes, rect.Top);
        AppendInt32(bytes, rect.Right);
        AppendInt32(bytes, rect.Bottom);
        AppendInt32(bytes, rect.Sheet);
    }
    return bytes;
}

bool TPageFilling::SaveToFile(const QString& path) const {
    const QByteArray bytes = ToBytes();
    platform::TAtomicFileWriteStream stream(QFile::encodeName(path).toStdString());
    // Write runs only if the stream opened, and Commit only if every byte was written; any failure
    // gives false.
    return stream.IsOpen() && stream.Write(bytes.constData(), std::size_t(bytes.size())) && stream.Commit();
}

bool TPageFilling::Add(const TFilledRect& rect) {
    // A refused rectangle leaves Filled unchanged.
    if (!ValidSheet(rect.Sheet) || Filled.size() >= std::size_t(MaximumCount))
        return false;
    // Corners are swapped into order, e.g. Left 50, Right 10 is stored as Left 10, Right 50, which
    // is the order LoadFromBytes requires.
    Filled.push_back(TFilledRect{std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom),
                                 std::max(rect.Left, rect.Right), std::max(rect.Top, rect.Bottom),
                                 rect.Sheet});
    return true;
}

void TPageFilling::ClearSheet(int sheet) {
    // A sheet outside 0 to 3 matches nothing and removes nothing.
    std::erase_if(Filled, [sheet](const TFilledRect& rect) { return rect.Sheet == sheet; });
}

// Add and LoadFromBytes keep every sheet in 0 to 3, so an out-of-range sheet yields an empty
// vector.
std::vector<TFilledRect> TPageFilling::OnSheet(int sheet) const {
    std::vector<TFilledRect> result;
    std::copy_if(Filled.begin(), Filled.end(), std::back_inserter(result),
                 [sheet](const TFilledRect& rect) { return rect.Sheet == sheet; });
    return result;
}
