// SPDX-License-Identifier: GPL-3.0-or-later
// Start, Repeat and the image operations of the main window: what the user
// marked on the active image and the working parameters become the inputs of
// one engine call, whose result goes to a new window or back into the image.

#include "mainwin/MDIParent.h"

#include "engine/Geometry.h"
#include "engine/LayerKernels.h"
#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/CorrectionQuestions.h"
#include "mainwin/RealEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>

#include <algorithm>

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

void ShowNoMemory() {
    ShowErrorBox(T(text::common::ErrorNoMemory));
}

// The cursor of a running operation, put back however the run ends.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The new image for a result: the source's header, colour table and flags.
// Every engine operation writes each pixel of its target, so the pixels are
// not copied first.
std::unique_ptr<TDIBImage> NewTargetLike(const TDIBImage& source) {
    auto image = std::make_unique<TDIBImage>();
    if (!image->CreateLike(source))
        return nullptr;
    image->ClearRowPadding();
    image->Corrected = source.Corrected;
    image->WhitePoint = source.WhitePoint;
    image->BlackPoint = source.BlackPoint;
    return image;
}

TColorTriple MapPoint(const CorrectionParams& params, TColorTriple point) {
    return TColorTriple{params.SummaryTables[0][point.B], params.SummaryTables[1][point.G],
                        params.SummaryTables[2][point.R]};
}

} // namespace

struct TfrmMDIParent::TOperationRun {
    TfrmMDIChild& Window;
    TDIBImage& Source;
    bool NewWindow = false;
    std::unique_ptr<TDIBImage> Copy; // the result, with "Create a new window"
    TDIBImage* Target = nullptr;
    // The points the result carries.
    TColorTriple WhitePoint;
    TColorTriple BlackPoint;
    // In place: the engine has begun to change the image.
    bool Touched = false;
    // In place, but into a picture of its own that then takes the image's
    // place as a step the user can undo.
    bool Undoable = false;
};

void TfrmMDIParent::tbStartClick() {
    panelGammas->hide();
    RepeatRun = false;
    Busy = true;
    if (ToolMode == ToolCutFragment)
        CutFragment();
    else
        (void)RunImageOperation(std::min<int>(ConfigSettings.ImageOperation, OperationFilter));
    Busy = false;
}

void TfrmMDIParent::btStartLikeLastClick() {
    RepeatRun = true;
    Busy = true;
    (void)RunImageOperation(std::min<int>(ConfigSettings.ImageOperation, OperationFilter));
    Busy = false;
    RepeatRun = false;
}

void TfrmMDIParent::SetGamma(long double value) {
    edtGamma->SetValue(value);
    ConfigSettings.Gamma = float(edtGamma->GetValue());
}

TProgressCallback TfrmMDIParent::EngineProgress() {
    return [this](float fraction) { return ProgressStep(fraction); };
}

bool TfrmMDIParent::PrepareTarget(TOperationRun& run) {
    if (!run.NewWindow) {
        // The result is made beside the image, so that the image as it was
        // becomes the step back; short of memory for that, the image is
        // changed where it lies, as it always could be, and cannot be undone.
        run.Copy = NewTargetLike(run.Source);
        run.Undoable = run.Copy != nullptr;
        run.Target = run.Undoable ? run.Copy.get() : &run.Source;
        return true;
    }
    run.Copy = NewTargetLike(run.Source);
    if (!run.Copy) {
        ShowNoMemory();
        return false;
    }
    run.Target = run.Copy.get();
    return true;
}

bool TfrmMDIParent::WriteTarget(TOperationRun& run, const TTextId& caption,
                                const std::function<bool(const TProgressCallback&)>& kernel) {
    if (!PrepareTarget(run))
        return false;
    ShowProgress(T(caption), run.NewWindow);
    run.Touched = true;
    const bool done = kernel(EngineProgress());
    HideProgress();
    // Hiding the progress window clears the busy flag, but the run goes on.
    Busy = true;
    return done;
}

