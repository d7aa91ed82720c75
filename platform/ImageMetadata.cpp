// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ImageMetadata.h"

#include <exiv2/exiv2.hpp>

#include <climits>
#include <fstream>
#include <iterator>
#include <mutex>

namespace platform {

namespace {

// The XMP toolkit must be set up once before threads use it.
void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        // exiv2 reports damaged files on stderr by default; they are the
        // program's to report.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// The tags that describe how a TIFF file lays out its pixels: the file being
// written has its own, and copies of the source's would contradict them.
// The resolution is the picture's own too, written by the program's codecs.
constexpr const char* LayoutTags[] = {
    "Exif.Image.NewSubfileType",   "Exif.Image.SubfileType",   "Exif.Image.ImageWidth",
    "Exif.Image.ImageLength",      "Exif.Image.BitsPerSample", "Exif.Image.Compression",
    "Exif.Image.PhotometricInterpretation", "Exif.Image.FillOrder", "Exif.Image.StripOffsets",
    "Exif.Image.SamplesPerPixel",  "Exif.Image.RowsPerStrip",  "Exif.Image.StripByteCounts",
    "Exif.Image.PlanarConfiguration", "Exif.Image.TileWidth",  "Exif.Image.TileLength",
    "Exif.Image.TileOffsets",      "Exif.Image.TileByteCounts", "Exif.Image.Predictor",
    "Exif.Image.ExtraSamples",     "Exif.Image.SampleFormat",  "Exif.Image.XResolution",
    "Exif.Image.YResolution",      "Exif.Image.ResolutionUnit", "Exif.Image.InterColorProfile",
    "Exif.Image.JPEGTables",
};

constexpr const char* CameraKeys[] = {
    "Exif.Image.Make",          "Exif.Image.Model",         "Exif.Photo.LensModel",
    "Exif.Photo.DateTimeOriginal", "Exif.Photo.ExposureTime", "Exif.Photo.FNumber",
    "Exif.Photo.ISOSpeedRatings", "Exif.Photo.FocalLength",  "Exif.Photo.ExposureBiasValue",
    "Exif.Photo.Flash",
};

// Every entry of the key: a damaged or odd file may hold one twice.
void Erase(Exiv2::ExifData& exif, const char* key) {
    const Exiv2::ExifKey wanted(key);
    for (auto found = exif.findKey(wanted); found != exif.end(); found = exif.findKey(wanted))
        exif.erase(found);
}

// The whole content of an exiv2 stream.
bool ReadAll(Exiv2::BasicIo& io, std::vector<uint8_t>& bytes) {
    if (io.open() != 0)
        return false;
    const long size = io.size();
    const Exiv2::DataBuf content = io.read(size);
    io.close();
    if (size <= 0 || content.size_ != size)
        return false;
    bytes.assign(content.pData_, content.pData_ + content.size_);
    return true;
}

} // namespace

struct TImageMetadata::TData {
    Exiv2::ExifData Exif;
    Exiv2::XmpData Xmp;
    std::vector<uint8_t> Icc;
};

TImageMetadata::TImageMetadata(std::unique_ptr<TData> data) : Data(std::move(data)) {}
TImageMetadata::~TImageMetadata() = default;

std::unique_ptr<TImageMetadata> TImageMetadata::FromBytes(const uint8_t* data, std::size_t size) {
    InitialiseOnce();
    if (!data || size == 0 || size > std::size_t(LONG_MAX))
        return nullptr;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, long(size));
        if (!image.get())
            return nullptr;
        image->readMetadata();
        auto read = std::make_unique<TData>();
        read->Exif = image->exifData();
        read->Xmp = image->xmpData();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            read->Icc.assign(icc->pData_, icc->pData_ + icc->size_);
        }
        if (read->Exif.empty() && read->Xmp.empty() && read->Icc.empty())
            return nullptr;
        return std::unique_ptr<TImageMetadata>(new TImageMetadata(std::move(read)));
    } catch (...) {
        // exiv2 throws its own errors and, on damaged files, standard ones.
        return nullptr;
    }
}

std::unique_ptr<TImageMetadata> TImageMetadata::FromFile(const std::string& path) {
    // One read of the whole file: a character at a time, a large photograph
    // took longer to read than its metadata took to parse.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return nullptr;
    const std::streamoff size = file.tellg();
    if (size <= 0)
        return nullptr;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return nullptr;
    return FromBytes(bytes.data(), bytes.size());
}

