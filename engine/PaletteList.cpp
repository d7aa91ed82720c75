// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PaletteList.h"

#include <cstring>

namespace {

constexpr char Signature[5] = {'H', 'B', 'P', 'A', 'L'};
constexpr std::size_t VersionOffset = 8;
constexpr std::size_t ReservedOffset = 12;
constexpr uint32_t OldestVersion = 1;

uint32_t LittleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
           (uint32_t(bytes[3]) << 24);
}

} // namespace

bool TPaletteList::ReadHeader(TStream& stream) {
    ErrorCode = ErrorNone;
    // Read aside first: a header that is cut short or rejected must not leave
    // a foreign file's bytes in Header, where the next save would copy them.
    std::array<uint8_t, HeaderSize> candidate;
    if (!stream.Read(candidate.data(), candidate.size())) {
        ErrorCode = ErrorRead;
        return false;
    }
    if (std::memcmp(candidate.data(), Signature, sizeof Signature) != 0) {
        ErrorCode = ErrorNotCollection;
        return false;
    }
    const uint32_t version = LittleEndian32(candidate.data() + VersionOffset);
    if (version < OldestVersion || version > WrittenVersion) {
        ErrorCode = ErrorUnsupportedVersion;
        return false;
    }
    Header = candidate;
    ReadVersion = version;
    return true;
}

bool TPaletteList::WriteHeader(TStream& stream) {
    ErrorCode = ErrorNone;
    std::memcpy(Header.data(), Signature, sizeof Signature);
    std::memset(Header.data() + sizeof Signature, 0, VersionOffset - sizeof Signature);
    for (std::size_t i = 0; i < 4; ++i)
        Header[VersionOffset + i] = uint8_t(WrittenVersion >> (8 * i));
    static_assert(ReservedOffset + 20 == HeaderSize);
    if (!stream.Write(Header.data(), Header.size())) {
        ErrorCode = ErrorWrite;
        return false;
    }
    return true;
}

std::unique_ptr<TPaletteColor> TPaletteList::ReadItem(TStream& stream) {
    auto item = std::make_unique<TPaletteColor>();
    bool read = stream.ReadInt32(item->Kind) && stream.ReadUInt32(item->Color);
    if (read) {
        if (ReadVersion == OldestVersion)
            item->Color2 = item->Color;
        else
            read =
                stream.ReadUInt32(item->Color2) && stream.Read(item->Reserved.data(), item->Reserved.size());
    }
    // The comment length is bounded by what the stream still holds, so a
    // hostile length fails here instead of allocating.
    if (!read || !stream.ReadString(item->Comment)) {
        ErrorCode = ErrorRead;
        return nullptr;
    }
    return item;
}

bool TPaletteList::WriteItem(TStream& stream, const TPaletteColor& item) {
    if (!stream.WriteInt32(item.Kind) || !stream.WriteUInt32(item.Color) ||
        !stream.WriteUInt32(item.Color2) || !stream.Write(item.Reserved.data(), item.Reserved.size()) ||
        !stream.WriteString(item.Comment)) {
        ErrorCode = ErrorWrite;
        return false;
    }
    return true;
}

uint64_t TPaletteList::MinimumItemSize() const {
    // The fixed fields, then at least the comment's length word.
    return (ReadVersion == OldestVersion ? 8 : 28) + 4;
}