bool TfrmMDIParent::RunImageOperation(int operation) {
    TfrmMDIChild* window = ActiveImageWindow();
    if (!window || operation < OperationCorrectImage || operation > OperationConvertToGray)
        return false;
    Busy = true;
    TOperationRun run{*window,
                      window->Image(),
                      ConfigSettings.CreateNewWindow != 0,
                      nullptr,
                      nullptr,
                      window->Image().WhitePoint,
                      window->Image().BlackPoint,
                      false,
                      false};
    bool produced = false;
    {
        TBusyCursor cursor;
        switch (operation) {
        case OperationCorrectImage:
            produced = RunCorrectImage(run);
            break;
        case OperationCorrectLayer:
            produced = RunCorrectLayer(run);
            break;
        case OperationReplaceLayerColor:
        case OperationFillLayer:
        case OperationTransferLayer:
            produced = RunLayerColor(run, operation);
            break;
        case OperationFilter:
            produced = RunFilter(run);
            break;
        default:
            produced = RunConvertToGray(run);
            break;
        }
        if (produced && (operation == OperationCorrectImage || operation == OperationCorrectLayer))
            SetGamma(1.0L);
    }
    if (produced) {
        TDIBImage& result = *run.Target;
        result.Corrected =
            run.Source.Corrected || operation == OperationCorrectImage || operation == OperationCorrectLayer;
        result.WhitePoint = run.WhitePoint;
        result.BlackPoint = run.BlackPoint;
        if (run.NewWindow) {
            // The new window's "before" is its source as it was now.
            if (TfrmMDIChild* created = CreateImageWindow(std::move(run.Copy))) {
                KeepOrigin(*created, run.Source);
                created->Metadata = window->Metadata;
            }
        } else if (run.Undoable) {
            window->CommitResult(std::move(run.Copy), operation);
        } else {
            window->Changed();
        }
    } else if (!run.NewWindow && !run.Undoable && run.Touched) {
        // A run in place cannot be cancelled once it changes the image, but a
        // later step may still fail; what was done to the image must show and
        // must not be lost unsaved.
        window->Changed();
    }
    // A result that did not come about is dropped with run.
    Busy = false;
    return produced;
}

bool TfrmMDIParent::BuildCorrection(TOperationRun& run, TRepeatSlot& slot, bool useMask, bool automatic) {
    slot.Params.UseMask = useMask;
    slot.Params.AutoCorrection = automatic;
    slot.Params.ToneTables = &slot.Tables;
    const TCorrectionInputs inputs{&run.Source, &run.Window.Regions, &run.Window.Areas, &ConfigSettings};
    const TBuildResult built =
        BuildCorrectionParams(inputs, *Questions, slot.Params, &run.Window.RegionCurves);
    if (built == TBuildResult::NoMemory)
        ShowNoMemory();
    return built == TBuildResult::Built;
}

bool TfrmMDIParent::SelectLayerMask(TOperationRun& run, const std::vector<TLayerRange>& ranges,
                                    TMatrix& mask) {
    // Selection before processing runs without progress: it only marks pixels.
    if (AreasToMask(run.Source, run.Window.Areas, mask) && SelectLayer(run.Source, ranges, mask, nullptr, {}))
        return true;
    ShowNoMemory();
    return false;
}

bool TfrmMDIParent::RunCorrectImage(TOperationRun& run) {
    const TRepeatSlot* slot = RepeatSlots[OperationCorrectImage].get();
    if (!RepeatRun || !slot) {
        auto fresh = std::make_unique<TRepeatSlot>();
        if (!BuildCorrection(run, *fresh, false, !run.Source.Corrected && chbAuto->isChecked()))
            return false;
        RepeatSlots[OperationCorrectImage] = std::move(fresh);
        slot = RepeatSlots[OperationCorrectImage].get();
    }
    const bool done =
        WriteTarget(run, text::common::ProgressProcessImage, [&](const TProgressCallback& progress) {
            return CorrectImage(run.Source, *run.Target, slot->Params, progress);
        });
    run.WhitePoint = MapPoint(slot->Params, run.WhitePoint);
    run.BlackPoint = MapPoint(slot->Params, run.BlackPoint);
    return done;
}

bool TfrmMDIParent::RunCorrectLayer(TOperationRun& run) {
    const TRepeatSlot* slot = RepeatSlots[OperationCorrectLayer].get();
    TMatrix repeatMask;
    CorrectionParams params;
    if (RepeatRun && slot) {
        params = slot->Params;
        if (!SelectLayerMask(run, slot->Ranges, repeatMask))
            return false;
        params.Mask = &repeatMask;
    } else {
        auto fresh = std::make_unique<TRepeatSlot>();
        // The opposite of "Correct image": the automatic points of a layer
        // make sense once the whole image has been corrected.
        if (!BuildCorrection(run, *fresh, true, run.Source.Corrected && chbAuto->isChecked()))
            return false;
        if (!LayerRangesOf(run.Window, fresh->Ranges, false) ||
            !SelectLayerMask(run, fresh->Ranges, fresh->Mask))
            return false;
        fresh->Params.Mask = &fresh->Mask;
        RepeatSlots[OperationCorrectLayer] = std::move(fresh);
        slot = RepeatSlots[OperationCorrectLayer].get();
        params = slot->Params;
    }
    return WriteTarget(run, text::common::ProgressCorrectLayer, [&](const TProgressCallback& progress) {
        return CorrectImage(run.Source, *run.Target, params, progress);
    });
}

