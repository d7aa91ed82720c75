// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Geometry.h"
#include "engine/TestImages.h"
#include "panorama/PanoramaData.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using testimages::Pixel;

// Images of one colour each, so that a result pixel tells whose it is.
std::unique_ptr<TDIBImage> Filled(int32_t width, int32_t height, TColorTriple colour) {
    // Every pixel is set, so a pixel in a composition shows which image it came from.
    auto image = testimages::Blank(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            testimages::SetPixel(*image, x, y, colour);
    return image;
}

std::vector<TPanoramaInput> Inputs(const std::vector<std::unique_ptr<TDIBImage>>& images) {
    // Inputs refer to each image's Info and Bits, so the images must outlive the inputs and any
    // composer built from them; names carry the input index.
    std::vector<TPanoramaInput> inputs;
    for (std::size_t i = 0; i < images.size(); ++i)
        inputs.push_back(TPanoramaInput{QStringLiteral("image%1.bmp").arg(i), images[i]->Info, images[i]->Bits});
    return inputs;
}

// The obvious way: black canvas as large as the framed extent, then every
// included record's frame painted pixel by pixel from the back to the front.
std::unique_ptr<TDIBImage> ReferenceCompose(const TPanoramaComposer& composer,
                                            const std::vector<std::unique_ptr<TDIBImage>>& images) {
    // Records[0] is the front, so painting from rbegin lets the front record be painted last and
    // win. Frame pixel (x, y) lands at Left + x - e.Left; blue at Left 3 with frame column 4 lands
    // at canvas 7, result column 0.
    const TRect e = composer.FramedExtent();
    auto result = testimages::Blank(e.Right - e.Left, e.Bottom - e.Top);
    for (auto it = composer.Records.rbegin(); it != composer.Records.rend(); ++it) {
        if (!it->Included)
            continue;
        // Records get reordered by stacking, so the source image is found by Index, not by
        // position.
        const TDIBImage& source = *images[std::size_t(it->Index)];
        for (int32_t y = it->Frame.Top; y < it->Frame.Bottom; ++y)
            for (int32_t x = it->Frame.Left; x < it->Frame.Right; ++x)
                testimages::SetPixel(*result, it->Left + x - e.Left, it->Top + y - e.Top, Pixel(source, x, y));
    }
    return result;
}

const TColorTriple Red = ColorTriple(255, 0, 0);
const TColorTriple Blue = ColorTriple(0, 0, 255);
const TColorTriple Black = ColorTriple(0, 0, 0);

} // namespace

TEST(PanoramaComposer, StartsWithEachImageStepped20PixelsInInputOrder) {
    std::vector<std::unique_ptr<TDIBImage>> images;
    images.push_back(testimages::Blank(30, 20));
    images.push_back(testimages::Blank(10, 40));
    images.push_back(testimages::Blank(5, 5));
    const TPanoramaComposer composer(Inputs(images));
    ASSERT_EQ(composer.Records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const TImagePanoramaData& record = composer.Records[std::size_t(i)];
        EXPECT_EQ(record.Index, i);
        EXPECT_EQ(record.Left, 20 * i);
        EXPECT_EQ(record.Top, 20 * i);
        EXPECT_EQ(record.Frame, (TRect{0, 0, images[std::size_t(i)]->Width(), images[std::size_t(i)]->Height()}));
        EXPECT_TRUE(record.Included);
    }
    EXPECT_EQ(composer.Records[1].Name, QStringLiteral("image1.bmp"));
    // Image 0 covers (0,0)-(30,20), image 1 (20,20)-(30,60), image 2 (40,40)-(45,45); their union
    // is (0,0)-(45,60).
    EXPECT_EQ(composer.Extent(), (TRect{0, 0, 45, 60}));
    EXPECT_EQ(composer.Zoom, 1);
}

