// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of building a correction: which pixels give the points, when
// the user is asked, which channel is damped, whether gamma applies, and the
// curves of layer-area colours.

#include "engine/Measurements.h"
#include "engine/TestImages.h"
#include "mainwin/CorrectionBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testimages::SetPixel;

// Answers as told and counts what was asked.
class TScriptedQuestions : public TCorrectionQuestions {
public:
    void InformAreasNotUsed() override { ++Informed; }
    bool ConfirmBlackNearWhite() override {
        ++AskedBlackNearWhite;
        return GoOn;
    }
    bool ConfirmRegionColorMoved() override {
        ++AskedColorMoved;
        return GoOn;
    }
    TBackgroundAnswer AskBackground(TConfigSettings&) override {
        ++AskedBackground;
        return Background;
    }
    bool GoOn = true;
    TBackgroundAnswer Background = TBackgroundAnswer::Usual;
    int Informed = 0, AskedBlackNearWhite = 0, AskedColorMoved = 0, AskedBackground = 0;
};

TConfigSettings PhotoSettings() {
    TConfigSettings s{};
    s.WhiteLevel = 2;
    s.BlackLevel = 2;
    s.ContrastWhite = s.ContrastBlack = s.WhiteSheet = s.BlackPaint = 1;
    s.Gamma = 1.0f;
    s.SetBackgroundValue(1.0L);
    return s;
}

// A mid-gray picture with a graded set of bright and dark specks, so that the
// n-th brightest and darkest pixels differ for every n.
std::unique_ptr<TDIBImage> SpeckledImage() {
    auto image = testimages::Blank(32, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x)
            SetPixel(*image, x, y, ColorTriple(120, 110, 100));
    for (int i = 0; i < 12; ++i) {
        SetPixel(*image, 2 * i + 1, 3,
                 ColorTriple(uint8_t(250 - 3 * i), uint8_t(240 - 3 * i), uint8_t(230 - 3 * i)));
        SetPixel(*image, 2 * i + 1, 15,
                 ColorTriple(uint8_t(5 + 3 * i), uint8_t(10 + 3 * i), uint8_t(15 + 3 * i)));
    }
    return image;
}

struct TBuild {
    std::unique_ptr<TDIBImage> Image;
    TRefRegionList Regions;
    TRefRegionList Areas;
    TConfigSettings Settings = PhotoSettings();
    TToneTableList Tables;
    CorrectionParams Params;
    TScriptedQuestions Questions;
    TCorrectionTrace Trace;

    explicit TBuild(std::unique_ptr<TDIBImage> image) : Image(std::move(image)) {
        Params.AutoCorrection = true;
        Params.ToneTables = &Tables;
    }
    TBuildResult Run() {
        Tables.Clear();
        return BuildCorrectionParams({Image.get(), &Regions, &Areas, &Settings}, Questions, Params, nullptr,
                                     &Trace);
    }
};

TEST(CorrectionBuilder, SearchCountsByLevel) {
    const uint16_t whole[] = {2, 5, 5, 50, 100};
    const uint16_t withAreas[] = {2, 2, 2, 10, 30};
    for (uint8_t level = 0; level < 5; ++level) {
        EXPECT_EQ(SearchCount(level, false), whole[level]) << int(level);
        EXPECT_EQ(SearchCount(level, true), withAreas[level]) << int(level);
    }
}

TEST(CorrectionBuilder, SoftAutomaticSearchTakesFifthExtremesOfWholeImage) {
    TBuild b(SpeckledImage());
    ASSERT_EQ(b.Run(), TBuildResult::Built);
    EXPECT_TRUE(b.Trace.AutomaticSearch);
    EXPECT_EQ(b.Trace.BrightCount, 5);
    EXPECT_EQ(b.Trace.DarkCount, 5);
    // The fifth speck from each end.
    EXPECT_EQ(b.Trace.White, ColorTriple(238, 228, 218));
    EXPECT_EQ(b.Trace.Black, ColorTriple(17, 22, 27));
    EXPECT_EQ(b.Questions.Informed + b.Questions.AskedBlackNearWhite + b.Questions.AskedColorMoved, 0);
}

TEST(CorrectionBuilder, InternalAreaNarrowsTheSearchToTwoPixelsInside) {
    TBuild b(SpeckledImage());
    // Holds the specks at x = 9, 11, ..., 23 only.
    b.Areas.Add(testimages::MakeRegion(RegionInternalArea, TRect{8, 0, 24, 20}));
    ASSERT_EQ(b.Run(), TBuildResult::Built);
    EXPECT_TRUE(b.Trace.AreasTakePart);
    EXPECT_EQ(b.Trace.BrightCount, 2);
    EXPECT_EQ(b.Trace.DarkCount, 2);
    // Specks 4..11 lie inside; the second from each end is speck 5.
    EXPECT_EQ(b.Trace.White, ColorTriple(235, 225, 215));
    EXPECT_EQ(b.Trace.Black, ColorTriple(20, 25, 30));
}

