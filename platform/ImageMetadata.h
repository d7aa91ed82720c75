// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a photograph's file says about it besides its pixels: the EXIF data
// (camera, date, exposure, orientation), the XMP packet and the ICC colour
// profile of JPEG, PNG and TIFF files, read and written by exiv2. The program
// keeps them with the picture and writes them into the file it saves.
//
// Reading and writing never throw: a file whose metadata cannot be read has
// none, and a failed write leaves the bytes as they were.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class TImageMetadata {
public:
    ~TImageMetadata();
    TImageMetadata(const TImageMetadata&) = delete;
    TImageMetadata& operator=(const TImageMetadata&) = delete;

    // The metadata of a file's content; null when it holds none or cannot be
    // read.
    static std::unique_ptr<TImageMetadata> FromBytes(const uint8_t* data, std::size_t size);
    static std::unique_ptr<TImageMetadata> FromFile(const std::string& path);

    bool HasExif() const;
    bool HasXmp() const;
    bool HasIccProfile() const;
    const std::vector<uint8_t>& IccProfile() const;
    // The EXIF orientation, 1 to 8; 1 when there is none or it is not valid.
    int Orientation() const;
    // The EXIF value of a key ("Exif.Image.Model"), as exiv2 prints it for
    // people; empty when missing.
    std::string ExifText(const std::string& key) const;
    // The main camera fields, in reading order, as (key, printed value) for
    // those present.
    std::vector<std::pair<std::string, std::string>> CameraSummary() const;

    // Puts the metadata into the content of an image file just written (a
    // JPEG, PNG or TIFF) of a picture width x height, shown as stored: the
    // orientation says so, the size tags give the size, and a thumbnail,
    // which would show the picture as it was, is left out. False, with the
    // bytes unchanged, when the format holds no metadata or writing fails.
    [[nodiscard]] bool EmbedInto(std::vector<uint8_t>& fileBytes, int width, int height) const;

private:
    struct TData;
    explicit TImageMetadata(std::unique_ptr<TData> data);
    std::unique_ptr<TData> Data;
};

} // namespace platform
