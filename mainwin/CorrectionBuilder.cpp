// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/CorrectionBuilder.h"

#include "engine/MathProcs.h"
#include "engine/Measurements.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

// The three channels of a triple in table order: blue, green, red.
constexpr std::array<uint8_t TColorTriple::*, 3> Channels = {&TColorTriple::B, &TColorTriple::G,
                                                             &TColorTriple::R};

// Builds the tone tables of a colour correction from an image, its reference regions and the
// settings. BuildCorrectionParams finds the white and black points by an automatic search over the
// image (optionally masked by areas), by white, black or gray reference regions, or by defaults,
// and asks through TCorrectionQuestions when the result is doubtful. WhitePointTables and
// BlackPointTables turn each point into a source and a target colour. These feed either one linear
// table per channel or, when colour layer areas exist, one three-point curve per area group from
// ColourRegionCurves. The tables are appended to params.ToneTables in order and composed into
// params.SummaryTables, so each channel needs one lookup.
uint8_t Largest(TColorTriple c) {
    return std::max({c.B, c.G, c.R});
}
uint8_t Smallest(TColorTriple c) {
    return std::min({c.B, c.G, c.R});
}

// Channel 0 is blue, 1 green and 2 red, matching Channels, so TableOf(block, c) serves the channel
// that Channels[c] reads.
TToneTable& TableOf(TToneTableBlock& block, int channel) {
    return channel == 0 ? block.Blue : channel == 1 ? block.Green : block.Red;
}

// A colour passed through every table triple of the list, in order.
TColorTriple MapThrough(const TToneTableList& tables, TColorTriple color) {
    // Tables apply in list order, each channel through its own table.
    for (int i = 0; i < tables.Count(); ++i)
        for (int c = 0; c < 3; ++c)
            color.*Channels[c] = TableOf(*tables[i], c)[color.*Channels[c]];
    return color;
}

std::unique_ptr<TToneTableBlock> NewBlock() {
    // A failed allocation gives null instead of an exception, and callers turn it into
    // TBuildResult::NoMemory.
    return std::unique_ptr<TToneTableBlock>(new (std::nothrow) TToneTableBlock);
}

// The point of a reference region for a correction level. The brightest
// pixel is taken for white (the darkest for black) so that the region's
// lightest paper (deepest ink) becomes the point; "mean" averages the region,
// and "deep" takes the opposite end, which reaches furthest into the image.
TColorTriple RegionPoint(const TDIBImage& image, const TRect& rect, uint8_t level, bool white) {
    const uint8_t toward = white ? 2 : 1; // FindExtremePixel: 1 darkest, 2 brightest
    const uint8_t away = white ? 1 : 2;
    // The start value is the far end of the scale: black when looking for white, white when
    // looking for black. Levels 0 and above 4 return it unchanged, and case 2 relies on the search
    // leaving it untouched when nothing is found.
    const TColorTriple unset = white ? ColorTriple(0, 0, 0) : ColorTriple(255, 255, 255);
    TColorTriple point = unset;
    switch (level) {
    case 1:
        FindExtremePixel(image, &rect, toward, false, point);
        break;
    case 2:
        // Clipped pixels say nothing of the colour of the light; only when the
        // region holds nothing else is one of them taken.
        FindExtremePixel(image, &rect, toward, true, point);
        if (point == unset)
            FindExtremePixel(image, &rect, toward, false, point);
        break;
    case 3:
        AverageAreaColor(image, &rect, point);
        break;
    case 4:
        FindExtremePixel(image, &rect, away, true, point);
        break;
    default:
        break;
    }
    return point;
}

// Each channel of color through its own table, made by makeTable(channel, table).
template <typename MakeTable> TColorTriple MapChannels(TColorTriple color, MakeTable makeTable) {
    // The tables are built afresh for each call and only the mapped value is kept.
    TColorTriple mapped;
    for (int c = 0; c < 3; ++c) {
        TToneTable table;
        makeTable(c, table);
        mapped.*Channels[c] = table[color.*Channels[c]];
    }
    return mapped;
}

// Every channel moved by the same amount.
TColorTriple Shifted(TColorTriple color, int shift) {
    for (auto channel : Channels)
        color.*channel = ClampToByte(int(color.*channel) + shift);
    return color;
}