bool TImageMetadata::HasExif() const {
    return !Data->Exif.empty();
}
bool TImageMetadata::HasXmp() const {
    return !Data->Xmp.empty();
}
bool TImageMetadata::HasIccProfile() const {
    return !Data->Icc.empty();
}
const std::vector<uint8_t>& TImageMetadata::IccProfile() const {
    return Data->Icc;
}

int TImageMetadata::Orientation() const {
    try {
        const auto found = Data->Exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (found == Data->Exif.end() || found->count() == 0)
            return 1;
        const long value = found->toLong();
        return value >= 1 && value <= 8 ? int(value) : 1;
    } catch (...) {
        return 1;
    }
}

std::string TImageMetadata::ExifText(const std::string& key) const {
    try {
        const auto found = Data->Exif.findKey(Exiv2::ExifKey(key));
        return found == Data->Exif.end() ? std::string() : found->print(&Data->Exif);
    } catch (...) {
        return {};
    }
}

std::vector<std::pair<std::string, std::string>> TImageMetadata::CameraSummary() const {
    std::vector<std::pair<std::string, std::string>> summary;
    for (const char* key : CameraKeys)
        if (std::string text = ExifText(key); !text.empty())
            summary.emplace_back(key, std::move(text));
    return summary;
}

bool TImageMetadata::EmbedInto(std::vector<uint8_t>& fileBytes, int width, int height) const {
    InitialiseOnce();
    if (fileBytes.empty() || fileBytes.size() > std::size_t(LONG_MAX))
        return false;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(fileBytes.data(), long(fileBytes.size()));
        if (!image.get())
            return false;
        image->readMetadata();
        // Whatever the file holds already goes first, in a pass of its own,
        // so that the new metadata is written whole rather than patched into
        // old blocks. A file fresh from a JPEG or PNG writer holds none, and
        // is spared the pass: each pass copies the whole file twice.
        std::vector<uint8_t> clean;
        if (!image->exifData().empty() || !image->xmpData().empty() || !image->iptcData().empty() ||
            image->iccProfileDefined() || !image->comment().empty()) {
            image->clearMetadata();
            image->writeMetadata();
            if (!ReadAll(image->io(), clean))
                return false;
            image = Exiv2::ImageFactory::open(clean.data(), long(clean.size()));
            if (!image.get())
                return false;
            image->readMetadata();
        }
        Exiv2::ExifData exif = Data->Exif;
        if (!exif.empty()) {
            for (const char* key : LayoutTags)
                Erase(exif, key);
            Exiv2::ExifThumb(exif).erase();
            Erase(exif, "Exif.Image.Orientation");
            exif["Exif.Image.Orientation"] = uint16_t(1);
            if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end() ||
                exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension")) != exif.end()) {
                Erase(exif, "Exif.Photo.PixelXDimension");
                Erase(exif, "Exif.Photo.PixelYDimension");
                exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
                exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
            }
        }
        Exiv2::XmpData xmp = Data->Xmp;
        if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
            xmp["Xmp.tiff.Orientation"] = "1";
        if (xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelXDimension")) != xmp.end())
            xmp["Xmp.exif.PixelXDimension"] = std::to_string(width);
        if (xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelYDimension")) != xmp.end())
            xmp["Xmp.exif.PixelYDimension"] = std::to_string(height);
        for (const char* key : {"Xmp.tiff.ImageWidth", "Xmp.tiff.ImageLength"}) {
            const auto found = xmp.findKey(Exiv2::XmpKey(key));
            if (found != xmp.end())
                xmp.erase(found);
        }
        if (!exif.empty())
            image->setExifData(exif);
        if (!xmp.empty())
            image->setXmpData(xmp);
        if (!Data->Icc.empty()) {
            Exiv2::DataBuf icc(Data->Icc.data(), long(Data->Icc.size()));
            image->setIccProfile(icc, false);
        }
        image->writeMetadata();
        std::vector<uint8_t> written;
        if (!ReadAll(image->io(), written))
            return false;
        // A file exiv2 could not write its EXIF into (one damaged in ways it
        // steps over) is not called a success.
        if (!exif.empty()) {
            const auto check = FromBytes(written.data(), written.size());
            if (!check || !check->HasExif() || check->Orientation() != 1)
                return false;
        }
        fileBytes = std::move(written);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace platform