TEST(PanoramaComposer, OverlapGoesToTheFrontAndUncoveredCanvasIsBlack) {
    std::vector<std::unique_ptr<TDIBImage>> images;
    images.push_back(Filled(4, 3, Red));
    images.push_back(Filled(4, 3, Blue));
    TPanoramaComposer composer(Inputs(images));
    // Red spans x 2..6, y 0..3 and blue x 0..4, y 2..5: a 6 x 5 canvas overlapping at x 2..4, y
    // 2..3.
    composer.Records[0].Left = 2;
    composer.Records[0].Top = 0;
    composer.Records[1].Left = 0;
    composer.Records[1].Top = 2;
    std::unique_ptr<TDIBImage> result;
    ASSERT_EQ(composer.Compose(result), PanoramaDone);
    ASSERT_EQ(result->Width(), 6);
    ASSERT_EQ(result->Height(), 5);
    // Red is in front; the blue image shows only where red does not lie.
    EXPECT_EQ(Pixel(*result, 2, 2), Red);
    EXPECT_EQ(Pixel(*result, 3, 2), Red);
    EXPECT_EQ(Pixel(*result, 1, 2), Blue);
    EXPECT_EQ(Pixel(*result, 3, 3), Blue);
    // (0, 0) lies left of red and above blue; (5, 4) is below red and right of blue.
    EXPECT_EQ(Pixel(*result, 0, 0), Black);
    EXPECT_EQ(Pixel(*result, 5, 4), Black);

    // Selecting the blue image brings it to the front.
    composer.BringToFront(1);
    ASSERT_EQ(composer.Compose(result), PanoramaDone);
    EXPECT_EQ(Pixel(*result, 2, 2), Blue);
    // (4, 1) lies in red only, so red stays visible behind blue.
    EXPECT_EQ(Pixel(*result, 4, 1), Red);
}

TEST(PanoramaComposer, AFrameLeftOfAllOthersSetsTheLeftEdge) {
    std::vector<std::unique_ptr<TDIBImage>> images;
    images.push_back(Filled(10, 10, Red));
    images.push_back(Filled(10, 10, Blue));
    TPanoramaComposer composer(Inputs(images));
    // Red at (20, 0) framed to its middle, blue at (3, 5) framed to columns 4..6.
    composer.Records[0].Left = 20;
    composer.Records[0].Top = 0;
    composer.Records[0].Frame = TRect{2, 2, 8, 8};
    composer.Records[1].Left = 3;
    composer.Records[1].Top = 5;
    composer.Records[1].Frame = TRect{4, 0, 7, 10};
    // Red's frame maps to canvas x 22..28, y 2..8 and blue's to x 7..10, y 5..15; their union is
    // (7,2)-(28,15).
    EXPECT_EQ(composer.FramedExtent(), (TRect{7, 2, 28, 15}));
    std::unique_ptr<TDIBImage> result;
    ASSERT_EQ(composer.Compose(result), PanoramaDone);
    EXPECT_TRUE(testimages::SamePixels(*result, *ReferenceCompose(composer, images)));
    // Result (0, 3) is canvas (7, 5), blue's first pixel; (0, 2) is canvas (7, 4), above blue and
    // left of red.
    EXPECT_EQ(Pixel(*result, 0, 3), Blue);
    EXPECT_EQ(Pixel(*result, 0, 2), Black);
    // Result (15, 0) is canvas (22, 2), red's framed corner; (10, 0) is canvas (17, 2), between
    // the two.
    EXPECT_EQ(Pixel(*result, 15, 0), Red);
    EXPECT_EQ(Pixel(*result, 10, 0), Black);
}

TEST(PanoramaComposer, NothingIncludedGivesNoImage) {
    std::vector<std::unique_ptr<TDIBImage>> images;
    images.push_back(Filled(4, 4, Red));
    images.push_back(Filled(4, 4, Blue));
    TPanoramaComposer composer(Inputs(images));
    // Excluding a record moves it to the back, so the second call at position 0 reaches blue, and
    // both end up excluded.
    composer.SetIncluded(0, false);
    composer.SetIncluded(0, false);
    EXPECT_TRUE(IsEmptyPanoramaRect(composer.FramedExtent()));
    // A non-null result beforehand shows that Compose resets it when nothing is included.
    auto result = testimages::Blank(1, 1);
    EXPECT_EQ(composer.Compose(result), PanoramaNothingIncluded);
    EXPECT_EQ(result, nullptr);
}