// Moves v strictly between low and high where there is room; true when it moved.
bool MoveBetween(int32_t& v, int32_t low, int32_t high) {
    // Example with low 10 and high 200: v 250 becomes 199 and v 5 becomes 11, while v 100 is kept
    // and false is returned. When high - low is less than 2, the result is low + 1.
    const int32_t moved = std::max(std::min(v, high - 1), low + 1);
    if (moved == v)
        return false;
    v = moved;
    return true;
}

} // namespace

uint16_t SearchCount(uint8_t level, bool areasTakePart) {
    // The result is passed to FindExtremeColors as BrightCount or DarkCount; every branch returns
    // at least 2.
    if (areasTakePart)
        return level == 3 ? 10 : level == 4 ? 30 : 2;
    switch (level) {
    case 1:
    case 2:
        return 5;
    case 3:
        return 50;
    case 4:
        return 100;
    default:
        return 2;
    }
}

TPointMapping WhitePointTables(TColorTriple white, TColorTriple imageWhite, bool whiteSheet,
                               bool contrastWhite) {
    if (whiteSheet) {
        // With a white sheet, the measured white goes straight to a neutral gray: 255 with
        // contrast, otherwise its own brightest channel, so a white whose brightest channel is 240
        // goes to 240 in every channel.
        const uint8_t v = contrastWhite ? 255 : Largest(white);
        return TPointMapping{white, ColorTriple(v, v, v)};
    }
    // The image's own white point, seen through the tables that make the
    // white point neutral, is lifted (or lowered) as a whole to the level.
    const uint8_t v = contrastWhite ? 255 : Largest(imageWhite);
    // Each channel's table runs linearly from 0 to 0 and from that channel of white to white's
    // smallest channel, so white itself becomes neutral; the image's white is taken through these
    // tables.
    const TColorTriple mapped = MapChannels(imageWhite, [&](int c, TToneTable& table) {
        BuildLinearTable(table, 0, 0, white.*Channels[c], Smallest(white));
    });
    // The result is then shifted so its brightest channel lands on v: a mapped (180, 200, 210)
    // with v 255 gives (225, 245, 255).
    return TPointMapping{imageWhite, Shifted(mapped, int(v) - int(Largest(mapped)))};
}

TPointMapping BlackPointTables(TColorTriple black, TColorTriple imageBlack, bool blackPaint,
                               bool contrastBlack) {
    if (blackPaint) {
        // Mirrors the white side: a black paint goes to a neutral 0 with contrast, otherwise to
        // its own darkest channel.
        const uint8_t v = contrastBlack ? 0 : Smallest(black);
        return TPointMapping{black, ColorTriple(v, v, v)};
    }
    const uint8_t v = contrastBlack ? 0 : Smallest(imageBlack);
    const TColorTriple mapped = MapChannels(imageBlack, [&](int c, TToneTable& table) {
        // Each table sends that channel of black to black's smallest channel and keeps 255 at 255.
        BuildLinearTable(table, black.*Channels[c], Smallest(black), 255, 255);
    });
    // The result is shifted so its darkest channel lands on v: a mapped (30, 20, 40) with v 0
    // gives (10, 0, 20).
    return TPointMapping{imageBlack, Shifted(mapped, int(v) - int(Smallest(mapped)))};
}

void ComposeToneTables(const TToneTableList& tables, TToneTable summary[3]) {
    // The summary starts as the identity, so with an empty list every value maps to itself.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            summary[c][std::size_t(i)] = uint8_t(i);
    for (int t = 0; t < tables.Count(); ++t)
        for (int c = 0; c < 3; ++c) {
            const TToneTable& table = TableOf(*tables[t], c);
            // Each table is applied to the running result, so summary[c][i] is i passed through
            // all tables in list order. If the first table sends 10 to 20 and the second sends 20
            // to 25, the summary sends 10 to 25.
            for (uint8_t& value : summary[c])
                value = table[value];
        }
}

