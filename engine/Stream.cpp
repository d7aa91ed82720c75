// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Stream.h"

#include <cstring>

bool TStream::ReadUInt32(uint32_t& value) {
    uint8_t b[4];
    if (!Read(b, 4))
        return false;
    // Little-endian: the bytes 01 02 00 00 give 0x0201, that is 513.
    value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool TStream::ReadInt32(int32_t& value) {
    uint32_t raw;
    if (!ReadUInt32(raw))
        return false;
    // The same 32 bits reinterpreted, so 0xFFFFFFFF reads as -1; WriteInt32 casts back the same
    // way.
    value = static_cast<int32_t>(raw);
    return true;
}

bool TStream::WriteUInt32(uint32_t value) {
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return Write(b, 4);
}

bool TStream::WriteInt32(int32_t value) { return WriteUInt32(static_cast<uint32_t>(value)); }

bool TStream::ReadString(std::string& text) {
    uint32_t length;
    // The length is checked against Remaining before the resize, so a stored length larger than
    // the stream fails without allocating.
    if (!ReadUInt32(length) || length > Remaining())
        return false;
    text.resize(length);
    // A zero length skips Read and leaves text empty.
    return length == 0 || Read(text.data(), length);
}

bool TStream::WriteString(const std::string& text) {
    if (text.size() > UINT32_MAX)
        return false;
    return WriteUInt32(static_cast<uint32_t>(text.size())) && (text.empty() || Write(text.data(), text.size()));
}

bool TMemoryStream::Read(void* buffer, std::size_t count) {
    // Written as size minus Cursor rather than Cursor plus count, so a huge count cannot wrap
    // around; Cursor never passes the size, since Read checks, Write grows and Seek refuses larger
    // positions.
    if (count > Bytes.size() - Cursor)
        return false;
    if (count)
        std::memcpy(buffer, Bytes.data() + Cursor, count);
    Cursor += count;
    return true;
}

bool TMemoryStream::Write(const void* buffer, std::size_t count) {
    // Writing past the end grows the buffer; a write after seeking back overwrites bytes in place.
    if (Cursor + count > Bytes.size())
        Bytes.resize(Cursor + count);
    if (count)
        std::memcpy(Bytes.data() + Cursor, buffer, count);
    Cursor += count;
    return true;
}

bool TMemoryStream::Seek(uint64_t position) {
    if (position > Bytes.size())
        return false;
    Cursor = static_cast<std::size_t>(position);
    return true;
}
