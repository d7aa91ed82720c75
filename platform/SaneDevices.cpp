// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SaneDevices.h"

#include "platform/BitmapHeader.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace platform {

namespace {

// Only one sane_init may be in force per program.
std::atomic<bool> SessionRunning = false;

SANE_Handle AsHandle(void* handle) { return static_cast<SANE_Handle>(handle); }

// Vendor, model or type may come from the backend as null, and std::string cannot be built from
// null, so null becomes the empty string.
std::string Text(SANE_String_Const text) { return text ? std::string(text) : std::string(); }

// Maps a SANE status to the caller's result: an invalid and an unsupported value both become
// Invalid, and every status not listed, such as EOF, cancelled or an I/O error, becomes
// DeviceError.
TSaneResult OptionResult(SANE_Status status) {
    switch (status) {
    case SANE_STATUS_GOOD:
        return TSaneResult::Ok;
    case SANE_STATUS_INVAL:
    case SANE_STATUS_UNSUPPORTED:
        return TSaneResult::Invalid;
    case SANE_STATUS_DEVICE_BUSY:
        return TSaneResult::Busy;
    case SANE_STATUS_ACCESS_DENIED:
        return TSaneResult::AccessDenied;
    case SANE_STATUS_NO_MEM:
        return TSaneResult::NoMemory;
    default:
        return TSaneResult::DeviceError;
    }
}

// Any unit the enum does not list, SANE_UNIT_NONE among them, comes out as None.
TSaneUnit Unit(SANE_Unit unit) {
    switch (unit) {
    case SANE_UNIT_PIXEL:
        return TSaneUnit::Pixel;
    case SANE_UNIT_BIT:
        return TSaneUnit::Bit;
    case SANE_UNIT_MM:
        return TSaneUnit::Millimetre;
    case SANE_UNIT_DPI:
        return TSaneUnit::Dpi;
    case SANE_UNIT_PERCENT:
        return TSaneUnit::Percent;
    case SANE_UNIT_MICROSECOND:
        return TSaneUnit::Microsecond;
    default:
        return TSaneUnit::None;
    }
}

// Index is what sane_control_option takes; Descriptor is the backend's description of that option,
// as it was when the lookup ran.
struct TFoundOption {
    SANE_Int Index;
    const SANE_Option_Descriptor* Descriptor;
};

// Options are looked up by name every time: a reload may change what an index
// describes, and the names are the only thing backends agree on.
std::optional<TFoundOption> FindOption(SANE_Handle handle, const char* name) {
    // Option 0 holds the number of options, itself included; a backend whose option 0 is not one
    // integer word is treated as having no options at all.
    const SANE_Option_Descriptor* countDescriptor = sane_get_option_descriptor(handle, 0);
    if (!countDescriptor || countDescriptor->type != SANE_TYPE_INT ||
        countDescriptor->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        return std::nullopt;
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    // Starts at 1 to skip the count itself; the first option with the name wins, and a null name
    // never matches.
    for (SANE_Int index = 1; index < count; ++index) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(handle, index);
        if (descriptor && descriptor->name && std::strcmp(descriptor->name, name) == 0)
            return TFoundOption{index, descriptor};
    }
    return std::nullopt;
}

// Only an active option whose value software can read counts; an inactive or unreadable one is
// reported as absent.
bool Readable(const SANE_Option_Descriptor& descriptor) {
    return SANE_OPTION_IS_ACTIVE(descriptor.cap) && (descriptor.cap & SANE_CAP_SOFT_DETECT);
}

// A single number, integer or fixed point; arrays are not what the dialog offers.
bool IsSingleNumber(const SANE_Option_Descriptor& descriptor) {
    // The size check rejects vectors: a size of exactly one word means a single value.
    return (descriptor.type == SANE_TYPE_INT || descriptor.type == SANE_TYPE_FIXED) &&
           descriptor.size == static_cast<SANE_Int>(sizeof(SANE_Word));
}

// Fixed-point words are scaled back by SANE_UNFIX, so the word 65536 reads as 1.0; integer words
// convert unchanged.
double FromWord(const SANE_Option_Descriptor& descriptor, SANE_Word word) {
    return descriptor.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

// Nothing for NaN, infinity or a value the option's word cannot hold, so SetValue reports Invalid
// instead of sending a wrapped number.
std::optional<SANE_Word> ToWord(const SANE_Option_Descriptor& descriptor, double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    if (descriptor.type == SANE_TYPE_FIXED) {
        // Fixed point holds 16 integer bits.
        if (std::fabs(value) >= 32767.0)
            return std::nullopt;
        // SANE_FIX multiplies by 65536 and truncates, so 25.4 becomes 1664614; the bound above
        // keeps that product inside a signed 32-bit word.
        return static_cast<SANE_Word>(SANE_FIX(value));
    }
    // std::round takes halves away from zero, so 299.5 becomes 300 and -2.5 becomes -3; the range
    // is checked on the rounded value so the cast cannot overflow.
    const double rounded = std::round(value);
    if (rounded < std::numeric_limits<SANE_Word>::min() || rounded > std::numeric_limits<SANE_Word>::max())
        return std::nullopt;
    return static_cast<SANE_Word>(rounded);
}

// Word lists and string lists come from the backend; a bound keeps a broken
// one from walking off.
constexpr int MaxListEntries = 4096;

// An option that is missing, unreadable, not a single number or whose value cannot be fetched
// comes back with Present false and every other field at its default.
TSaneNumberOption ReadNumber(SANE_Handle handle, const char* name) {
    TSaneNumberOption option;
    const auto found = FindOption(handle, name);
    if (!found || !Readable(*found->Descriptor) || !IsSingleNumber(*found->Descriptor))
        return option;
    const SANE_Option_Descriptor& descriptor = *found->Descriptor;
    SANE_Word word = 0;
    if (sane_control_option(handle, found->Index, SANE_ACTION_GET_VALUE, &word, nullptr) != SANE_STATUS_GOOD)
        return option;
    option.Present = true;
    option.Settable = SANE_OPTION_IS_SETTABLE(descriptor.cap);
    option.Unit = Unit(descriptor.unit);
    option.Current = FromWord(descriptor, word);
    // A range fills Minimum, Maximum and Quantum, all converted through the option's own type so
    // fixed-point bounds arrive in real units.
    if (descriptor.constraint_type == SANE_CONSTRAINT_RANGE && descriptor.constraint.range) {
        option.IsRange = true;
        option.Minimum = FromWord(descriptor, descriptor.constraint.range->min);
        option.Maximum = FromWord(descriptor, descriptor.constraint.range->max);
        option.Quantum = FromWord(descriptor, descriptor.constraint.range->quant);
    } else if (descriptor.constraint_type == SANE_CONSTRAINT_WORD_LIST && descriptor.constraint.word_list) {
        // The first word counts the values that follow.
        const SANE_Word count = descriptor.constraint.word_list[0];
        // Stops at the backend's count or at MaxListEntries, whichever comes first; a count of 0
        // or less leaves Values empty.
        for (SANE_Word i = 1; i <= count && i <= MaxListEntries; ++i)
            option.Values.push_back(FromWord(descriptor, descriptor.constraint.word_list[i]));
    } else {
        // With no usable constraint the option is offered as a range over all doubles, with
        // Quantum left at its default.
        option.IsRange = true;
        option.Minimum = std::numeric_limits<double>::lowest();
        option.Maximum = std::numeric_limits<double>::max();
    }
    return option;
}

// Same absence rule as ReadNumber, here for string options of positive size.
TSaneChoiceOption ReadChoice(SANE_Handle handle, const char* name) {
    TSaneChoiceOption option;
    const auto found = FindOption(handle, name);
    if (!found || !Readable(*found->Descriptor) || found->Descriptor->type != SANE_TYPE_STRING ||
        found->Descriptor->size <= 0)
        return option;
    const SANE_Option_Descriptor& descriptor = *found->Descriptor;
    // One byte more than the backend's size, so that its text always ends.
    std::vector<char> value(static_cast<std::size_t>(descriptor.size) + 1, '\0');
    if (sane_control_option(handle, found->Index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return option;
    option.Present = true;
    option.Settable = SANE_OPTION_IS_SETTABLE(descriptor.cap);
    // Takes the text up to its first zero byte; the extra byte above guarantees there is one.
    option.Current = value.data();
    if (descriptor.constraint_type == SANE_CONSTRAINT_STRING_LIST && descriptor.constraint.string_list) {
        // The list ends at a null entry; MaxListEntries bounds the walk when the backend gives
        // none.
        for (int i = 0; i < MaxListEntries && descriptor.constraint.string_list[i]; ++i)
            option.Choices.emplace_back(descriptor.constraint.string_list[i]);
    }
    return option;
}

// 0 when the device has no readable resolution, which PixelsPerMetre then passes on as 0.
double CurrentResolution(SANE_Handle handle) {
    const TSaneNumberOption resolution = ReadNumber(handle, SANE_NAME_SCAN_RESOLUTION);
    return resolution.Present ? resolution.Current : 0.0;
}

// 0 for a missing, negative, NaN or implausibly large resolution; otherwise an inch is 0.0254 m,
// so 300 dpi gives lround(11811.02) = 11811.
int32_t PixelsPerMetre(double dotsPerInch) {
    if (!(dotsPerInch > 0.0) || dotsPerInch > 1e6)
        return 0;
    return static_cast<int32_t>(std::lround(dotsPerInch / 0.0254));
}

// The largest pixel array a packed DIB may carry: its size must fit the
// header's 32-bit field and the image model's signed sizes.
constexpr uint64_t MaxPixelBytes = static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) - 4096;
// A line of raw data larger than this is not believed.
constexpr int64_t MaxLineBytes = 64 * 1024 * 1024;

// Collects the lines of one page, from one frame or from three single-colour
// frames, as top-down DIB rows; the DIB is built once the height is known.
class TPageAssembler {
public:
    // Checks one frame's parameters against the frames before it and readies the line buffer;
    // PageRead means the frame may be fed. Gray is taken at depth 1 or 8, colour only at depth 8,
    // as one RGB frame or as red, green and blue frames in any order.
    TSanePageResult BeginFrame(const SANE_Parameters& parameters) {
        const bool first = Frames == 0;
        int channel = -1;
        uint16_t bitCount = 0;
        switch (parameters.format) {
        case SANE_FRAME_GRAY:
            bitCount = parameters.depth == 1 ? 1 : parameters.depth == 8 ? 8 : 0;
            break;
        case SANE_FRAME_RGB:
            bitCount = parameters.depth == 8 ? 24 : 0;
            break;
        // DIB pixels lie as blue, green, red.
        case SANE_FRAME_RED:
            channel = 2;
            bitCount = parameters.depth == 8 ? 24 : 0;
            break;
        case SANE_FRAME_GREEN:
            channel = 1;
            bitCount = parameters.depth == 8 ? 24 : 0;
            break;
        case SANE_FRAME_BLUE:
            channel = 0;
            bitCount = parameters.depth == 8 ? 24 : 0;
            break;
        default:
            break;
        }
        // Any other depth or format left bitCount at 0.
        if (bitCount == 0)
            return TSanePageResult::Unsupported;
        // A whole-pixel frame is a page on its own; single colours come in threes.
        if (channel < 0 && (!first || !parameters.last_frame))
            return TSanePageResult::Unsupported;
        // Each later colour frame must follow colour frames of the same width, no colour may come
        // twice, and the frame marked last must complete the set: 7 means bits 0, 1 and 2 (blue,
        // green, red) are all seen.
        if (channel >= 0) {
            if (!first && (Channel < 0 || parameters.pixels_per_line != Width))
                return TSanePageResult::Unsupported;
            if (ChannelsSeen & (1u << channel))
                return TSanePageResult::Unsupported;
            ChannelsSeen |= 1u << channel;
            if (parameters.last_frame && ChannelsSeen != 7u)
                return TSanePageResult::Unsupported;
        }

        // Only an RGB frame packs three samples per pixel; a single-colour frame carries one.
        const int64_t samplesPerPixel = parameters.format == SANE_FRAME_RGB ? 3 : 1;
        // A lines value of -1 is a height the backend does not know yet; 0 or anything below -1 is
        // refused.
        if (parameters.pixels_per_line <= 0 || parameters.pixels_per_line > MaxLineBytes ||
            parameters.lines < -1 || parameters.lines == 0)
            return TSanePageResult::DeviceError;
        // Bytes one line needs, rounded up to whole bytes: 10 pixels of 1-bit gray need (10+7)/8 =
        // 2, and 100 RGB pixels at depth 8 need (2400+7)/8 = 300.
        const int64_t neededBytes =
            (static_cast<int64_t>(parameters.pixels_per_line) * samplesPerPixel * parameters.depth + 7) / 8;
        // A backend may pad its lines beyond the need; Line holds the full padded line and
        // StoreLine takes only the pixels from it.
        if (parameters.bytes_per_line < neededBytes || parameters.bytes_per_line > MaxLineBytes)
            return TSanePageResult::DeviceError;

        Width = parameters.pixels_per_line;
        BitCount = bitCount;
        Channel = channel;
        Format = parameters.format;
        // Stride is the stored row size, used alike for every row in Rows and in the built DIB.
        Stride = DibStride(static_cast<uint64_t>(Width), BitCount);
        AnnouncedLines = parameters.lines;
        RowsInFrame = 0;
        LineFill = 0;
        ++Frames;
        // Checked before any allocation, so an announced page too large for one DIB fails as
        // NoMemory without reserving anything.
        if (AnnouncedLines > 0 && Stride * static_cast<uint64_t>(AnnouncedLines) > MaxPixelBytes)
            return TSanePageResult::NoMemory;
        // Only the first frame reserves; later colour frames write into the rows the first one
        // already sized.
        try {
            Line.assign(static_cast<std::size_t>(parameters.bytes_per_line), 0);
            if (first && AnnouncedLines > 0)
                Rows.reserve(Stride * static_cast<uint64_t>(AnnouncedLines));
        } catch (const std::bad_alloc&) {
            return TSanePageResult::NoMemory;
        }
        return TSanePageResult::PageRead;
    }

    // Cuts the byte stream into lines of bytes_per_line however sane_read chunks it; a partial
    // line waits in Line for the next call. With 300-byte lines, a 700-byte chunk stores two lines
    // and leaves 100 bytes pending.
    TSanePageResult Feed(const uint8_t* data, std::size_t length) {
        while (length > 0) {
            const std::size_t take = std::min(length, Line.size() - LineFill);
            std::memcpy(Line.data() + LineFill, data, take);
            LineFill += take;
            data += take;
            length -= take;
            if (LineFill == Line.size()) {
                LineFill = 0;
                // Data past the announced height is not part of the image.
                if (AnnouncedLines > 0 && RowsInFrame >= static_cast<uint64_t>(AnnouncedLines))
                    continue;
                if (const TSanePageResult result = StoreLine(); result != TSanePageResult::PageRead)
                    return result;
            }
        }
        return TSanePageResult::PageRead;
    }

    void EndFrame() {
        // Rows the other colours delivered but this one did not stay black
        // in its channel; a page is only as tall as its shortest frame.
        Height = Height == 0 ? RowsInFrame : std::min(Height, RowsInFrame);
    }

    // The finished DIB; the block is null when the page had no whole row.
    TSanePageResult Build(int32_t pixelsPerMetre, UniqueMemoryBlock& page) const {
        // A page with no whole row is refused as a device error, so page is left null.
        if (Height == 0)
            return TSanePageResult::DeviceError;
        // Only gray carries a palette: 2 entries at 1 bit, 256 at 8 bits; 24-bit pixels need none.
        const uint32_t colours = BitCount == 24 ? 0u : (1u << BitCount);
        // For 8-bit gray: a 40-byte header plus 256 entries of 4 bytes gives 1064 bytes before the
        // pixels.
        const uint64_t headerBytes = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
        const uint64_t pixelBytes = Stride * Height;
        UniqueMemoryBlock block(AllocateBlock(static_cast<std::size_t>(headerBytes + pixelBytes)));
        if (!block)
            return TSanePageResult::NoMemory;
        auto* bytes = static_cast<uint8_t*>(LockBlock(block.get()));
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = Width;
        // A positive height marks a bottom-up DIB, which is why the rows are reversed below.
        header.biHeight = static_cast<int32_t>(Height);
        header.biPlanes = 1;
        header.biBitCount = BitCount;
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<uint32_t>(pixelBytes);
        header.biXPelsPerMeter = pixelsPerMetre;
        header.biYPelsPerMeter = pixelsPerMetre;
        header.biClrUsed = colours;
        std::memcpy(bytes, &header, sizeof header);
        auto* table = bytes + sizeof header;
        for (uint32_t i = 0; i < colours; ++i) {
            // Gray ramps from black; in line art a set bit is black.
            const auto level = static_cast<uint8_t>(BitCount == 1 ? (i == 0 ? 255 : 0) : i);
            const RGBQUAD entry{level, level, level, 0};
            std::memcpy(table + i * sizeof(RGBQUAD), &entry, sizeof entry);
        }
        // The scanner delivers top row first; the DIB stores bottom row first.
        uint8_t* pixels = bytes + headerBytes;
        // The scanner's first row lands in the last stored slot: with Height 3, rows 0, 1 and 2 go
        // to slots 2, 1 and 0.
        for (uint64_t row = 0; row < Height; ++row)
            std::memcpy(pixels + (Height - 1 - row) * Stride, Rows.data() + row * Stride, Stride);
        UnlockBlock(block.get());
        // page is set only here, on success; every failure leaves it as ReadPage reset it.
        page = std::move(block);
        return TSanePageResult::PageRead;
    }

private:
    // Converts the raw line into DIB layout at row RowsInFrame, growing Rows when the frame's
    // height is unknown or larger than reserved.
    TSanePageResult StoreLine() {
        const uint64_t offset = RowsInFrame * Stride;
        // Refuses a row that would push the pixel data past what one DIB may hold.
        if (offset + Stride > MaxPixelBytes)
            return TSanePageResult::NoMemory;
        // The first frame grows Rows; a later colour frame of the same width writes into rows
        // already there and grows them only when it is taller.
        if (offset + Stride > Rows.size()) {
            try {
                Rows.resize(offset + Stride, 0);
            } catch (const std::bad_alloc&) {
                return TSanePageResult::NoMemory;
            }
        }
        uint8_t* row = Rows.data() + offset;
        const uint8_t* line = Line.data();
        const auto width = static_cast<std::size_t>(Width);
        // A single-colour frame writes one byte of each three-byte pixel, leaving the other two as
        // earlier frames or the zero fill left them.
        if (Channel >= 0) {
            for (std::size_t x = 0; x < width; ++x)
                row[3 * x + static_cast<std::size_t>(Channel)] = line[x];
        } else if (Format == SANE_FRAME_RGB) {
            // Each RGB sample triple is stored reversed, as blue, green, red.
            for (std::size_t x = 0; x < width; ++x) {
                row[3 * x] = line[3 * x + 2];
                row[3 * x + 1] = line[3 * x + 1];
                row[3 * x + 2] = line[3 * x];
            }
        } else if (BitCount == 8) {
            // Eight-bit gray copies one byte per pixel straight across.
            std::memcpy(row, line, width);
        } else {
            // Both pack bits from the most significant one; the bits past the
            // width are cleared so that equal pages compare equal.
            const std::size_t bytes = (width + 7) / 8;
            std::memcpy(row, line, bytes);
            // Width 10 leaves 2 valid bits in the last byte: 0xFF00 >> 2 = 0x3FC0, which as a byte
            // is 0xC0 and keeps the top two bits.
            if (width % 8 != 0)
                row[bytes - 1] &= static_cast<uint8_t>(0xFF00u >> (width % 8));
        }
        ++RowsInFrame;
        return TSanePageResult::PageRead;
    }

    // Frames counts frames begun on this page, so BeginFrame can tell the first; ChannelsSeen
    // holds one bit per colour, by its DIB channel index.
    int Frames = 0;
    unsigned ChannelsSeen = 0;
    int32_t Width = 0;
    uint16_t BitCount = 0;
    int Channel = -1;
    SANE_Frame Format = SANE_FRAME_GRAY;
    uint64_t Stride = 0;
    // AnnouncedLines is the current frame's height or -1 when unknown; RowsInFrame counts the rows
    // stored from that frame, and Height is the page height settled by EndFrame.
    SANE_Int AnnouncedLines = -1;
    uint64_t RowsInFrame = 0;
    uint64_t Height = 0;
    // Line gathers one raw line of bytes_per_line bytes, LineFill tells how much of it is filled,
    // and Rows holds the converted rows, top row first.
    std::vector<uint8_t> Line;
    std::size_t LineFill = 0;
    std::vector<uint8_t> Rows;
};

} // namespace

// Only the session that claims SessionRunning calls sane_init; another one made while it lives
// stays unstarted and its calls report Unavailable. A failed sane_init gives the claim back so a
// later session can try again.
TSaneSession::TSaneSession() {
    bool expected = false;
    if (!SessionRunning.compare_exchange_strong(expected, true))
        return;
    SANE_Int version = 0;
    Started = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    if (!Started)
        SessionRunning = false;
}

// Only a started session calls sane_exit and gives the claim back.
TSaneSession::~TSaneSession() {
    if (!Started)
        return;
    sane_exit();
    SessionRunning = false;
}

// Copies each device's strings into its own entries, at most MaxListEntries of them; devices is
// left empty on any failure.
TSaneResult TSaneSession::Devices(std::vector<TSaneDeviceInfo>& devices, bool localOnly) const {
    devices.clear();
    if (!Started)
        return TSaneResult::Unavailable;
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, localOnly ? SANE_TRUE : SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        return OptionResult(status);
    for (int i = 0; list && i < MaxListEntries && list[i]; ++i) {
        const SANE_Device& device = *list[i];
        devices.push_back({Text(device.name), Text(device.vendor), Text(device.model), Text(device.type)});
    }
    return TSaneResult::Ok;
}

// device is reset first, so it is null after any failure. An invalid status means no device by
// that name, and a good status with a null handle counts as an I/O error.
TSaneResult TSaneSession::Open(const std::string& name, std::unique_ptr<TSaneDevice>& device) const {
    device.reset();
    if (!Started)
        return TSaneResult::Unavailable;
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(name.c_str(), &handle);
    if (status == SANE_STATUS_INVAL)
        return TSaneResult::NoSuchDevice;
    if (status != SANE_STATUS_GOOD || !handle)
        return OptionResult(status == SANE_STATUS_GOOD ? SANE_STATUS_IO_ERROR : status);
    // A non-throwing new, so that a failed allocation still reaches sane_close for the handle.
    device.reset(new (std::nothrow) TSaneDevice(handle));
    if (!device) {
        sane_close(handle);
        return TSaneResult::NoMemory;
    }
    return TSaneResult::Ok;
}

// Ends any open run before the handle is closed.
TSaneDevice::~TSaneDevice() {
    EndPages();
    sane_close(AsHandle(Handle));
}

// Ends any page run first; each option is read on its own, and an absent one is left with Present
// false, so the result is always Ok.
TSaneResult TSaneDevice::ReadOptions(TSaneScanOptions& options) {
    EndPages();
    const SANE_Handle handle = AsHandle(Handle);
    options.Mode = ReadChoice(handle, SANE_NAME_SCAN_MODE);
    options.Resolution = ReadNumber(handle, SANE_NAME_SCAN_RESOLUTION);
    options.Source = ReadChoice(handle, SANE_NAME_SCAN_SOURCE);
    options.TopLeftX = ReadNumber(handle, SANE_NAME_SCAN_TL_X);
    options.TopLeftY = ReadNumber(handle, SANE_NAME_SCAN_TL_Y);
    options.BottomRightX = ReadNumber(handle, SANE_NAME_SCAN_BR_X);
    options.BottomRightY = ReadNumber(handle, SANE_NAME_SCAN_BR_Y);
    options.BitDepth = ReadNumber(handle, SANE_NAME_BIT_DEPTH);
    return TSaneResult::Ok;
}

// A non-null text points at a std::string for a string option; otherwise number is used. The
// backend's flags are ORed into info, so one info can gather a series of calls, as SetScanArea
// does.
TSaneResult TSaneDevice::SetValue(const char* name, const void* text, double number, TSaneSetInfo* info) {
    EndPages();
    Message.clear();
    const SANE_Handle handle = AsHandle(Handle);
    const auto found = FindOption(handle, name);
    if (!found || !SANE_OPTION_IS_ACTIVE(found->Descriptor->cap))
        return TSaneResult::NoSuchDevice;
    const SANE_Option_Descriptor& descriptor = *found->Descriptor;
    if (!SANE_OPTION_IS_SETTABLE(descriptor.cap))
        return TSaneResult::Invalid;
    SANE_Int answer = 0;
    SANE_Status status = SANE_STATUS_INVAL;
    if (text) {
        const auto& value = *static_cast<const std::string*>(text);
        // The text plus its ending zero must fit the option's size: with size 8, seven characters
        // are the most.
        if (descriptor.type != SANE_TYPE_STRING || descriptor.size <= 0 ||
            value.size() >= static_cast<std::size_t>(descriptor.size))
            return TSaneResult::Invalid;
        // The buffer is zero-filled to the option's full size, which gives the backend its
        // terminating zero.
        std::vector<char> buffer(static_cast<std::size_t>(descriptor.size), '\0');
        std::memcpy(buffer.data(), value.data(), value.size());
        status = sane_control_option(handle, found->Index, SANE_ACTION_SET_VALUE, buffer.data(), &answer);
    } else {
        if (!IsSingleNumber(descriptor))
            return TSaneResult::Invalid;
        const auto word = ToWord(descriptor, number);
        if (!word)
            return TSaneResult::Invalid;
        SANE_Word value = *word;
        status = sane_control_option(handle, found->Index, SANE_ACTION_SET_VALUE, &value, &answer);
    }
    if (status != SANE_STATUS_GOOD) {
        // Message holds the backend's text for the failure; it was cleared above, so a success
        // leaves it empty.
        Message = Text(sane_strstatus(status));
        return OptionResult(status);
    }
    if (info) {
        info->Inexact = info->Inexact || (answer & SANE_INFO_INEXACT);
        info->ReloadOptions = info->ReloadOptions || (answer & SANE_INFO_RELOAD_OPTIONS);
    }
    return TSaneResult::Ok;
}

TSaneResult TSaneDevice::SetMode(const std::string& mode, TSaneSetInfo* info) {
    return SetValue(SANE_NAME_SCAN_MODE, &mode, 0, info);
}

TSaneResult TSaneDevice::SetSource(const std::string& source, TSaneSetInfo* info) {
    return SetValue(SANE_NAME_SCAN_SOURCE, &source, 0, info);
}

TSaneResult TSaneDevice::SetResolution(double dotsPerInch, TSaneSetInfo* info) {
    return SetValue(SANE_NAME_SCAN_RESOLUTION, nullptr, dotsPerInch, info);
}

TSaneResult TSaneDevice::SetBitDepth(int bits, TSaneSetInfo* info) {
    return SetValue(SANE_NAME_BIT_DEPTH, nullptr, bits, info);
}

TSaneResult TSaneDevice::SetScanArea(double topLeftX, double topLeftY, double bottomRightX,
                                     double bottomRightY, TSaneSetInfo* info) {
    // Rejects empty or inverted areas, and NaN too since every comparison with it is false, before
    // any option is touched.
    if (!(topLeftX < bottomRightX) || !(topLeftY < bottomRightY))
        return TSaneResult::Invalid;
    const struct {
        const char* Name;
        double Value;
    } corners[] = {{SANE_NAME_SCAN_TL_X, topLeftX},
                   {SANE_NAME_SCAN_TL_Y, topLeftY},
                   {SANE_NAME_SCAN_BR_X, bottomRightX},
                   {SANE_NAME_SCAN_BR_Y, bottomRightY}};
    // Corners are set in order and the first failure stops the rest, so the device may then hold
    // some new corners and some old ones.
    for (const auto& corner : corners) {
        if (const TSaneResult result = SetValue(corner.Name, nullptr, corner.Value, info);
            result != TSaneResult::Ok)
            return result;
    }
    return TSaneResult::Ok;
}

// Cancels an open run so the device returns to idle, and zeroes the page count that tells
// NoMorePages from FeederEmpty.
void TSaneDevice::EndPages() {
    if (RunOpen)
        sane_cancel(AsHandle(Handle));
    RunOpen = false;
    PagesInRun = 0;
    // A cancel belongs to the run it was meant for, never to the next one.
    CancelRequested = false;
}

void TSaneDevice::Cancel() {
    CancelRequested = true;
    // SANE lets a frontend cancel from outside the thread that reads.
    sane_cancel(AsHandle(Handle));
}

// Each failing path of ReadPage ends here: Message gets the status text, or stays empty for a good
// status, and the run is cancelled and reset.
TSanePageResult TSaneDevice::Fail(TSanePageResult result, int status) {
    Message = status == SANE_STATUS_GOOD ? std::string() : Text(sane_strstatus(static_cast<SANE_Status>(status)));
    // sane_cancel is what returns the device to idle after any ending but EOF.
    RunOpen = true;
    EndPages();
    return result;
}

// Reads one page: each frame is started with sane_start and read to EOF into the assembler, then
// the DIB is built. Fraction runs from 0 to 1, or is -1 while a frame's size is unknown. After a
// page the run stays open, so the next call's sane_start continues it; any failure ends it.
TSanePageResult TSaneDevice::ReadPage(UniqueMemoryBlock& page) {
    page.reset();
    Message.clear();
    const SANE_Handle handle = AsHandle(Handle);
    // A cancel raised between pages ends the run before anything is started.
    if (CancelRequested)
        return Fail(TSanePageResult::Cancelled, SANE_STATUS_GOOD);
    // Resolution is taken once per page for the DIB header; 0 when unknown.
    const int32_t pixelsPerMetre = PixelsPerMetre(CurrentResolution(handle));
    Fraction = 0.0;

    TPageAssembler assembler;
    std::vector<uint8_t> buffer(64 * 1024);
    // Colour in three passes is one page of three frames; each is a third
    // of the way.
    int framesRead = 0;
    for (bool lastFrame = false; !lastFrame;) {
        SANE_Status status = sane_start(handle);
        // No documents on the first page of a run means the feeder was empty; after pages were
        // read it means the stack is done.
        if (status == SANE_STATUS_NO_DOCS) {
            const bool hadPages = PagesInRun > 0;
            return Fail(hadPages ? TSanePageResult::NoMorePages : TSanePageResult::FeederEmpty, status);
        }
        // Checked after sane_start too, as a cancel may come while it waits.
        if (status == SANE_STATUS_CANCELLED || CancelRequested)
            return Fail(TSanePageResult::Cancelled, status);
        if (status != SANE_STATUS_GOOD)
            return Fail(TSanePageResult::DeviceError, status);
        RunOpen = true;

        SANE_Parameters parameters{};
        status = sane_get_parameters(handle, &parameters);
        if (status != SANE_STATUS_GOOD)
            return Fail(TSanePageResult::DeviceError, status);
        if (const TSanePageResult result = assembler.BeginFrame(parameters); result != TSanePageResult::PageRead)
            return Fail(result, SANE_STATUS_GOOD);
        lastFrame = parameters.last_frame;
        const bool singleFrame = parameters.format == SANE_FRAME_GRAY || parameters.format == SANE_FRAME_RGB;
        // A three-pass colour page's second frame runs Fraction from 1/3 to 2/3.
        const double frameShare = singleFrame ? 1.0 : 1.0 / 3.0;
        const double frameStart = framesRead * frameShare;
        // An unknown height (lines -1) gives 0 here, which keeps Fraction at -1 for the whole
        // frame.
        const double frameBytes = parameters.lines > 0 && parameters.bytes_per_line > 0
                                      ? static_cast<double>(parameters.lines) * parameters.bytes_per_line
                                      : 0.0;
        double bytesInFrame = 0;
        Fraction = frameBytes > 0 ? frameStart : -1.0;

        for (;;) {
            SANE_Int length = 0;
            status = sane_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status == SANE_STATUS_CANCELLED || CancelRequested)
                return Fail(TSanePageResult::Cancelled, status);
            if (status != SANE_STATUS_GOOD)
                return Fail(TSanePageResult::DeviceError, status);
            // A length outside the buffer is refused before Feed could read past it.
            if (length < 0 || static_cast<std::size_t>(length) > buffer.size())
                return Fail(TSanePageResult::DeviceError, SANE_STATUS_IO_ERROR);
            if (const TSanePageResult result = assembler.Feed(buffer.data(), static_cast<std::size_t>(length));
                result != TSanePageResult::PageRead)
                return Fail(result, SANE_STATUS_GOOD);
            bytesInFrame += length;
            // For a single frame of 1000 lines of 300 bytes, 150000 bytes read give Fraction 0.5.
            if (frameBytes > 0)
                Fraction = frameStart + frameShare * std::min(1.0, bytesInFrame / frameBytes);
        }
        ++framesRead;
        // Some backends end a cancelled frame with EOF; Cancel raises the
        // flag before it calls sane_cancel, so such a frame is never taken
        // for a whole one.
        if (CancelRequested)
            return Fail(TSanePageResult::Cancelled, SANE_STATUS_CANCELLED);
        assembler.EndFrame();
    }
    if (const TSanePageResult result = assembler.Build(pixelsPerMetre, page); result != TSanePageResult::PageRead)
        return Fail(result, SANE_STATUS_GOOD);
    // Counted only for a page actually built, so a later NO_DOCS in this run reads as NoMorePages.
    ++PagesInRun;
    Fraction = 1.0;
    return TSanePageResult::PageRead;
}

} // namespace platform