TBuildResult ColourRegionCurves(const TDIBImage& image, TRefRegionList& regions,
                                const TConfigSettings& settings, const TPointMapping& white,
                                const TPointMapping& black, TToneTableList& tables,
                                TCorrectionQuestions& questions, TRegionCurveRecord* record) {
    TPointMapping whitePoint = white;
    TPointMapping blackPoint = black;
    bool moved = false;
    // One curve table is built for each area group, in group order, and appended after the tables
    // already in the list.
    const int32_t groups = regions.NumberGroups(RegionLayerArea);
    for (int32_t group = 0; group < groups; ++group) {
        THistogram histR{}, histG{}, histB{};
        TColorRef groupColor = 0;
        // first is true only for the group's first area, so all areas of a group share one set of
        // histograms and the means cover the whole group.
        bool first = true;
        for (int i = 0; i < regions.Count(); ++i) {
            const TRefRegion& region = *regions[i];
            if (region.Kind != RegionLayerArea || region.GroupIndex != group)
                continue;
            const TRect rect = region.Rect();
            ComputeHistograms(image, &rect, true, first, histR, histG, histB);
            groupColor = region.Color;
            first = false;
        }
        const TColorTriple regionColor =
            ColorTriple(HistogramMean(histR), HistogramMean(histG), HistogramMean(histB));
        // The group's measured colour is taken through the tables built so far, so it is compared
        // in corrected terms.
        const TColorTriple mapped = MapThrough(tables, regionColor);

        // Every area of a group was drawn with the group's colour: that is
        // where its pixels are sent.
        TColorTriple target = TripleOf(groupColor);
        if (settings.FromReferenceMode == 0) {
            // Only the hue is taken over: the target is scaled to the
            // brightness the area has after the point correction.
            const uint8_t top = Largest(target);
            // Example: a target whose largest channel is 100 and a mapped colour whose largest is
            // 200 give factor 2, so (100, 50, 0) becomes (200, 100, 0); results above 255 are
            // capped.
            const long double factor = top == 0 ? 255.0L : (long double)Largest(mapped) / top;
            for (auto channel : Channels)
                target.*channel = uint8_t(std::min<int64_t>(255, Round(target.*channel * factor)));
        }

        auto block = NewBlock();
        if (!block)
            return TBuildResult::NoMemory;
        for (int c = 0; c < 3; ++c) {
            // In each channel the curve runs from the black mapping's source and target, through
            // the measured-to-target middle point, to the white mapping's source and target.
            const int32_t x0 = blackPoint.Source.*Channels[c], y0 = blackPoint.Target.*Channels[c];
            const int32_t x2 = whitePoint.Source.*Channels[c], y2 = whitePoint.Target.*Channels[c];
            int32_t x1 = mapped.*Channels[c], y1 = target.*Channels[c];
            // The curve must rise through the middle point; one outside the
            // range of the two points would fold it.
            moved |= MoveBetween(x1, x0, x2);
            moved |= MoveBetween(y1, y0, y2);
            BuildCurveTable(TPoint{x0, y0}, TPoint{x1, y1}, TPoint{x2, y2}, TableOf(*block, c));
        }
        // Each group overwrites the record, so only the last group's table and colours are left in
        // it.
        if (record) {
            record->Present = true;
            record->LastTables = *block;
            record->RegionColor = regionColor;
            record->TargetColor = target;
        }
        tables.Add(std::move(block));
        // The next group's colours are measured after this group's tables, so
        // the points are already where they belong.
        whitePoint.Source = whitePoint.Target;
        blackPoint.Source = blackPoint.Target;
    }
    // The question is asked once, after all groups are built, and only if any middle point had to
    // be moved.
    if (moved && !questions.ConfirmRegionColorMoved())
        return TBuildResult::Abandoned;
    return TBuildResult::Built;
}

bool ReadsImagePoints(const TConfigSettings& settings) {
    return settings.WhiteSheet == 0 || settings.BlackPaint == 0;
}

