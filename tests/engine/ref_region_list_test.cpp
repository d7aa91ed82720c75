// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Lists.h"
#include "engine/TestImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testimages::MakeRegion;

// Builds a region with MakeRegion and adds it in one call. It returns the pointer that Add gives
// back, so tests can compare it with list entries and with what GetActive returns. The rect and
// colour default to empty and zero for tests that only care about the kind.
TRefRegion* AddRegion(TRefRegionList& list, uint8_t kind, TRect rect = {}, TColorRef color = 0) {
    return list.Add(MakeRegion(kind, rect, color));
}

TEST(RefRegionList, PutUniqueReplacesTheSameKindOnly) {
    TRefRegionList list;
    AddRegion(list, RegionLayerArea);
    // The -1 sentinel shows whether PutUnique wrote to oldRect. The next check expects it
    // unchanged when no region of that kind was there yet.
    TRect oldRect{-1, -1, -1, -1};
    EXPECT_FALSE(list.PutUnique(MakeRegion(RegionWhite, {1, 2, 3, 4}), oldRect));
    EXPECT_EQ(oldRect, (TRect{-1, -1, -1, -1}));
    EXPECT_FALSE(list.PutUnique(MakeRegion(RegionBlack, {5, 6, 7, 8}), oldRect));

    // A second White region is expected to replace the first. PutUnique returns true and hands
    // back the old rect {1, 2, 3, 4} through oldRect.
    EXPECT_TRUE(list.PutUnique(MakeRegion(RegionWhite, {10, 20, 30, 40}), oldRect));
    EXPECT_EQ(oldRect, (TRect{1, 2, 3, 4}));
    // Three entries prove the replacement added nothing. The expected order puts the replaced
    // White region first, Black second and the LayerArea region added through Add last.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0]->Kind, RegionWhite);
    EXPECT_EQ(list[0]->Rect(), (TRect{10, 20, 30, 40}));
    EXPECT_EQ(list[1]->Kind, RegionBlack);
    EXPECT_EQ(list[2]->Kind, RegionLayerArea);
    // FindKind is expected to return the stored pointer itself, and nullptr when no region of that
    // kind is in the list.
    EXPECT_EQ(list.FindKind(RegionBlack), list[1]);
    EXPECT_EQ(list.FindKind(RegionGray), nullptr);
}

// SetActive returns the region that lost the active state and so must be repainted. It returns
// nullptr when there was none. The old region's Active flag is cleared.
TEST(RefRegionList, ActiveItemAndWhatToRepaint) {
    TRefRegionList list;
    TRefRegion* a = AddRegion(list, RegionLayerArea);
    TRefRegion* b = AddRegion(list, RegionLayerArea);
    EXPECT_EQ(list.GetActive(), nullptr);
    EXPECT_EQ(list.SetActive(a), nullptr);
    EXPECT_EQ(list.GetActive(), a);
    EXPECT_EQ(list.SetActive(b), a);
    EXPECT_FALSE(a->Active);
    // Activating b again returns nullptr, because no other region changed state. b keeps its
    // Active flag.
    EXPECT_EQ(list.SetActive(b), nullptr);
    EXPECT_TRUE(b->Active);
    // ClearActive returns the region it deactivated. A second call finds nothing active and
    // returns nullptr.
    EXPECT_EQ(list.ClearActive(), b);
    EXPECT_EQ(list.GetActive(), nullptr);
    EXPECT_EQ(list.ClearActive(), nullptr);
}

// Only LayerArea regions are numbered, by colour in order of first appearance. For green, red,
// green, blue, red, green becomes 0, red 1 and blue 2, giving 3 groups. The White region at index
// 0 is also red but of another kind, so red does not become group 0, and its GroupIndex of 42 must
// survive.
TEST(RefRegionList, NumberGroupsByFirstAppearanceOfColour) {
    TRefRegionList list;
    const TColorRef red = RGBColor(255, 0, 0), green = RGBColor(0, 255, 0), blue = RGBColor(0, 0, 255);
    AddRegion(list, RegionWhite, {}, red);
    for (TColorRef color : {green, red, green, blue, red})
        AddRegion(list, RegionLayerArea, {}, color);
    list[0]->GroupIndex = 42;

    EXPECT_EQ(list.NumberGroups(RegionLayerArea), 3);
    std::vector<int32_t> groups;
    for (int i = 1; i < list.Count(); ++i)
        groups.push_back(list[i]->GroupIndex);
    EXPECT_EQ(groups, (std::vector<int32_t>{0, 1, 0, 2, 1}));
    EXPECT_EQ(list[0]->GroupIndex, 42);
    // With no region of the asked kind, the expected group count is 0.
    EXPECT_EQ(list.NumberGroups(RegionGray), 0);
}

