// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture read for editing as its file stores it, and what it takes to make
// it the 24-bit colour the program edits: whether the user has to agree, and
// the conversion itself.

#include "engine/DIBImageUnit.h"
#include "engine/Types.h"
#include "platform/GlobalMemory.h"
#include "platform/ImageLibrary.h"

#include <QString>

#include <cstdint>

// Why a picture becomes 24-bit colour only with the user's consent, the most
// telling reason first when there are several. None: it is colour of 8 bits
// per channel without opacity, which opens as it is (a fourth byte that means
// nothing is simply left out).
enum class TConvertReason { None, Gray, BlackWhite, Palette, WideSamples, Alpha };

class TStoredPicture {
public:
    TStoredPicture() = default;
    ~TStoredPicture();
    TStoredPicture(const TStoredPicture&) = delete;
    TStoredPicture& operator=(const TStoredPicture&) = delete;

    // Reads the file, giving up any picture read before; the results are
    // ImportFile's.
    [[nodiscard]] int32_t Import(const QString& fileName, const TProgressCallback& progress);

    // None as well when nothing was read.
    TConvertReason Reason() const;

    // Makes image the 24-bit picture: a 24-bit block is handed over as it
    // came, anything else converted. ImageIOOk, or the image library's code
    // for the failure, with image left empty. The picture read is used up
    // either way.
    [[nodiscard]] int32_t MakeImage(TDIBImage& image);

private:
    void Drop();

    platform::UniqueMemoryBlock Block;
    // The block's header while it is locked; null otherwise.
    const BITMAPINFOHEADER* Info = nullptr;
    TStoredForm Form;
};