TBuildResult BuildCorrectionParams(const TCorrectionInputs& inputs, TCorrectionQuestions& questions,
                                   CorrectionParams& params, TRegionCurveRecord* regionCurves,
                                   TCorrectionTrace* trace) {
    // With no trace given, a local one collects the same values and is then discarded. Either way
    // the trace is reset first.
    TCorrectionTrace local;
    TCorrectionTrace& t = trace ? *trace : local;
    t = TCorrectionTrace{};
    const TDIBImage& image = *inputs.Image;
    TRefRegionList& regions = *inputs.Regions;
    const TRefRegionList& areas = *inputs.Areas;
    TConfigSettings& settings = *inputs.Settings;
    // Without a table list there is nothing to add to, and this is reported as NoMemory.
    if (!params.ToneTables)
        return TBuildResult::NoMemory;

    const TRefRegion* whiteRegion = regions.FindKind(RegionWhite);
    const TRefRegion* blackRegion = regions.FindKind(RegionBlack);
    const TRefRegion* grayRegion = regions.FindKind(RegionGray);
    const uint8_t whiteLevel = settings.WhiteLevel;
    const uint8_t blackLevel = settings.BlackLevel;
    // Areas narrow the search only when no mask is in use.
    t.AreasTakePart = !params.UseMask && areas.Count() > 0;
    // With both regions present no automatic search runs, so the areas would go unused, and the
    // user is told.
    if (whiteRegion && blackRegion && t.AreasTakePart)
        questions.InformAreasNotUsed();

    // A search runs only for a side whose level is not none and which has no reference region; the
    // search is asked for both points at once.
    t.AutomaticSearch =
        params.AutoCorrection && ((whiteLevel != 0 && !whiteRegion) || (blackLevel != 0 && !blackRegion));
    t.BrightCount = SearchCount(whiteLevel, t.AreasTakePart);
    t.DarkCount = SearchCount(blackLevel, t.AreasTakePart);

    // These defaults stand for a side that neither the search nor a region sets.
    TColorTriple white = ColorTriple(255, 255, 255);
    TColorTriple black = ColorTriple(0, 0, 0);
    if (t.AutomaticSearch) {
        TMatrix mask;
        if (t.AreasTakePart && !AreasToMask(image, areas, mask))
            return TBuildResult::NoMemory;
        FindExtremeColors(image, nullptr, mask, t.BrightCount, t.DarkCount, true, true, white, black);
    }
    // A region overrides the search result for its side, but only when that side's level is not
    // none.
    if (whiteRegion && whiteLevel != 0) {
        white = RegionPoint(image, whiteRegion->Rect(), whiteLevel, true);
        t.PointFromRegion = true;
    }
    if (blackRegion && blackLevel != 0) {
        black = RegionPoint(image, blackRegion->Rect(), blackLevel, false);
        t.PointFromRegion = true;
    }
    TColorTriple gray;
    if (grayRegion) {
        const TRect rect = grayRegion->Rect();
        AverageAreaColor(image, &rect, gray);
        t.HasGray = true;
        t.Gray = gray;
    }

    t.White = white;
    t.Black = black;
    // Checked only when a point came from a region: if black exceeds 0.9 of white in any channel,
    // the user must confirm. White 200 and black 185 in one channel ask, because 185 is more than
    // 180.
    if (t.PointFromRegion) {
        bool close = false;
        for (auto channel : Channels)
            close |= (long double)(black.*channel) > 0.9L * (white.*channel);
        if (close && !questions.ConfirmBlackNearWhite())
            return TBuildResult::Abandoned;
    }

    // Declining within ChannelDamping abandons the build.
    if (!ChannelDamping(white, black, settings, questions, params))
        return TBuildResult::Abandoned;

    // These are local copies, so the gray reference below changes them without touching the stored
    // settings.
    bool contrastWhite = settings.ContrastWhite != 0;
    bool contrastBlack = settings.ContrastBlack != 0;
    bool whiteSheet = settings.WhiteSheet != 0;
    bool blackPaint = settings.BlackPaint != 0;

    if (t.HasGray) {
        // A gray reference high in the image's range is a light paper, one low
        // in it a dark paint: it stands in for the nearer point.
        const int hi = Largest(image.WhitePoint);
        const int lo = Largest(image.BlackPoint);
        // Example: an image white whose largest channel is 240 and a black whose largest is 20
        // give 20 + round(66) = 86, so a gray whose brightest channel is 120 replaces the white
        // point.
        const int64_t threshold = Round((long double)(hi - lo) * 0.3L) + lo;
        t.GrayIsWhite = Largest(gray) > threshold;
        if (t.GrayIsWhite) {
            white = gray;
            // The gray is sent to a neutral of its own level: contrast is turned off and the sheet
            // or paint mode is turned on.
            contrastWhite = false;
            whiteSheet = true;
        } else {
            black = gray;
            contrastBlack = false;
            blackPaint = true;
        }
    }
    // The trace is written again so it holds the points actually used, after any gray replacement.
    t.White = white;
    t.Black = black;

    t.WhiteMapping = WhitePointTables(white, image.WhitePoint, whiteSheet, contrastWhite);
    t.BlackMapping = BlackPointTables(black, image.BlackPoint, blackPaint, contrastBlack);

    TToneTableList& tables = *params.ToneTables;
    // Colour layer areas switch to per-group curves. Otherwise one linear block sends, in each
    // channel, the black source to its target and the white source to its target.
    if (regions.FindKind(RegionLayerArea)) {
        const TBuildResult curves = ColourRegionCurves(image, regions, settings, t.WhiteMapping,
                                                       t.BlackMapping, tables, questions, regionCurves);
        if (curves != TBuildResult::Built)
            return curves;
    } else {
        auto block = NewBlock();
        if (!block)
            return TBuildResult::NoMemory;
        for (int c = 0; c < 3; ++c)
            BuildLinearTable(TableOf(*block, c), t.BlackMapping.Source.*Channels[c],
                             t.BlackMapping.Target.*Channels[c], t.WhiteMapping.Source.*Channels[c],
                             t.WhiteMapping.Target.*Channels[c]);
        tables.Add(std::move(block));
    }
    // The summary covers every block in the list, including any added before this call.
    ComposeToneTables(tables, params.SummaryTables);

    // Only a gamma of exactly 1 skips the brightness curve.
    params.UseBrightnessCurve = settings.Gamma != 1.0f;
    if (params.UseBrightnessCurve)
        BuildGammaFactors(params.BrightnessFactors, settings.Gamma);
    return TBuildResult::Built;
}