TEST(PanoramaComposer, ResultTakesTheFrontImagesHeader) {
    std::vector<std::unique_ptr<TDIBImage>> images;
    images.push_back(Filled(4, 4, Red));
    images.push_back(Filled(4, 4, Blue));
    // Different resolutions tell whose header the result copies; after BringToFront(1) it must be
    // blue's.
    images[0]->Info->biXPelsPerMeter = 3780;
    images[1]->Info->biXPelsPerMeter = 11811;
    TPanoramaComposer composer(Inputs(images));
    composer.BringToFront(1);
    std::unique_ptr<TDIBImage> result;
    ASSERT_EQ(composer.Compose(result), PanoramaDone);
    EXPECT_EQ(result->Info->biXPelsPerMeter, 11811);
    EXPECT_EQ(result->BitCount(), 24);
    // The source images are only read.
    EXPECT_EQ(Pixel(*images[0], 0, 0), Red);
    EXPECT_EQ(images[0]->Width(), 4);
}

// Random arrangements against the back-to-front reference, one large enough
// for the composition to share its rows between threads.
TEST(PanoramaComposer, RandomArrangementsMatchTheReference) {
    struct TCase {
        int Count;
        int32_t MinSide;
        int32_t MaxSide;
        unsigned Seed;
    };
    for (const TCase& c : {TCase{2, 1, 17, 1}, TCase{3, 1, 33, 2}, TCase{4, 1, 9, 3}, TCase{5, 1, 40, 4},
                           TCase{3, 1500, 1700, 5}}) {
        SCOPED_TRACE(c.Seed);
        std::mt19937 random(c.Seed);
        // Draws from 0 to n - 1, and 0 when n is not positive, so empty ranges never take a modulo
        // by zero.
        const auto upTo = [&random](int32_t n) { return n > 0 ? int32_t(random() % uint32_t(n)) : 0; };
        std::vector<std::unique_ptr<TDIBImage>> images;
        for (int i = 0; i < c.Count; ++i)
            images.push_back(testimages::Random(c.MinSide + upTo(c.MaxSide - c.MinSide + 1),
                                                c.MinSide + upTo(c.MaxSide - c.MinSide + 1), c.Seed * 10 + unsigned(i)));
        TPanoramaComposer composer(Inputs(images));
        for (TImagePanoramaData& record : composer.Records) {
            record.Left = upTo(c.MaxSide);
            record.Top = upTo(c.MaxSide);
            // Frames are never empty: left < width, and right = width - upTo((width - left) / 2)
            // stays above left; large images keep left and top within their first eighth.
            const int32_t left = upTo(record.Width() / (c.MinSide > 1 ? 8 : 1));
            const int32_t top = upTo(record.Height() / (c.MinSide > 1 ? 8 : 1));
            record.Frame = TRect{left, top, record.Width() - upTo((record.Width() - left) / 2),
                                 record.Height() - upTo((record.Height() - top) / 2)};
        }
        // With four or five images the last record is excluded, so excluded records are also
        // checked.
        composer.SetIncluded(c.Count - 1, c.Count < 4);
        // Puts a middle image in front so that stacking differs from input order.
        composer.BringToFront(c.Count / 2);
        std::unique_ptr<TDIBImage> result;
        ASSERT_EQ(composer.Compose(result), PanoramaDone);
        // Built after Compose from the same Records, so both paint the same final order and
        // frames.
        const auto expected = ReferenceCompose(composer, images);
        EXPECT_EQ(result->Width(), expected->Width());
        EXPECT_EQ(result->Height(), expected->Height());
        EXPECT_TRUE(testimages::SamePixels(*result, *expected));
    }
}

