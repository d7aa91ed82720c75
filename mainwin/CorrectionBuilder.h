// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Turns what the user marked on an image (reference white, black and gray
// regions, layer areas, inclusion and exclusion areas) and the working
// parameters into the inputs of the correction kernel and of layer selection.
//
// Nothing here shows a window: the questions a correction may raise go
// through TCorrectionQuestions, so that the main window answers them with
// message boxes and tests answer them directly.

#include "engine/CorrectImage.h"
#include "engine/LayerKernels.h"
#include "engine/Lists.h"
#include "mainwin/BackgroundForm.h"
#include "mainwin/Settings.h"

#include <cstdint>
#include <vector>

// The questions and notes of building a correction.
class TCorrectionQuestions : public TBackgroundQuestion {
public:
    // Reference white and black regions decide the points, so the inclusion
    // and exclusion areas play no part in finding them.
    virtual void InformAreasNotUsed() = 0;
    // A black point from a region comes close to the white point in some
    // channel; true goes on anyway.
    virtual bool ConfirmBlackNearWhite() = 0;
    // A layer colour lay outside the tone range of the white and black
    // points and had to be moved inside it; true goes on anyway.
    virtual bool ConfirmRegionColorMoved() = 0;
};

// Extremes of a correction's tone range: what the white and black points
// are taken from and where they are sent, per channel.
struct TPointMapping {
    TColorTriple Source;
    TColorTriple Target;
};

// How many pixels the automatic search counts from the bright or the dark end
// for a correction level (0 none .. 4 deep); areas narrow the search, so
// fewer pixels are enough there.
uint16_t SearchCount(uint8_t level, bool areasTakePart);

// The white point sent to neutral. With a white sheet the point itself is the
// source; otherwise the image's own white point is first made neutral by the
// tables that neutralise white.
TPointMapping WhitePointTables(TColorTriple white, TColorTriple imageWhite, bool whiteSheet,
                               bool contrastWhite);
// The mirror image for the black point.
TPointMapping BlackPointTables(TColorTriple black, TColorTriple imageBlack, bool blackPaint,
                               bool contrastBlack);

// Every decision of one build, for the driver's record and for tests.
struct TCorrectionTrace {
    bool AreasTakePart = false;
    bool AutomaticSearch = false;
    uint16_t BrightCount = 0;
    uint16_t DarkCount = 0;
    bool PointFromRegion = false;
    TColorTriple White = ColorTriple(255, 255, 255); // after the search and the regions
    TColorTriple Black = ColorTriple(0, 0, 0);       // likewise, damped when damping is on
    bool HasGray = false;
    TColorTriple Gray;
    bool GrayIsWhite = false; // the gray point replaced the white point (else the black one)
    TPointMapping WhiteMapping;
    TPointMapping BlackMapping;
};

enum class TBuildResult {
    Built,
    Abandoned, // the user said No or Cancel: no result, nothing to report
    NoMemory,
};

// Everything a correction is built from.
struct TCorrectionInputs {
    const TDIBImage* Image = nullptr;
    TRefRegionList* Regions = nullptr; // the layer areas' group numbers are renewed
    const TRefRegionList* Areas = nullptr;
    TConfigSettings* Settings = nullptr; // the background dialog may change its coefficient
};

// Whether a build for a picture without a gray reference region reads the
// picture's own black and white points (TDIBImage::WhitePoint and
// BlackPoint): only a point that is not taken as a white sheet or black paint
// is moved by them. Without it, measuring them can be skipped.
bool ReadsImagePoints(const TConfigSettings& settings);

// Fills params' points, damping, tone tables (appended to params.ToneTables,
// which the caller owns and has emptied), SummaryTables and brightness curve.
// params.UseMask and params.AutoCorrection are read, not set. regionCurves and
// trace may be null.
TBuildResult BuildCorrectionParams(const TCorrectionInputs& inputs, TCorrectionQuestions& questions,
                                   CorrectionParams& params, TRegionCurveRecord* regionCurves = nullptr,
                                   TCorrectionTrace* trace = nullptr);

// The per-channel curves of the layer-area groups, appended to tables. Built
// from the points' mapping; false when the user rejected moved colours.
TBuildResult ColourRegionCurves(const TDIBImage& image, TRefRegionList& regions,
                                const TConfigSettings& settings, const TPointMapping& white,
                                const TPointMapping& black, TToneTableList& tables,
                                TCorrectionQuestions& questions, TRegionCurveRecord* record);

// All tables of the list composed into one per channel (identity when empty).
void ComposeToneTables(const TToneTableList& tables, TToneTable summary[3]);

// The box of one measured area, widened or narrowed by percent.
TLayerRange LayerRangeOf(const TDIBImage& image, const TRect& rect, int percent);

// One box per layer area, in list order, widened by the layer range percentage.
std::vector<TLayerRange> CollectLayerRanges(const TDIBImage& image, const TRefRegionList& regions,
                                            int percent);
// One box per single pixel of every layer area, row by row within each area,
// widened by the filter range percentage. False when memory is short (a
// large area gives many boxes).
[[nodiscard]] bool CollectFilterRanges(const TDIBImage& image, const TRefRegionList& regions, int percent,
                                       std::vector<TLayerRange>& ranges);

// The mask of the areas: the internal areas, or everything when there are
// none, minus the external areas. A mask of the image's size is reused, any
// other is sized to the image. False when memory is short.
[[nodiscard]] bool AreasToMask(const TDIBImage& image, const TRefRegionList& areas, TMatrix& mask);
