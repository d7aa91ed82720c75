// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Byte streams for the engine's self-saving lists. The engine reads and writes
// through this interface only; files are opened elsewhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TStream {
public:
    virtual ~TStream() = default;
    // Reads exactly count bytes; false (and an undefined buffer) when fewer remain.
    [[nodiscard]] virtual bool Read(void* buffer, std::size_t count) = 0;
    // Writes all count bytes; false on any failure.
    [[nodiscard]] virtual bool Write(const void* buffer, std::size_t count) = 0;
    virtual uint64_t Position() const = 0;
    virtual uint64_t Size() const = 0;
    virtual bool Seek(uint64_t position) = 0;

    // Bytes that a reader may still consume; every stored length is bounded by it.
    uint64_t Remaining() const { return Size() > Position() ? Size() - Position() : 0; }

    [[nodiscard]] bool ReadUInt32(uint32_t& value);
    [[nodiscard]] bool ReadInt32(int32_t& value);
    [[nodiscard]] bool WriteUInt32(uint32_t value);
    [[nodiscard]] bool WriteInt32(int32_t value);
    // Text in a stream: a 32-bit little-endian length, then that many bytes.
    // A length larger than what the stream still holds is a read error.
    [[nodiscard]] bool ReadString(std::string& text);
    [[nodiscard]] bool WriteString(const std::string& text);
};

class TMemoryStream final : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}
    TMemoryStream(const void* data, std::size_t size)
        : Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

    [[nodiscard]] bool Read(void* buffer, std::size_t count) override;
    [[nodiscard]] bool Write(const void* buffer, std::size_t count) override;
    uint64_t Position() const override { return Cursor; }
    uint64_t Size() const override { return Bytes.size(); }
    bool Seek(uint64_t position) override;

    const std::vector<uint8_t>& Data() const { return Bytes; }

private:
    std::vector<uint8_t> Bytes;
    std::size_t Cursor = 0;
};