TEST(PanoramaComposer, GlobalFrameIsReadAsTheFramedExtentAndAppliedToIncludedRecords) {
    std::vector<std::unique_ptr<TDIBImage>> images;
    images.push_back(Filled(50, 40, Red));
    images.push_back(Filled(30, 30, Blue));
    images.push_back(Filled(20, 20, Blue));
    TPanoramaComposer composer(Inputs(images));
    // Records at (0, 0), (20, 20) and (40, 40); the last is left out.
    composer.SetIncluded(2, false);
    composer.Records[0].Frame = TRect{5, 0, 50, 40};
    // Record 0 contributes (5,0)-(50,40) and record 1, 30 x 30 at (20,20), (20,20)-(50,50);
    // excluded record 2 at (40,40) adds nothing, giving (5,0)-(50,50).
    EXPECT_EQ(composer.ReadGlobalFrame(), (TRect{5, 0, 50, 50}));
    composer.GlobalFrame = TRect{10, 4, 45, 30};
    composer.ApplyGlobalFrame();
    EXPECT_EQ(composer.Records[0].Frame, (TRect{10, 4, 45, 30}));
    // The frame is taken in canvas terms and shifted into each image: canvas (20,20)-(45,30)
    // inside record 1 becomes (0,0)-(25,10). Excluded record 2 is left whole, and applying clears
    // GlobalFrame.
    EXPECT_EQ(composer.Records[1].Frame, (TRect{0, 0, 25, 10}));
    EXPECT_EQ(composer.Records[2].Frame, (TRect{0, 0, 20, 20}));
    EXPECT_TRUE(IsEmptyPanoramaRect(composer.GlobalFrame));

    // A record wholly outside the frame is trimmed away and adds nothing.
    composer.GlobalFrame = TRect{0, 0, 15, 15};
    composer.ApplyGlobalFrame();
    EXPECT_TRUE(IsEmptyPanoramaRect(composer.Records[1].Frame));
    // Record 0 becomes (10,4)-(15,15) and record 1 is empty, so the extent and the result are 5 x
    // 11.
    EXPECT_EQ(composer.FramedExtent(), (TRect{10, 4, 15, 15}));
    std::unique_ptr<TDIBImage> result;
    ASSERT_EQ(composer.Compose(result), PanoramaDone);
    EXPECT_EQ(result->Width(), 5);
    EXPECT_EQ(result->Height(), 11);
}

TEST(PanoramaComposer, StackingOrderFollowsSelectionAndInclusion) {
    std::vector<std::unique_ptr<TDIBImage>> images;
    for (int i = 0; i < 4; ++i)
        images.push_back(testimages::Blank(2, 2));
    TPanoramaComposer composer(Inputs(images));
    // Lists image indices from front to back.
    const auto order = [&composer] {
        std::vector<int32_t> indices;
        for (const TImagePanoramaData& record : composer.Records)
            indices.push_back(record.Index);
        return indices;
    };
    // Find maps an image index to its position, returning -1 when absent; excluding sends a record
    // to the back, re-including brings it to the front, and Current() is the front record.
    composer.BringToFront(composer.Find(2));
    EXPECT_EQ(order(), (std::vector<int32_t>{2, 0, 1, 3}));
    composer.SetIncluded(composer.Find(2), false);
    EXPECT_EQ(order(), (std::vector<int32_t>{0, 1, 3, 2}));
    composer.SetIncluded(composer.Find(2), true);
    EXPECT_EQ(order(), (std::vector<int32_t>{2, 0, 1, 3}));
    EXPECT_EQ(composer.Current()->Index, 2);
    EXPECT_EQ(composer.Find(7), -1);
}

TEST(PanoramaZoom, StepsAndLimits) {
    struct TCase {
        int From;
        int In;
        int Out;
    };
    // Positive n means n:1 and negative n means 1:n; going out from 1 skips -1 straight to -2 and
    // coming in from -2 goes to 1, and 16 and -16 are the limits.
    for (const TCase& c : {TCase{1, 2, -2}, TCase{-2, 1, -3}, TCase{2, 3, 1}, TCase{16, 16, 15}, TCase{-16, -15, -16},
                           TCase{-3, -2, -4}}) {
        SCOPED_TRACE(c.From);
        EXPECT_EQ(PanoramaZoomIn(c.From), c.In);
        EXPECT_EQ(PanoramaZoomOut(c.From), c.Out);
    }
    // 0 and -1 become 1, and anything beyond ±16 is clamped to it.
    for (const auto& [given, stored] : {std::pair{0, 1}, {-1, 1}, {17, 16}, {-40, -16}, {5, 5}, {-5, -5}})
        EXPECT_EQ(NormalizePanoramaZoom(given), stored) << given;
}