// White, Black and Gray are expected to be labelled W, B and G. LayerArea regions are numbered
// from 1, counting only LayerAreas, so the other kinds between them do not shift the numbers.
// Internal and external areas both show as A.
TEST(RefRegionList, LabelsNumberLayerAreasInListOrder) {
    TRefRegionList list;
    for (uint8_t kind : {RegionWhite, RegionLayerArea, RegionBlack, RegionLayerArea, RegionGray,
                         RegionLayerArea, RegionInternalArea, RegionExternalArea})
        AddRegion(list, kind);
    std::vector<std::string> labels;
    for (int i = 0; i < list.Count(); ++i)
        labels.push_back(list.Label(i));
    EXPECT_EQ(labels, (std::vector<std::string>{"W", "1", "B", "2", "G", "3", "A", "A"}));
}

// Name becomes the test instance name through the generator at the end of the suite. Areas are
// kind and rect pairs fed both to the list and to ExpectedBit.
struct MaskCase {
    const char* Name;
    std::vector<std::pair<uint8_t, TRect>> Areas;
};

class AreasToMaskBitsTest : public testing::TestWithParam<MaskCase> {};

// The obvious per-pixel reading of the rule: inside some internal area (or
// there are none) and inside no external area.
bool ExpectedBit(const std::vector<std::pair<uint8_t, TRect>>& areas, int32_t x, int32_t y) {
    // Rects are half-open: Left and Top are inside, while Right and Bottom are not.
    auto inside = [&](const TRect& r) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
    bool anyInternal = false, inInternal = false, inExternal = false;
    for (const auto& [kind, rect] : areas) {
        if (kind == RegionInternalArea) {
            anyInternal = true;
            inInternal = inInternal || inside(rect);
        } else if (kind == RegionExternalArea) {
            inExternal = inExternal || inside(rect);
        }
    }
    // With no internal area, the whole image counts as inside. An external area removes a pixel
    // whatever internal areas cover it, whatever order they are listed in.
    return (inInternal || !anyInternal) && !inExternal;
}

TEST_P(AreasToMaskBitsTest, MatchesPerPixelRule) {
    // 37 columns is not a multiple of 8 or 32, so each row ends part way through a byte or a word
    // of any packed layout.
    constexpr uint32_t width = 37;
    constexpr int32_t height = 9;
    TRefRegionList areas;
    for (const auto& [kind, rect] : GetParam().Areas)
        AddRegion(areas, kind, rect);
    // Whatever the mask held before must not show through.
    for (bool before : {false, true}) {
        TMatrix mask;
        ASSERT_TRUE(mask.SetSize(width, height));
        // A nullptr rect fills the whole mask with the value of before. Running with both false
        // and true means a bit that AreasToMaskBits leaves unwritten mismatches in one of the two
        // passes.
        mask.SetRect(nullptr, before);
        AreasToMaskBits(areas, mask);
        // ASSERT_EQ stops at the first wrong pixel and reports its coordinates rather than
        // flooding the output.
        for (int32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                ASSERT_EQ(mask.Bit(x, y), ExpectedBit(GetParam().Areas, int32_t(x), y))
                    << "x=" << x << " y=" << y << " before=" << before;
    }
}

// The generator lambda names each instance after MaskCase::Name, so names must be unique valid
// identifiers. ClippedToImage uses rects reaching past the 37 by 9 image and below zero.
// EntirelyOutside has an internal area covering no pixel, so every expected bit is false.
INSTANTIATE_TEST_SUITE_P(
    RefRegionList, AreasToMaskBitsTest,
    testing::Values(
        MaskCase{"NoAreasIsWholeImage", {}},
        MaskCase{"OtherKindsIgnored", {{RegionWhite, {0, 0, 5, 5}}, {RegionLayerArea, {3, 3, 9, 9}}}},
        MaskCase{"InternalOnly", {{RegionInternalArea, {3, 1, 20, 4}}}},
        MaskCase{"InternalsUnite",
                 {{RegionInternalArea, {3, 1, 20, 4}}, {RegionInternalArea, {15, 2, 33, 8}}}},
        MaskCase{"ExternalOnly", {{RegionExternalArea, {7, 2, 25, 6}}}},
        MaskCase{"HoleInInternal",
                 {{RegionInternalArea, {1, 1, 36, 8}}, {RegionExternalArea, {9, 3, 17, 5}}}},
        MaskCase{"ExternalListedFirstStillWins",
                 {{RegionExternalArea, {0, 0, 10, 9}}, {RegionInternalArea, {5, 0, 30, 9}}}},
        MaskCase{"ClippedToImage",
                 {{RegionInternalArea, {-10, -4, 50, 3}}, {RegionExternalArea, {30, -1, 99, 99}}}},
        MaskCase{"EntirelyOutside", {{RegionInternalArea, {40, 10, 60, 20}}}}),
    [](const testing::TestParamInfo<MaskCase>& info) { return info.param.Name; });

} // namespace
