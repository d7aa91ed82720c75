// SPDX-License-Identifier: GPL-3.0-or-later
#include "panorama/PanoramaData.h"

#include "engine/Geometry.h"
#include "engine/ParallelRows.h"
#include "imagewin/DibRender.h"
#include "platform/GlobalMemory.h"

#include <algorithm>
#include <cstring>

// A positive zoom magnifies by that factor and a negative one reduces by its magnitude; 0 and -1
// would both mean 1:1, so after clamping to the allowed range they become 1.
int NormalizePanoramaZoom(int zoom) {
    zoom = std::clamp(zoom, MinPanoramaZoom, MaxPanoramaZoom);
    return zoom == 0 || zoom == -1 ? 1 : zoom;
}

// Stepping in from -2 gives -1, which normalizes to 1:1; from 3 it gives 4.
int PanoramaZoomIn(int zoom) {
    return NormalizePanoramaZoom(zoom + 1);
}

// From 1:1 the next step out is a reduction by 2, skipping 0 and -1; from 3 it is 2 and from -2 it
// is -3.
int PanoramaZoomOut(int zoom) {
    return NormalizePanoramaZoom(zoom == 1 ? -2 : zoom - 1);
}

// Reductions truncate toward zero, e.g. length 7 at zoom -2 gives 3.
int32_t ScaleToWindow(int32_t length, int zoom) {
    return zoom > 0 ? length * zoom : length / -zoom;
}

// At magnifications this truncates toward zero, e.g. window length 7 at zoom 3 gives 2 canvas
// pixels.
int32_t ScaleToCanvas(int32_t length, int zoom) {
    return zoom > 0 ? length / zoom : length * -zoom;
}

// The scroll is in window pixels, so it is subtracted after scaling.
int32_t CanvasToWindow(int32_t point, int zoom, int32_t scroll) {
    return ScaleToWindow(point, zoom) - scroll;
}

// The scroll is added before scaling back, e.g. window point 10 at zoom 2 with scroll 50 gives
// canvas point 30.
int32_t WindowToCanvas(int32_t point, int zoom, int32_t scroll) {
    return ScaleToCanvas(point + scroll, zoom);
}

// Each edge is converted on its own, so exclusive edges stay exclusive.
TRect CanvasToWindow(const TRect& rect, int zoom, TPoint scroll) {
    return TRect{CanvasToWindow(rect.Left, zoom, scroll.X), CanvasToWindow(rect.Top, zoom, scroll.Y),
                 CanvasToWindow(rect.Right, zoom, scroll.X), CanvasToWindow(rect.Bottom, zoom, scroll.Y)};
}

TRect WindowToCanvas(const TRect& rect, int zoom, TPoint scroll) {
    return TRect{WindowToCanvas(rect.Left, zoom, scroll.X), WindowToCanvas(rect.Top, zoom, scroll.Y),
                 WindowToCanvas(rect.Right, zoom, scroll.X), WindowToCanvas(rect.Bottom, zoom, scroll.Y)};
}

// Right and Bottom are exclusive edges, so zero-width, zero-height and inverted rectangles all
// count as empty.
bool IsEmptyPanoramaRect(const TRect& rect) {
    return rect.Right <= rect.Left || rect.Bottom <= rect.Top;
}

namespace {

// The first flag lets the first rectangle be taken as it is instead of being united with the
// default rectangle.
void Unite(TRect& extent, bool& first, const TRect& r) {
    if (first) {
        extent = r;
        first = false;
        return;
    }
    extent.Left = std::min(extent.Left, r.Left);
    extent.Top = std::min(extent.Top, r.Top);
    extent.Right = std::max(extent.Right, r.Right);
    extent.Bottom = std::max(extent.Bottom, r.Bottom);
}

// A span [Begin, End) of one canvas row.
struct TSpan {
    int32_t Begin;
    int32_t End;
};

// Adds a span to a sorted list of disjoint spans, merging where they touch.
void Cover(std::vector<TSpan>& covered, TSpan span) {
    // The search finds the first span whose End is not below span.Begin, so touching spans merge
    // too, e.g. adding [5,8) to [0,5) and [8,10) leaves the single span [0,10).
    auto at = std::lower_bound(covered.begin(), covered.end(), span.Begin,
                               [](const TSpan& s, int32_t begin) { return s.End < begin; });
    while (at != covered.end() && at->Begin <= span.End) {
        span.Begin = std::min(span.Begin, at->Begin);
        span.End = std::max(span.End, at->End);
        at = covered.erase(at);
    }
    covered.insert(at, span);
}

} // namespace

