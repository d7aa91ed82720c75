// SPDX-License-Identifier: GPL-3.0-or-later
// The image window's side of undo and redo: changes in place go through the
// picture's history, and the window follows each step with its title, its
// size, its marks and its painting; and the before/after views that show
// what the last step changed.

#include "imagewin/MDIChild.h"

#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

std::string Utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

void TfrmMDIChild::ReplaceImage(std::unique_ptr<TDIBImage> image, const QString& fileName, int operation) {
    if (!image)
        return;
    const QString oldName = FileName;
    BeforeScratch.reset();
    History().Commit(ImagePtr, std::move(image), TStepInfo{operation, Utf8(oldName), Utf8(fileName)});
    AfterHistoryMove(fileName);
}

void TfrmMDIChild::CommitResult(std::unique_ptr<TDIBImage> result, int operation) {
    if (!result)
        return;
    BeforeScratch.reset();
    History().Commit(ImagePtr, std::move(result), TStepInfo{operation, Utf8(FileName), Utf8(FileName)});
    AfterHistoryMove(FileName);
}

void TfrmMDIChild::CommitFacts(const TImageFacts& before, int operation) {
    if (before == FactsOf(*ImagePtr))
        return;
    BeforeScratch.reset();
    History().CommitFacts(*ImagePtr, before, TStepInfo{operation, Utf8(FileName), Utf8(FileName)});
    AfterHistoryMove(FileName);
}

void TfrmMDIChild::Changed() {
    BeforeScratch.reset();
    History().Forget();
    ++PictureChanges;
    Saved = false;
    setWindowModified(true);
    Canvas()->update();
    emit HistoryChanged();
}

void TfrmMDIChild::MarkSaved() {
    History().MarkSaved();
    Saved = true;
    setWindowModified(false);
    emit HistoryChanged();
}

bool TfrmMDIChild::Undo() {
    return MoveInHistory(true);
}

bool TfrmMDIChild::Redo() {
    return MoveInHistory(false);
}

bool TfrmMDIChild::MoveInHistory(bool back) {
    BeforeScratch.reset();
    const std::optional<TStepInfo> step = back ? History().Undo(ImagePtr) : History().Redo(ImagePtr);
    if (step)
        AfterHistoryMove(QString::fromStdString(back ? step->NameBefore : step->NameAfter));
    return step.has_value();
}

void TfrmMDIChild::AfterHistoryMove(const QString& fileName) {
    const bool resized = ImagePtr->Width() != ImageWidth || ImagePtr->Height() != ImageHeight;
    FileName = fileName;
    ++PictureChanges;
    Saved = History().AtSaved();
    // The preview showed the picture as it was; the host makes a new one.
    PreviewPicture.reset();
    if (resized) {
        // Marks made on a picture of another size would lie elsewhere on
        // this one, or outside it.
        if (Tool.IsDragging()) {
            TRect ignored;
            Tool.EndDrag(ignored);
        }
        Dragging = false;
        Regions.Clear();
        Areas.Clear();
        Fragment = TRect{};
        ImageWidth = ImagePtr->Width();
        ImageHeight = ImagePtr->Height();
        SetZoom(1);
        AdjustWindowSize();
    }
    UpdateTitle();
    Canvas()->update();
    emit HistoryChanged();
}

// ---------------------------------------------------------------------------
// Before and after

bool TfrmMDIChild::HasBefore() const {
    return History().HasBefore();
}

bool TfrmMDIChild::OnDivider(QPoint point) const {
    return Split && HasBefore() && std::abs(point.x() - SplitX()) <= 3;
}

const TDIBImage* TfrmMDIChild::BeforePicture() const {
    if (BeforeScratch)
        return BeforeScratch.get();
    return History().Before(*ImagePtr, BeforeScratch);
}

const TDIBImage& TfrmMDIChild::ShownPicture() const {
    if (BeforeShown)
        if (const TDIBImage* before = BeforePicture())
            return *before;
    if (PreviewPicture)
        return *PreviewPicture;
    return *ImagePtr;
}

void TfrmMDIChild::ShowBefore(bool show) {
    if (show == BeforeShown)
        return;
    BeforeShown = show;
    // A rebuilt picture is only kept while it is looked at.
    if (!BeforeShown && !Split)
        BeforeScratch.reset();
    Canvas()->update();
}

void TfrmMDIChild::SetSplitView(bool split) {
    if (split == Split)
        return;
    Split = split;
    SplitShare = 0.5;
    if (!BeforeShown && !Split)
        BeforeScratch.reset();
    Canvas()->update();
}

int TfrmMDIChild::SplitX() const {
    return int(std::lround(SplitShare * Canvas()->width()));
}

void TfrmMDIChild::SetPreview(std::unique_ptr<TDIBImage> preview) {
    // A preview of another picture (one that changed meanwhile) is not shown.
    if (preview && (preview->Width() != ImageWidth || preview->Height() != ImageHeight))
        preview.reset();
    if (!preview && !PreviewPicture)
        return;
    PreviewPicture = std::move(preview);
    Canvas()->update();
}