TEST(CorrectionBuilder, NoAutomaticSearchWithoutAuto) {
    TBuild b(SpeckledImage());
    b.Params.AutoCorrection = false;
    ASSERT_EQ(b.Run(), TBuildResult::Built);
    EXPECT_FALSE(b.Trace.AutomaticSearch);
    EXPECT_EQ(b.Trace.White, ColorTriple(255, 255, 255));
    EXPECT_EQ(b.Trace.Black, ColorTriple(0, 0, 0));
    // The identity: nothing to correct.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(b.Params.SummaryTables[2][std::size_t(i)], i);
}

// The reference regions of a picture whose white region's brightest pixel and
// black region's darkest pixel are given.
std::unique_ptr<TBuild> WithReferenceRegions(TColorTriple white, TColorTriple black) {
    auto image = testimages::Blank(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            SetPixel(*image, x, y, x < 8 ? ColorTriple(white.R / 2, white.G / 2, white.B / 2) : black);
    SetPixel(*image, 3, 3, white);
    // The darkest of the black region is black itself; one brighter pixel.
    SetPixel(*image, 12, 3, ColorTriple(uint8_t(black.R + 20), uint8_t(black.G + 20), uint8_t(black.B + 20)));
    auto b = std::make_unique<TBuild>(std::move(image));
    b->Settings.WhiteLevel = b->Settings.BlackLevel = 1;
    b->Regions.Add(testimages::MakeRegion(RegionWhite, TRect{0, 0, 8, 8}));
    b->Regions.Add(testimages::MakeRegion(RegionBlack, TRect{8, 0, 16, 8}));
    return b;
}

TEST(CorrectionBuilder, BlackNearWhiteFromRegionsAsksBeforeGoingOn) {
    struct TCase {
        TColorTriple White, Black;
        bool Asked;
    } const cases[] = {
        {ColorTriple(200, 200, 200), ColorTriple(190, 10, 10), true},  // 190 > 0.9 x 200
        {ColorTriple(200, 200, 200), ColorTriple(180, 10, 10), false}, // exactly 0.9 x 200 is not above
        {ColorTriple(200, 100, 200), ColorTriple(10, 95, 10), true},   // any channel counts
    };
    for (const TCase& c : cases) {
        for (bool goOn : {true, false}) {
            auto bOwner = WithReferenceRegions(c.White, c.Black);
            TBuild& b = *bOwner;
            b.Questions.GoOn = goOn;
            const TBuildResult result = b.Run();
            EXPECT_EQ(b.Questions.AskedBlackNearWhite, c.Asked ? 1 : 0);
            EXPECT_EQ(b.Trace.White, c.White);
            EXPECT_EQ(b.Trace.Black, c.Black);
            EXPECT_EQ(result, c.Asked && !goOn ? TBuildResult::Abandoned : TBuildResult::Built);
        }
    }
}

TEST(CorrectionBuilder, AreasWithBothReferenceRegionsAreReportedUnused) {
    auto bOwner = WithReferenceRegions(ColorTriple(240, 240, 240), ColorTriple(10, 10, 10));
    TBuild& b = *bOwner;
    b.Areas.Add(testimages::MakeRegion(RegionExternalArea, TRect{0, 0, 2, 2}));
    ASSERT_EQ(b.Run(), TBuildResult::Built);
    EXPECT_EQ(b.Questions.Informed, 1);
    // A layer correction uses its mask, so areas play no part there.
    auto layerOwner = WithReferenceRegions(ColorTriple(240, 240, 240), ColorTriple(10, 10, 10));
    TBuild& layer = *layerOwner;
    layer.Areas.Add(testimages::MakeRegion(RegionExternalArea, TRect{0, 0, 2, 2}));
    layer.Params.UseMask = true;
    ASSERT_EQ(layer.Run(), TBuildResult::Built);
    EXPECT_EQ(layer.Questions.Informed, 0);
}

TEST(CorrectionBuilder, StrongBackgroundAsksAndDampsTheNarrowChannel) {
    struct TCase {
        TColorTriple Black;
        TBackgroundAnswer Answer;
        int Asked;
        TBuildResult Result;
        bool Damping;
    } const cases[] = {
        // All spreads 240: no background.
        {ColorTriple(10, 10, 10), TBackgroundAnswer::Special, 0, TBuildResult::Built, false},
        // Blue spread 100 of 240 (0.42): asked, blue damped.
        {ColorTriple(10, 10, 150), TBackgroundAnswer::Special, 1, TBuildResult::Built, true},
        {ColorTriple(10, 10, 150), TBackgroundAnswer::Usual, 1, TBuildResult::Built, false},
        {ColorTriple(10, 10, 150), TBackgroundAnswer::Cancel, 1, TBuildResult::Abandoned, false},
    };
    for (const TCase& c : cases) {
        auto bOwner = WithReferenceRegions(ColorTriple(250, 250, 250), c.Black);
        TBuild& b = *bOwner;
        b.Questions.Background = c.Answer;
        EXPECT_EQ(b.Run(), c.Result);
        EXPECT_EQ(b.Questions.AskedBackground, c.Asked);
        if (c.Asked) {
            EXPECT_EQ(b.Params.DampedChannel, DampedBlue);
        }
        EXPECT_EQ(b.Params.UseBackgroundDamping, c.Damping);
        if (c.Damping) {
            // The black point's blue is pulled down by the ramp at its brightest channel.
            EXPECT_EQ(b.Trace.Black.B, uint8_t(Round((long double)b.Params.DampingCurve[150] * 150)));
            EXPECT_EQ(b.Params.DampingCurve[250], 1.0f);
        }
    }
}

TEST(CorrectionBuilder, GammaOneLeavesBrightnessAlone) {
    for (float gamma : {1.0f, 0.99f}) {
        TBuild b(SpeckledImage());
        b.Settings.Gamma = gamma;
        ASSERT_EQ(b.Run(), TBuildResult::Built);
        EXPECT_EQ(b.Params.UseBrightnessCurve, gamma != 1.0f) << gamma;
        if (b.Params.UseBrightnessCurve) {
            EXPECT_LT(b.Params.BrightnessFactors[128], 1.0f);
        }
    }
}

TEST(CorrectionBuilder, GrayRegionStandsInForTheNearerPoint) {
    for (uint8_t level : {200, 40}) {
        auto image = testimages::Blank(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                SetPixel(*image, x, y, ColorTriple(level, uint8_t(level - 10), uint8_t(level - 20)));
        image->WhitePoint = ColorTriple(250, 250, 250);
        image->BlackPoint = ColorTriple(0, 0, 0);
        TBuild b(std::move(image));
        b.Params.AutoCorrection = false;
        b.Regions.Add(testimages::MakeRegion(RegionGray, TRect{0, 0, 8, 8}));
        ASSERT_EQ(b.Run(), TBuildResult::Built);
        const TColorTriple gray = ColorTriple(level, uint8_t(level - 10), uint8_t(level - 20));
        // The threshold is 0.3 of the image's range: 75.
        if (level > 75) {
            EXPECT_TRUE(b.Trace.GrayIsWhite);
            EXPECT_EQ(b.Trace.WhiteMapping.Source, gray);
            // A white sheet without contrast: neutral at the gray's brightest channel.
            EXPECT_EQ(b.Trace.WhiteMapping.Target, ColorTriple(level, level, level));
        } else {
            EXPECT_FALSE(b.Trace.GrayIsWhite);
            EXPECT_EQ(b.Trace.BlackMapping.Source, gray);
            EXPECT_EQ(b.Trace.BlackMapping.Target,
                      ColorTriple(uint8_t(level - 20), uint8_t(level - 20), uint8_t(level - 20)));
        }
    }
}

// The batch skips measuring a picture's own points when the build would not
// read them; with sheet and paint on, other points must change nothing.
TEST(CorrectionBuilder, ImagePointsMatterOnlyWithoutSheetOrPaint) {
    for (const bool sheetAndPaint : {true, false}) {
        SCOPED_TRACE(sheetAndPaint);
        std::vector<std::vector<TToneTable>> summaries;
        for (const uint8_t white : {uint8_t(250), uint8_t(200)}) {
            TBuild b(SpeckledImage());
            b.Settings.WhiteSheet = b.Settings.BlackPaint = sheetAndPaint;
            b.Image->WhitePoint = ColorTriple(white, white, uint8_t(white - 10));
            b.Image->BlackPoint = ColorTriple(20, uint8_t(255 - white), 10);
            ASSERT_EQ(b.Run(), TBuildResult::Built);
            summaries.push_back({b.Params.SummaryTables[0], b.Params.SummaryTables[1], b.Params.SummaryTables[2]});
        }
        EXPECT_EQ(summaries[0] == summaries[1], sheetAndPaint);
    }
    EXPECT_FALSE(ReadsImagePoints(PhotoSettings()));
    TConfigSettings noSheet = PhotoSettings();
    noSheet.WhiteSheet = 0;
    EXPECT_TRUE(ReadsImagePoints(noSheet));
}

TEST(CorrectionBuilder, PointMappingsWithoutSheetOrPaintMoveTheImagePoints) {
    // The image's white point seen through the tables that neutralise the
    // white point (200, 180, 160): red 200 -> 160, green 180 -> 160, blue 160.
    const TPointMapping w =
        WhitePointTables(ColorTriple(200, 180, 160), ColorTriple(200, 180, 160), false, true);
    EXPECT_EQ(w.Source, ColorTriple(200, 180, 160));
    EXPECT_EQ(w.Target, ColorTriple(255, 255, 255));
    const TPointMapping k = BlackPointTables(ColorTriple(30, 20, 10), ColorTriple(30, 20, 10), false, false);
    EXPECT_EQ(k.Source, ColorTriple(30, 20, 10));
    EXPECT_EQ(k.Target, ColorTriple(10, 10, 10));
}

TEST(CorrectionBuilder, LayerColourCurveSendsEachGroupToItsColour) {
    // Left half a bluish gray area, right half a reddish one; no reference
    // regions, so the points are white and black themselves.
    auto image = testimages::Blank(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            SetPixel(*image, x, y, x < 8 ? ColorTriple(100, 110, 130) : ColorTriple(150, 100, 90));
    TBuild b(std::move(image));
    b.Params.AutoCorrection = false;
    b.Settings.FromReferenceMode = 1; // colour and brightness: the targets as they are
    b.Regions.Add(testimages::MakeRegion(RegionLayerArea, TRect{0, 0, 8, 8}, RGBColor(120, 120, 120)));
    b.Regions.Add(testimages::MakeRegion(RegionLayerArea, TRect{8, 0, 16, 8}, RGBColor(140, 110, 100)));
    TRegionCurveRecord record;
    ASSERT_EQ(BuildCorrectionParams({b.Image.get(), &b.Regions, &b.Areas, &b.Settings}, b.Questions, b.Params,
                                    &record, &b.Trace),
              TBuildResult::Built);
    ASSERT_EQ(b.Tables.Count(), 2);
    EXPECT_EQ(b.Questions.AskedColorMoved, 0);
    // The first group's colour reaches its target through the first curve...
    const TToneTableBlock& first = *b.Tables[0];
    EXPECT_NEAR(first.Red[100], 120, 1);
    EXPECT_NEAR(first.Green[110], 120, 1);
    EXPECT_NEAR(first.Blue[130], 120, 1);
    // ...and the second group's, measured after the first curve, through both.
    EXPECT_TRUE(record.Present);
    EXPECT_EQ(record.TargetColor, ColorTriple(140, 110, 100));
    EXPECT_EQ(record.RegionColor, ColorTriple(150, 100, 90));
    EXPECT_NEAR(b.Params.SummaryTables[2][150], 140, 1);
    EXPECT_NEAR(b.Params.SummaryTables[1][100], 110, 1);
    EXPECT_NEAR(b.Params.SummaryTables[0][90], 100, 1);
}

TEST(CorrectionBuilder, LayerColourOutsideThePointsIsMovedOnlyWithConsent) {
    for (bool goOn : {true, false}) {
        // Red 250 lies above the top of the tone range, the image's own white
        // point 240, so the curve's middle point has to move below it.
        auto image = testimages::Blank(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                SetPixel(*image, x, y, ColorTriple(250, 120, 120));
        image->WhitePoint = ColorTriple(240, 240, 240);
        TBuild b(std::move(image));
        b.Params.AutoCorrection = false;
        b.Settings.WhiteSheet = 0;
        b.Settings.ContrastWhite = 0;
        b.Settings.FromReferenceMode = 1;
        b.Regions.Add(testimages::MakeRegion(RegionLayerArea, TRect{0, 0, 8, 8}, RGBColor(200, 120, 120)));
        b.Questions.GoOn = goOn;
        EXPECT_EQ(b.Run(), goOn ? TBuildResult::Built : TBuildResult::Abandoned);
        EXPECT_EQ(b.Questions.AskedColorMoved, 1);
    }
}

TEST(CorrectionBuilder, FilterRangesOnePerPixelRowByRow) {
    auto image = testimages::Random(10, 10, 7);
    TRefRegionList regions;
    auto region = std::make_unique<TRefRegion>();
    region->Left = 2;
    region->Top = 3;
    region->Right = 5;
    region->Bottom = 5;
    region->Kind = RegionLayerArea;
    regions.Add(std::move(region));
    std::vector<TLayerRange> ranges;
    ASSERT_TRUE(CollectFilterRanges(*image, regions, 10, ranges));
    ASSERT_EQ(ranges.size(), 6u);
    EXPECT_EQ(ranges[1], LayerRangeOf(*image, TRect{3, 3, 4, 4}, 10));
    EXPECT_EQ(ranges[3], LayerRangeOf(*image, TRect{2, 4, 3, 5}, 10));
    EXPECT_EQ(CollectLayerRanges(*image, regions, 10).size(), 1u);
}

} // namespace