// Each record starts 20 pixels further right and down than the one before it, with its frame
// covering the whole image; Index keeps the input position while Records is reordered.
TPanoramaComposer::TPanoramaComposer(std::span<const TPanoramaInput> inputs) {
    Records.reserve(inputs.size());
    int32_t index = 0;
    for (const TPanoramaInput& input : inputs) {
        TImagePanoramaData record;
        record.Name = input.Name;
        record.Header = input.Header;
        record.Bits = input.Bits;
        record.Left = 20 * index;
        record.Top = 20 * index;
        record.Frame = TRect{0, 0, record.Width(), record.Height()};
        record.Index = index;
        Records.push_back(std::move(record));
        ++index;
    }
}

// Returns the record's current position in Records, or -1 when no record has that input index.
int TPanoramaComposer::Find(int32_t index) const {
    for (std::size_t i = 0; i < Records.size(); ++i)
        if (Records[i].Index == index)
            return int(i);
    return -1;
}

// The union of the placed images of all included records; it stays a default rectangle when none
// is included.
TRect TPanoramaComposer::Extent() const {
    TRect extent;
    bool first = true;
    for (const TImagePanoramaData& record : Records)
        if (record.Included)
            Unite(extent, first, record.PlacedImage());
    return extent;
}

// Like Extent, but united from placed frames, skipping records whose frame is empty.
TRect TPanoramaComposer::FramedExtent() const {
    TRect extent;
    bool first = true;
    for (const TImagePanoramaData& record : Records)
        if (record.Included && !IsEmptyPanoramaRect(record.Frame))
            Unite(extent, first, record.PlacedFrame());
    return extent;
}

// An empty global frame is replaced by the framed extent, so callers always read a frame that
// covers what would be composed.
const TRect& TPanoramaComposer::ReadGlobalFrame() {
    if (IsEmptyPanoramaRect(GlobalFrame))
        GlobalFrame = FramedExtent();
    return GlobalFrame;
}

// Frames are only narrowed, never widened, in image-relative coordinates, e.g. Left 100 with
// global Left 150 sets Frame.Left to 50; the global frame is cleared afterwards in every case.
void TPanoramaComposer::ApplyGlobalFrame() {
    if (!IsEmptyPanoramaRect(GlobalFrame)) {
        for (TImagePanoramaData& record : Records) {
            if (!record.Included)
                continue;
            if (record.Left + record.Frame.Left < GlobalFrame.Left)
                record.Frame.Left = GlobalFrame.Left - record.Left;
            if (record.Top + record.Frame.Top < GlobalFrame.Top)
                record.Frame.Top = GlobalFrame.Top - record.Top;
            if (GlobalFrame.Right < record.Left + record.Frame.Right)
                record.Frame.Right = GlobalFrame.Right - record.Left;
            if (GlobalFrame.Bottom < record.Top + record.Frame.Bottom)
                record.Frame.Bottom = GlobalFrame.Bottom - record.Top;
        }
    }
    GlobalFrame = TRect{};
}

// The rotation moves the record at position to the front and shifts the ones before it back by
// one; position 0 and out-of-range positions change nothing.
void TPanoramaComposer::BringToFront(int position) {
    if (position <= 0 || position >= int(Records.size()))
        return;
    std::rotate(Records.begin(), Records.begin() + position, Records.begin() + position + 1);
}

// An excluded record moves to the end of Records and an included one moves to the front, where
// Compose gives it priority.
void TPanoramaComposer::SetIncluded(int position, bool included) {
    if (position < 0 || position >= int(Records.size()))
        return;
    Records[std::size_t(position)].Included = included;
    if (included)
        BringToFront(position);
    else
        std::rotate(Records.begin() + position, Records.begin() + position + 1, Records.end());
}