TLayerRange LayerRangeOf(const TDIBImage& image, const TRect& rect, int percent) {
    TLayerStats stats;
    MeasureLayerRanges(image, &rect, stats);
    return LayerRangeFromStats(stats, percent);
}

std::vector<TLayerRange> CollectLayerRanges(const TDIBImage& image, const TRefRegionList& regions,
                                            int percent) {
    std::vector<TLayerRange> ranges;
    // Gives one range per layer area, in list order.
    for (int i = 0; i < regions.Count(); ++i)
        if (regions[i]->Kind == RegionLayerArea)
            ranges.push_back(LayerRangeOf(image, regions[i]->Rect(), percent));
    return ranges;
}

bool CollectFilterRanges(const TDIBImage& image, const TRefRegionList& regions, int percent,
                         std::vector<TLayerRange>& ranges) {
    ranges.clear();
    try {
        for (int i = 0; i < regions.Count(); ++i) {
            if (regions[i]->Kind != RegionLayerArea)
                continue;
            const TRect rect = regions[i]->Rect();
            // VisitedRect, given the image size, sets the pixels to visit. Each pixel is measured
            // as its own 1 by 1 rectangle, so a 10 by 20 area adds 200 ranges.
            const TRect area = VisitedRect(&rect, image.Width(), image.Height());
            // Room is reserved area by area. A bad_alloc anywhere leaves ranges empty with its
            // memory released, and the function returns false.
            ranges.reserve(ranges.size() +
                           std::size_t(area.Right - area.Left) * std::size_t(area.Bottom - area.Top));
            for (int32_t y = area.Top; y < area.Bottom; ++y)
                for (int32_t x = area.Left; x < area.Right; ++x)
                    ranges.push_back(LayerRangeOf(image, TRect{x, y, x + 1, y + 1}, percent));
        }
    } catch (const std::bad_alloc&) {
        ranges.clear();
        ranges.shrink_to_fit();
        return false;
    }
    return true;
}

bool AreasToMask(const TDIBImage& image, const TRefRegionList& areas, TMatrix& mask) {
    // A mask that already has the image's size is reused without resizing before AreasToMaskBits
    // writes the areas into it.
    const bool sized =
        mask.HasRows() && mask.Width == uint32_t(image.Width()) && mask.Height == image.Height();
    // A failed resize returns false, which BuildCorrectionParams reports as NoMemory.
    if (!sized && !mask.SetSize(uint32_t(image.Width()), image.Height()))
        return false;
    AreasToMaskBits(areas, mask);
    return true;
}
