// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/StoredPicture.h"

#include "engine/DepthConversion.h"
#include "imageio/ImageIO.h"

#include <algorithm>

namespace {

// Holds a file's picture as a memory block that starts with a bitmap-info header. While the
// picture is held, the block stays locked and Info points at its header. Import reads, checks and
// stores the block and the file's form. Reason reads the header, colour table and form to say why
// consent is needed. MakeImage uses the picture up by handing a 24-bit block over or converting
// it. Drop unlocks and frees everything. Info is non-null exactly while the block is locked, and
// Drop relies on that.
bool IsGrayEntry(const platform::RGBQUAD& entry) {
    return entry.rgbRed == entry.rgbGreen && entry.rgbGreen == entry.rgbBlue;
}

bool IsBlackOrWhite(const platform::RGBQUAD& entry) {
    return IsGrayEntry(entry) && (entry.rgbRed == 0 || entry.rgbRed == 255);
}

// InvalidSource, and any value not listed, ends as ImageIOLibraryError.
int32_t LibraryResultOf(TDepthConversionResult result) {
    switch (result) {
    case TDepthConversionResult::Ok:
        return ImageIOOk;
    case TDepthConversionResult::NoMemory:
        return ImageIONoMemory;
    case TDepthConversionResult::UnsupportedDepth:
        return ImageIOUnsupportedVariant;
    case TDepthConversionResult::InvalidSource:
        break;
    }
    return ImageIOLibraryError;
}

} // namespace

TStoredPicture::~TStoredPicture() {
    Drop();
}

void TStoredPicture::Drop() {
    // The block is unlocked only when Info is set. MakeImage clears Info itself after unlocking,
    // so no block is unlocked twice.
    if (Info)
        platform::UnlockBlock(Block.get());
    Info = nullptr;
    Block.reset();
    Form = TStoredForm{};
}

int32_t TStoredPicture::Import(const QString& fileName, const TProgressCallback& progress) {
    // Dropping first means a failed import leaves nothing held.
    Drop();
    platform::UniqueMemoryBlock block;
    TStoredForm form;
    if (const int32_t result = ImportStoredFile(block, form, fileName, progress); result != ImageIOOk)
        return result;
    // The library always writes the plain 40-byte header; anything else
    // would put the table and the rows elsewhere than they are looked for.
    const std::size_t size = platform::BlockSize(block.get());
    // The size is checked before the block is locked and biSize is read.
    if (size < sizeof(BITMAPINFOHEADER))
        return ImageIOLibraryError;
    const auto* info = static_cast<const BITMAPINFOHEADER*>(platform::LockBlock(block.get()));
    // A header whose reported size exceeds the block would put the table and rows beyond the end.
    // On failure the block is unlocked here and freed when the local goes out of scope.
    if (info->biSize != sizeof(BITMAPINFOHEADER) || dib::HeaderSize(*info) > size) {
        platform::UnlockBlock(block.get());
        return ImageIOLibraryError;
    }
    Block = std::move(block);
    Info = info;
    Form = form;
    return ImageIOOk;
}

TConvertReason TStoredPicture::Reason() const {
    if (!Info)
        return TConvertReason::None;
    const uint16_t bitCount = Info->biBitCount;
    // The order of the checks gives the precedence: opacity, then wide samples, then gray files,
    // then table content.
    if (Form.Alpha)
        return TConvertReason::Alpha;
    if (Form.BitsPerSample > 8 || bitCount > 32)
        return TConvertReason::WideSamples;
    if (Form.Colour == TStoredColour::Gray)
        return Form.BitsPerSample == 1 ? TConvertReason::BlackWhite : TConvertReason::Gray;
    // Above 8 bits there is no table to inspect, so only a file stored as a palette needs consent.
    if (bitCount > 8)
        return Form.Colour == TStoredColour::Palette ? TConvertReason::Palette : TConvertReason::None;
    // A table tells more than the file's kind: the entries a pixel can reach
    // may all be gray, or black and white, as in most 1-bit bitmaps.
    const uint32_t indexBits =
        Form.Colour == TStoredColour::Palette ? std::clamp<uint32_t>(Form.BitsPerSample, 1, 8) : bitCount;
    const uint32_t reachable = std::min<uint32_t>(dib::ColourCount(*Info), 1u << indexBits);
    const auto* table = reinterpret_cast<const platform::RGBQUAD*>(Info + 1);
    // At most 256 entries are read. If no entry is reachable, the range is empty and all_of holds,
    // which gives BlackWhite.
    const platform::RGBQUAD* end = table + std::min<uint32_t>(reachable, 256);
    // Black and white is tested before gray, since every black or white entry is gray too.
    if (std::all_of(table, end, IsBlackOrWhite))
        return TConvertReason::BlackWhite;
    if (std::all_of(table, end, IsGrayEntry))
        return TConvertReason::Gray;
    return TConvertReason::Palette;
}

int32_t TStoredPicture::MakeImage(TDIBImage& image) {
    // The image is emptied first, so every failure path leaves it empty.
    image.Release(true);
    if (!Info)
        return ImageIOLibraryError;
    if (Info->biBitCount == 24) {
        // What ImportFile would give: the block itself.
        platform::UnlockBlock(Block.get());
        Info = nullptr;
        const bool attached = image.AttachGlobal(Block.get());
        // Ownership is released only when the image took the block; on failure Drop frees it.
        if (attached)
            (void)Block.release();
        Drop();
        return attached ? ImageIOOk : ImageIOLibraryError;
    }
    const uint64_t headerBytes = dib::HeaderSize(*Info);
    TPixelSource source;
    source.Info = Info;
    source.Colours = reinterpret_cast<const platform::RGBQUAD*>(Info + 1);
    source.ColourCount = dib::ColourCount(*Info);
    source.Bits = reinterpret_cast<const uint8_t*>(Info) + headerBytes;
    // Import checked that the header fits in the block, so this subtraction cannot wrap.
    source.BitsSize = platform::BlockSize(Block.get()) - headerBytes;
    source.HasAlpha = Form.Alpha;
    const TDepthConversionResult result = ConvertTo24Bit(source, image);
    // Dropped only after conversion, because source points into the block.
    Drop();
    return LibraryResultOf(result);
}