// result is cleared first, so every failure returns without an image; the output takes its format
// and colour table from the front record.
int32_t TPanoramaComposer::Compose(std::unique_ptr<TDIBImage>& result) const {
    result.reset();
    const TRect extent = FramedExtent();
    if (Records.empty() || IsEmptyPanoramaRect(extent))
        return PanoramaNothingIncluded;
    if (Records.front().Header == nullptr)
        return PanoramaNoMemory;
    const BITMAPINFOHEADER& frontHeader = *Records.front().Header;
    const uint16_t depth = frontHeader.biBitCount;
    if (depth % 8 != 0)
        return PanoramaNoMemory;

    // The front image's header and colour table, sized to the extent.
    const uint64_t headerSize = dib::HeaderSize(frontHeader);
    std::vector<uint8_t> headerBytes(headerSize);
    std::memcpy(headerBytes.data(), &frontHeader, headerSize);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(headerBytes.data());
    // A positive height keeps the result bottom-up, like the row arithmetic below expects;
    // biSizeImage stays 0 for the check and is filled in after it.
    header->biWidth = extent.Right - extent.Left;
    header->biHeight = extent.Bottom - extent.Top;
    header->biSizeImage = 0;
    if (!dib::IsUsableHeader(*header))
        return PanoramaNoMemory;
    header->biSizeImage = uint32_t(dib::ImageSize(*header));
    auto image = std::make_unique<TDIBImage>();
    // A fresh section is zero-filled: canvas no frame covers stays black.
    if (!image->CreateSection(reinterpret_cast<const BITMAPINFO*>(header)))
        return PanoramaNoMemory;

    // Front to back, each pixel is copied once, from the first record that
    // covers it; the result is the same as drawing the records from the back
    // to the front, without copying the overlaps again and again.
    struct TSource {
        const TImagePanoramaData* Record;
        TRect Placed;
        std::size_t Stride;
    };
    std::vector<TSource> sources;
    // Sources keep the order of Records, front first; included records with another bit depth are
    // left out of the result.
    for (const TImagePanoramaData& record : Records) {
        if (!record.Included || record.Header == nullptr || record.Bits == nullptr ||
            record.Header->biBitCount != depth)
            continue;
        const TRect placed = record.PlacedPixels();
        if (!IsEmptyPanoramaRect(placed))
            sources.push_back(TSource{&record, placed, std::size_t(dib::Stride(*record.Header))});
    }
    const std::size_t pixelBytes = depth / 8;
    // Rows are a half-open range of result rows; each call has its own span lists and writes only
    // its own rows, so blocks can run concurrently.
    const auto composeRows = [&](int32_t first, int32_t last) {
        if (last <= first)
            return;
        // Bottom-up rows: the block's memory runs from its last row to its first.
        platform::PrefaultForWriting(image->Row(last - 1), std::size_t(last - first) * image->Stride());
        std::vector<TSpan> covered;
        std::vector<TSpan> visible;
        for (int32_t row = first; row < last; ++row) {
            const int32_t y = extent.Top + row;
            uint8_t* target = image->Row(row);
            // For each row, covered holds the canvas x spans already filled by records in front of
            // the current one.
            covered.clear();
            for (const TSource& source : sources) {
                if (y < source.Placed.Top || y >= source.Placed.Bottom)
                    continue;
                const TImagePanoramaData& record = *source.Record;
                // Bottom-up rows: image row y - Top lies at index height - 1 - (y - Top).
                const uint8_t* sourceRow =
                    record.Bits + std::size_t(record.Height() - 1 - (y - record.Top)) * source.Stride;
                // The parts of this record's span that no record in front covers.
                visible.clear();
                // E.g. placed 0..100 with covered [20,40) and [60,120) gives visible [0,20) and
                // [40,60); the sorted order lets the loop stop at the first span past the right
                // edge.
                int32_t from = source.Placed.Left;
                for (const TSpan& c : covered) {
                    if (c.End <= from)
                        continue;
                    if (c.Begin >= source.Placed.Right)
                        break;
                    if (c.Begin > from)
                        visible.push_back(TSpan{from, c.Begin});
                    from = std::max(from, c.End);
                }
                if (from < source.Placed.Right)
                    visible.push_back(TSpan{from, source.Placed.Right});
                for (const TSpan& part : visible)
                    std::memcpy(target + std::size_t(part.Begin - extent.Left) * pixelBytes,
                                sourceRow + std::size_t(part.Begin - record.Left) * pixelBytes,
                                std::size_t(part.End - part.Begin) * pixelBytes);
                // The whole placed span is marked, not only its visible parts, so records behind
                // it are hidden there.
                Cover(covered, TSpan{source.Placed.Left, source.Placed.Right});
            }
        }
    };

    const int32_t rows = image->Height();
    // The thread count comes from the pixel count, so small results are composed on the calling
    // thread.
    const int threads = parallelrows::ThreadCount(int64_t(image->Width()) * rows);
    if (threads <= 1) {
        composeRows(0, rows);
    } else {
        // Block b covers rows First(b) up to First(b + 1), so the blocks share no rows.
        const parallelrows::TRowBlocks blocks = parallelrows::CutRows(0, rows, threads);
        parallelrows::ForEachBlock(blocks.Count, threads,
                                   [&](int block) { composeRows(blocks.First(block), blocks.First(block + 1)); });
    }
    result = std::move(image);
    return PanoramaDone;
}

