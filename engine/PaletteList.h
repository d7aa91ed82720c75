// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The colour collection: reference colours with comments that the user keeps
// in ".col" files and reuses as targets of correction.

#include "engine/MyLists.h"
#include "engine/Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct TPaletteColor {
    int32_t Kind = 0; // 0 for every entry the program creates
    TColorRef Color = 0;
    // Stored since version 2 and carried through unchanged; a version-1 entry
    // gets Color here and zeros in Reserved.
    TColorRef Color2 = 0;
    std::array<uint8_t, 16> Reserved{};
    std::string Comment; // free text, may hold line breaks
};

// File layout, little-endian: "HBPAL", three zero bytes, a 32-bit version,
// 20 reserved bytes, a 32-bit item count, then the items. A version-2 item is
// Kind, Color, Color2 (4 bytes each) and 16 reserved bytes; a version-1 item
// is Kind and Color only. Each item ends with its comment as a 32-bit length
// and that many bytes.
class TPaletteList : public TMyList<TPaletteColor> {
public:
    // Values of ErrorCode; the main window chooses its message by them.
    enum : uint8_t {
        ErrorNone = 0,
        ErrorNotCollection = 1,
        ErrorUnsupportedVersion = 2,
        ErrorRead = 3,
        ErrorWrite = 4,
    };

    static constexpr std::size_t HeaderSize = 32;
    static constexpr uint32_t WrittenVersion = 2;

    // Result of the last read or write.
    uint8_t ErrorCode = ErrorNone;
    // The header of the last file read or written. Its reserved tail is
    // written back unchanged, so a file keeps what a newer writer put there.
    std::array<uint8_t, HeaderSize> Header{};

    bool ReadHeader(TStream& stream) override;
    bool WriteHeader(TStream& stream) override;

protected:
    std::unique_ptr<TPaletteColor> ReadItem(TStream& stream) override;
    bool WriteItem(TStream& stream, const TPaletteColor& item) override;
    uint64_t MinimumItemSize() const override;
    void ReadFailed() override { ErrorCode = ErrorRead; }
    void WriteFailed() override { ErrorCode = ErrorWrite; }

private:
    // Version of the header being read; it fixes the size of the items after it.
    uint32_t ReadVersion = WrittenVersion;
};
