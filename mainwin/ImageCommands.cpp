// SPDX-License-Identifier: GPL-3.0-or-later
// The image commands of the main window: pasting a picture, turning and
// resizing it, its resolution and information dialogs, and the panorama.

#include "mainwin/MDIParent.h"

#include "engine/Geometry.h"
#include "imagewin/MDIChild.h"
#include "imageio/ImageInformation.h"
#include "imageio/ImageResolution.h"
#include "imageio/ImageSize.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/Progress.h"
#include "panorama/Panorama.h"
#include "platform/Clipboard.h"

#include <QApplication>
#include <QFileInfo>

#include <vector>

namespace {

QString T(const TTextId& id) { return Language().GetText(id); }

} // namespace

void TfrmMDIParent::mnPasteImageClick() {
    if (!platform::ClipboardHasDib())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The clipboard hands out a copy of its bitmap; the new image takes it.
    platform::UniqueMemoryBlock block(platform::GetClipboardDib());
    if (!block) {
        QApplication::restoreOverrideCursor();
        return;
    }
    const auto* header = static_cast<const BITMAPINFOHEADER*>(platform::LockBlock(block.get()));
    const bool is24Bit = platform::BlockSize(block.get()) >= sizeof(BITMAPINFOHEADER) && header->biBitCount == 24;
    platform::UnlockBlock(block.get());
    if (!is24Bit) {
        QApplication::restoreOverrideCursor();
        ShowErrorBox(T(text::common::ErrorNot24Bit));
        return;
    }
    auto image = std::make_unique<TDIBImage>();
    if (!image->AttachGlobal(block.get())) {
        QApplication::restoreOverrideCursor();
        ShowErrorBox(T(text::common::ErrorNoMemory));
        return;
    }
    (void)block.release();
    image->ComputeBlackWhitePoints();
    CreateImageWindow(std::move(image));
    QApplication::restoreOverrideCursor();
}

void TfrmMDIParent::mnRotateClick(uint8_t mode) {
    TfrmMDIChild* child = ActiveImageWindow();
    if (!child)
        return;
    Busy = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Rotation always makes a new image, so it can always be cancelled.
    ShowProgress(T(text::common::ProgressRotate), true);
    std::unique_ptr<TDIBImage> rotated;
    const int32_t result =
        RotateImage(child->Image(), rotated, mode, [this](float fraction) { return ProgressStep(fraction); });
    HideProgress();
    QApplication::restoreOverrideCursor();
    if (result == GeometryNoMemory)
        ShowErrorBox(T(text::common::ErrorNoMemory));
    if (result == GeometryDone && rotated)
        PlaceGeometryResult(child, std::move(rotated), StepRotate);
    Busy = false;
}

void TfrmMDIParent::PlaceGeometryResult(TfrmMDIChild* source, std::unique_ptr<TDIBImage> result, int operation) {
    // Turning, cropping and resampling keep the picture's tones, so the points
    // measured on the source stay its automatic points wherever the result
    // goes; a later correction then behaves the same in a new window and in
    // place.
    result->Corrected = source->Image().Corrected;
    result->WhitePoint = source->Image().WhitePoint;
    result->BlackPoint = source->Image().BlackPoint;
    if (ConfigSettings.CreateNewWindow) {
        if (TfrmMDIChild* created = CreateImageWindow(std::move(result))) {
            KeepOrigin(*created, source->Image());
            created->Metadata = source->Metadata;
        }
    } else {
        source->ReplaceImage(std::move(result), NewUntitledName(), operation);
    }
}

void TfrmMDIParent::mnImageResizeClick() {
    TfrmMDIChild* child = ActiveImageWindow();
    if (!child)
        return;
    int32_t newWidth = 0, newHeight = 0;
    {
        TImageSizeForm form(child->Image(), ConfigSettings.SizeUnit, ConfigSettings.KeepProportions != 0, this);
        if (form.exec() != QDialog::Accepted)
            return;
        newWidth = form.NewWidth();
        newHeight = form.NewHeight();
    }
    Busy = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ShowProgress(T(text::common::ProgressResize), true);
    std::unique_ptr<TDIBImage> resized;
    const int32_t result = ResizeImage(child->Image(), newWidth, newHeight,
                                       [this](float fraction) { return ProgressStep(fraction); }, resized);
    HideProgress();
    QApplication::restoreOverrideCursor();
    if (result == GeometryNoMemory)
        ShowErrorBox(T(text::common::ErrorNoMemory));
    if (result == GeometryDone && resized)
        PlaceGeometryResult(child, std::move(resized), StepResize);
    Busy = false;
}

void TfrmMDIParent::mnResolutionClick() {
    TfrmMDIChild* child = ActiveImageWindow();
    if (!child)
        return;
    TResolutionForm form(child->Image(), ConfigSettings.ResolutionSource, ScreenPixelsPerInchX, ScreenPixelsPerInchY,
                         DefaultPrinterResolution(), this);
    const TImageFacts before = FactsOf(child->Image());
    if (form.exec() == QDialog::Accepted)
        child->CommitFacts(before, StepResolution);
}

void TfrmMDIParent::tbInformationClick() {
    if (TfrmMDIChild* child = ActiveImageWindow()) {
        TImageInformationForm form(child->Image(), this, child->Metadata.get());
        form.exec();
    }
}

void TfrmMDIParent::mnPanoramaClick() {
    const QList<TfrmMDIChild*> windows = ImageWindows();
    if (windows.isEmpty())
        return;
    // The panorama window only reads the images while it is open; no image
    // window can close or change meanwhile, since the window is modal.
    std::vector<TPanoramaInput> inputs;
    inputs.reserve(std::size_t(windows.size()));
    for (const TfrmMDIChild* child : windows)
        if (!child->Image().IsEmpty())
            inputs.push_back(TPanoramaInput{QFileInfo(child->FileName).fileName(), child->Image().Info, child->Image().Bits});
    if (inputs.empty())
        return;
    std::unique_ptr<TDIBImage> result;
    const int32_t code = ShowPanorama(this, inputs, frameGeometry().height() - 8, result);
    if (code == PanoramaNoMemory) {
        ShowErrorBox(T(text::common::ErrorNoMemory));
        return;
    }
    if (code != PanoramaDone || !result)
        return;
    result->ComputeBlackWhitePoints();
    CreateImageWindow(std::move(result));
}