bool TfrmMDIParent::LayerRangesOf(TfrmMDIChild& window, std::vector<TLayerRange>& ranges, bool filter) {
    if (window.Regions.Count() == 0) {
        ShowWarningBox(T(text::common::WarnNoRegions));
        return false;
    }
    if (!filter) {
        ranges = CollectLayerRanges(window.Image(), window.Regions, ConfigSettings.LayerRange);
        return true;
    }
    if (!CollectFilterRanges(window.Image(), window.Regions, ConfigSettings.FilterRange, ranges)) {
        ShowNoMemory();
        return false;
    }
    return true;
}

bool TfrmMDIParent::RunLayerColor(TOperationRun& run, int operation) {
    const TRepeatSlot* slot = RepeatSlots[std::size_t(operation)].get();
    if (!RepeatRun || !slot) {
        auto fresh = std::make_unique<TRepeatSlot>();
        if (!LayerRangesOf(run.Window, fresh->Ranges, false))
            return false;
        fresh->LayerColor = ColorTriple(ConfigSettings.PaletteColor[0], ConfigSettings.PaletteColor[1],
                                        ConfigSettings.PaletteColor[2]);
        RepeatSlots[std::size_t(operation)] = std::move(fresh);
        slot = RepeatSlots[std::size_t(operation)].get();
    }
    TMatrix mask;
    if (!SelectLayerMask(run, slot->Ranges, mask))
        return false;
    const TTextId caption = operation == OperationReplaceLayerColor ? text::common::ProgressReplaceLayerColor
                            : operation == OperationFillLayer       ? text::common::ProgressFillLayer
                                                                    : text::common::ProgressTransferLayer;
    return WriteTarget(run, caption, [&](const TProgressCallback& progress) {
        return ProcessLayerColor(run.Source, *run.Target, mask, uint8_t(operation), slot->LayerColor,
                                 progress);
    });
}

bool TfrmMDIParent::RunFilter(TOperationRun& run) {
    const TRepeatSlot* slot = RepeatSlots[OperationFilter].get();
    if (!RepeatRun || !slot) {
        auto fresh = std::make_unique<TRepeatSlot>();
        if (!LayerRangesOf(run.Window, fresh->Ranges, true))
            return false;
        RepeatSlots[OperationFilter] = std::move(fresh);
        slot = RepeatSlots[OperationFilter].get();
    }
    TMatrix mask;
    if (!mask.SetSize(uint32_t(run.Source.Width()), run.Source.Height())) {
        ShowNoMemory();
        return false;
    }
    if (!PrepareTarget(run))
        return false;
    bool done = false;
    const int passes = ConfigSettings.FilterPasses;
    for (int pass = 1; pass <= passes; ++pass) {
        // Each pass measures the picture the previous pass left.
        const TDIBImage& input = pass == 1 ? run.Source : *run.Target;
        (void)AreasToMask(run.Source, run.Window.Areas, mask);
        // Selecting only thins the mask, so the first pass may always stop;
        // later passes select on an image already changed in place.
        ShowProgress(T(text::common::ProgressSelectFilterColors), pass == 1 || run.NewWindow);
        const TSelectResult selected = SelectLayerPixels(input, slot->Ranges, mask, nullptr, EngineProgress());
        done = selected == TSelectResult::Done;
        if (!done) {
            if (selected == TSelectResult::NoMemory) {
                HideProgress();
                ShowNoMemory();
            }
            break;
        }
        mask.ClearRuns(nullptr, 2);
        ShowProgress(T(text::common::ProgressProcessImage), run.NewWindow);
        run.Touched = true;
        done = GrayByMaximum(input, *run.Target, &mask, EngineProgress());
        if (!done)
            break;
    }
    HideProgress();
    // Hiding the progress window clears the busy flag, but the run goes on.
    Busy = true;
    return done;
}

bool TfrmMDIParent::RunConvertToGray(TOperationRun& run) {
    return WriteTarget(run, text::common::ProgressConvertToGray, [&](const TProgressCallback& progress) {
        return GrayByLuminance(run.Source, *run.Target, nullptr, progress);
    });
}

void TfrmMDIParent::CutFragment() {
    TfrmMDIChild* window = ActiveImageWindow();
    if (!window)
        return;
    const TRect fragment = NormalizedRect(window->Fragment);
    if (fragment.Left == fragment.Right || fragment.Top == fragment.Bottom) {
        ShowWarningBox(T(text::common::WarnNoFragment));
        return;
    }
    Busy = true;
    std::unique_ptr<TDIBImage> cropped;
    int32_t result;
    {
        TBusyCursor cursor;
        ShowProgress(T(text::common::ProgressCutFragment), true);
        result = CropImage(window->Image(), fragment, cropped, EngineProgress());
        HideProgress();
    }
    if (result == GeometryNoMemory)
        ShowNoMemory();
    if (result == GeometryDone && cropped) {
        window->Fragment = TRect{};
        window->Canvas()->update();
        PlaceGeometryResult(window, std::move(cropped), StepCrop);
    }
    Busy = false;
}
