// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The shared body of the image reader fuzzers. The bytes reach the reader as
// an in-memory file. A reader must either refuse them with one of its error
// codes and return nothing, or return a packed DIB whose every byte lies in
// its block; a small picture must then save in the same format and read back
// to the same pixels (the same size for JPEG, which is lossy). Read again
// with wide samples kept, the bytes must give the same verdict and a block
// as sound, and the reader's account of the file must fit what it returned.

#include "platform/codecs/ImageCodecs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzzing {

// Where touched bytes go, so that the reads are not optimised away.
inline volatile unsigned Sink;

using imagelib::TImageReader;
using imagelib::TImageWriter;

inline bool IsReaderError(int32_t result) {
    switch (result) {
    case ImageIOReadError:
    case ImageIONotThisFormat:
    case ImageIOUnsupportedVariant:
    case ImageIONoMemory:
    case ImageIODamagedData:
        return true;
    default:
        return false;
    }
}

// The view of a block a reader returned; aborts when it is not a sound DIB.
inline imagelib::TDibView CheckedView(platform::HMemoryBlock block) {
    const auto* info = static_cast<const platform::BITMAPINFOHEADER*>(platform::LockBlock(block));
    const std::size_t size = platform::BlockSize(block);
    if (size < sizeof *info)
        std::abort();
    const uint64_t headerBytes = imagelib::DibHeaderBytes(*info);
    imagelib::TDibView view;
    if (headerBytes > size ||
        imagelib::MakeDibView(info, headerBytes, reinterpret_cast<const uint8_t*>(info) + headerBytes,
                              size - headerBytes, view) != ImageIOOk)
        std::abort();
    const uint16_t bits = view.BitCount;
    if ((bits != 8 && bits != 24 && bits != 32) || (bits == 8 && view.ColourCount != 256) ||
        headerBytes + uint64_t(view.Stride) * view.Height != size)
        std::abort();
    // Touch every byte so that the sanitizers see any that lie outside.
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += static_cast<const uint8_t*>(static_cast<const void*>(info))[i];
    Sink = sum;
    return view;
}

// A block read with wide samples kept: 48 and 64 bits only for 16-bit
// files, opacity only in a fourth sample, every byte inside the block.
inline void CheckWideBlock(platform::HMemoryBlock block, const TStoredForm& stored) {
    const auto* info = static_cast<const platform::BITMAPINFOHEADER*>(platform::LockBlock(block));
    const std::size_t size = platform::BlockSize(block);
    if (size < sizeof *info || info->biWidth <= 0 || info->biHeight <= 0)
        std::abort();
    const uint16_t bits = info->biBitCount;
    if (bits != 8 && bits != 24 && bits != 32 && bits != 48 && bits != 64)
        std::abort();
    const uint64_t headerBytes = imagelib::DibHeaderBytes(*info);
    const uint64_t pixelBytes = imagelib::DibStride(uint64_t(info->biWidth), bits) * uint64_t(info->biHeight);
    if ((bits == 8 && info->biClrUsed != 256) || headerBytes + pixelBytes != size)
        std::abort();
    if ((bits >= 48 && stored.BitsPerSample != 16) || (stored.Alpha && bits != 32 && bits != 64) ||
        stored.BitsPerSample == 0 || (stored.BitsPerSample > 8 && stored.BitsPerSample != 16))
        std::abort();
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += static_cast<const uint8_t*>(static_cast<const void*>(info))[i];
    Sink = sum;
    platform::UnlockBlock(block);
}

inline void CheckWideRead(const uint8_t* data, std::size_t size, TImageReader reader, int32_t plainResult) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return;
    imagelib::TProgress progress;
    platform::UniqueMemoryBlock dib;
    imagelib::TReadRequest request;
    request.WideSamples = true;
    TStoredForm stored;
    const int32_t result = reader(file, size, progress, dib, request, &stored);
    std::fclose(file);
    // Wide samples take more memory, which may run short before the reader
    // gets to what stops the plain read; every other verdict is the same.
    if (result != plainResult && result != ImageIONoMemory)
        std::abort();
    if (result != ImageIOOk) {
        if (dib)
            std::abort();
        return;
    }
    if (!dib || platform::BlockLockCount(dib.get()) != 0)
        std::abort();
    CheckWideBlock(dib.get(), stored);
}

inline void CheckRoundTrip(const imagelib::TDibView& view, TImageReader reader, TImageWriter writer,
                           bool lossless) {
    // A file in memory with a real file's semantics: writers seek back to
    // patch headers, which a memory stream would cut off at.
    const int descriptor = memfd_create("roundtrip", 0);
    std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "w+b") : nullptr;
    if (!file) {
        if (descriptor >= 0)
            close(descriptor);
        return;
    }
    imagelib::TProgress progress;
    const int32_t written = writer(file, view, 0, progress);
    struct stat info {};
    if (written != ImageIOOk || std::fflush(file) != 0 || fstat(descriptor, &info) != 0)
        std::abort();
    std::rewind(file);
    platform::UniqueMemoryBlock again;
    const int32_t read = reader(file, uint64_t(info.st_size), progress, again, {}, nullptr);
    std::fclose(file);
    if (read != ImageIOOk)
        std::abort();
    const imagelib::TDibView copy = CheckedView(again.get());
    if (copy.Width != view.Width || copy.Height != view.Height)
        std::abort();
    if (lossless && copy.BitCount == view.BitCount) {
        const std::size_t rowBytes = std::size_t(view.Width) * view.BitCount / 8;
        for (uint32_t y = 0; y < view.Height; ++y)
            if (view.BitCount == 8
                    ? !std::equal(view.Row(y), view.Row(y) + rowBytes, copy.Row(y),
                                  [&](uint8_t a, uint8_t b) {
                                      return std::memcmp(&view.Colours[a], &copy.Colours[b], 3) == 0;
                                  })
                    : std::memcmp(view.Row(y), copy.Row(y), rowBytes) != 0)
                std::abort();
    }
    platform::UnlockBlock(again.get());
}

inline int FuzzReader(const uint8_t* data, std::size_t size, TImageReader reader, TImageWriter writer,
                      bool lossless) {
    // Within the fuzzer's memory budget, with room for the reader's own buffers.
    static const bool limited = [] {
        imagelib::ImageLimits().MaxPixelBytes = uint64_t(64) << 20;
        imagelib::ImageLimits().MaxSide = 16384;
        return true;
    }();
    (void)limited;
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    imagelib::TProgress progress;
    platform::UniqueMemoryBlock dib;
    const int32_t result = reader(file, size, progress, dib, {}, nullptr);
    std::fclose(file);
    CheckWideRead(data, size, reader, result);
    if (result != ImageIOOk) {
        if (!IsReaderError(result) || dib)
            std::abort();
        return 0;
    }
    if (!dib || platform::BlockLockCount(dib.get()) != 0)
        std::abort();
    const imagelib::TDibView view = CheckedView(dib.get());
    if (uint64_t(view.Width) * view.Height <= 4096)
        CheckRoundTrip(view, reader, writer, lossless);
    platform::UnlockBlock(dib.get());
    return 0;
}

} // namespace fuzzing