// With fit the image keeps its aspect ratio inside the target box, otherwise it is stretched to
// fill it; the thumbnail is cleared first, so every failure leaves it empty.
bool MakeThumbnail(const BITMAPINFOHEADER* header, const uint8_t* bits, int32_t targetWidth, int32_t targetHeight,
                   int horizontalAlign, int verticalAlign, bool fit, TThumbnail& thumbnail) {
    thumbnail = TThumbnail{};
    if (header == nullptr || bits == nullptr || header->biWidth <= 0 || header->biHeight <= 0 || targetWidth <= 0 ||
        targetHeight <= 0)
        return false;
    int32_t drawnWidth = targetWidth;
    int32_t drawnHeight = targetHeight;
    if (fit) {
        const long double scale = std::min(static_cast<long double>(targetWidth) / header->biWidth,
                                           static_cast<long double>(targetHeight) / header->biHeight);
        // E.g. a 400x200 image in a 100x100 box scales by min(0.25, 0.5), so 100x50 is drawn, and
        // centring it vertically puts its top at 25.
        drawnWidth = int32_t(Round(header->biWidth * scale));
        drawnHeight = int32_t(Round(header->biHeight * scale));
    }
    const auto offset = [](int align, int32_t target, int32_t drawn) {
        switch (align) {
        case ThumbnailAlignEnd:
            return target - drawn;
        case ThumbnailAlignCentre:
            return (target - drawn) / 2;
        default:
            return 0;
        }
    };
    const int32_t left = offset(horizontalAlign, targetWidth, drawnWidth);
    const int32_t top = offset(verticalAlign, targetHeight, drawnHeight);

    // The source is only lent to the wrapper: released without being freed.
    std::unique_ptr<TDIBImage> scaled;
    {
        TDIBImage source;
        source.Attach(const_cast<BITMAPINFOHEADER*>(header), const_cast<uint8_t*>(bits));
        const int32_t code = ResizeImage(source, drawnWidth, drawnHeight, nullptr, scaled);
        source.Release(false);
        if (code != GeometryDone || !scaled)
            return false;
    }

    // The thumbnail is always a 24-bit bitmap of the full target size; pixels outside the drawn
    // rectangle stay as the fresh section leaves them.
    BITMAPINFOHEADER bitmapHeader{};
    bitmapHeader.biSize = sizeof(BITMAPINFOHEADER);
    bitmapHeader.biWidth = targetWidth;
    bitmapHeader.biHeight = targetHeight;
    bitmapHeader.biPlanes = 1;
    bitmapHeader.biBitCount = 24;
    auto bitmap = std::make_unique<TDIBImage>();
    if (!bitmap->CreateSection(reinterpret_cast<const BITMAPINFO*>(&bitmapHeader)))
        return false;
    // Pixels that fall outside the target or that ReadDibPixel cannot read are skipped and left
    // unwritten.
    for (int32_t y = 0; y < drawnHeight; ++y) {
        const int32_t ty = top + y;
        if (ty < 0 || ty >= targetHeight)
            continue;
        uint8_t* row = bitmap->Row(ty);
        for (int32_t x = 0; x < drawnWidth; ++x) {
            const int32_t tx = left + x;
            TColorTriple colour;
            if (tx >= 0 && tx < targetWidth && ReadDibPixel(*scaled, x, y, colour))
                std::memcpy(row + 3 * std::size_t(tx), &colour, 3);
        }
    }
    thumbnail.Bitmap = std::move(bitmap);
    // Drawn is the part of the bitmap the image occupies, in bitmap coordinates.
    thumbnail.Drawn = TRect{left, top, left + drawnWidth, top + drawnHeight};
    return true;
}