TEST(PanoramaZoom, MappingBetweenCanvasAndWindow) {
    // At 1:3 canvas x 10 shows at window x 3, which stands for canvas x 9.
    EXPECT_EQ(CanvasToWindow(10, -3, 0), 3);
    EXPECT_EQ(WindowToCanvas(3, -3, 0), 9);
    // The last argument is a window-pixel offset applied after scaling: 10 / 3 = 3, minus 2 gives
    // 1, and back (1 + 2) * 3 = 9. At 4:1, 10 * 4 - 8 = 32 and (35 + 8) / 4 = 10.
    EXPECT_EQ(CanvasToWindow(10, -3, 2), 1);
    EXPECT_EQ(WindowToCanvas(1, -3, 2), 9);
    EXPECT_EQ(CanvasToWindow(10, 4, 8), 32);
    EXPECT_EQ(WindowToCanvas(35, 4, 8), 10);
    // Each edge is mapped on its own with the same rounding down: 31 / 3 - 1 = 9 and 41 / 3 - 2 =
    // 11.
    EXPECT_EQ(CanvasToWindow(TRect{10, 20, 31, 41}, -3, TPoint{1, 2}),
              (TRect{2, 4, 9, 11}));
    // At 2:1, (2 + 1) / 2 = 1, (4 + 2) / 2 = 3, (9 + 1) / 2 = 5 and (11 + 2) / 2 = 6.
    EXPECT_EQ(WindowToCanvas(TRect{2, 4, 9, 11}, 2, TPoint{1, 2}), (TRect{1, 3, 5, 6}));
}

TEST(PanoramaThumbnail, FitsCentredOrStretches) {
    auto image = testimages::Random(64, 32, 7);
    TThumbnail thumbnail;
    ASSERT_TRUE(MakeThumbnail(image->Info, image->Bits, 32, 32, ThumbnailAlignCentre, ThumbnailAlignCentre, true,
                              thumbnail));
    // Keeping the aspect ratio, 64 x 32 fits 32 x 32 as 32 x 16, centred at rows 8..24; the rest
    // stays black.
    EXPECT_EQ(thumbnail.Drawn, (TRect{0, 8, 32, 24}));
    ASSERT_EQ(thumbnail.Bitmap->Width(), 32);
    ASSERT_EQ(thumbnail.Bitmap->Height(), 32);
    std::unique_ptr<TDIBImage> scaled;
    // The drawn part must equal ResizeImage's 32 x 16 output pixel for pixel, so the thumbnail
    // scales the same way.
    ASSERT_EQ(ResizeImage(*image, 32, 16, nullptr, scaled), GeometryDone);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(Pixel(*thumbnail.Bitmap, x, y + 8), Pixel(*scaled, x, y)) << x << "," << y;
    EXPECT_EQ(Pixel(*thumbnail.Bitmap, 0, 0), Black);
    EXPECT_EQ(Pixel(*thumbnail.Bitmap, 31, 31), Black);

    // End alignment puts the 16 rows at the bottom; without keeping the aspect the image is
    // stretched over all 32 x 32.
    ASSERT_TRUE(MakeThumbnail(image->Info, image->Bits, 32, 32, ThumbnailAlignEnd, ThumbnailAlignEnd, true, thumbnail));
    EXPECT_EQ(thumbnail.Drawn, (TRect{0, 16, 32, 32}));
    ASSERT_TRUE(MakeThumbnail(image->Info, image->Bits, 32, 32, ThumbnailAlignStart, ThumbnailAlignStart, false,
                              thumbnail));
    EXPECT_EQ(thumbnail.Drawn, (TRect{0, 0, 32, 32}));

    // An image that would shrink to no rows at all gets no thumbnail.
    auto thin = testimages::Blank(1000, 1);
    EXPECT_FALSE(MakeThumbnail(thin->Info, thin->Bits, 32, 32, ThumbnailAlignCentre, ThumbnailAlignCentre, true,
                               thumbnail));
    // On failure Bitmap is reset to null, not left from the previous call.
    EXPECT_EQ(thumbnail.Bitmap, nullptr);
}
