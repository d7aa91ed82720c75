// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The document window: one image shown at a zoom with scroll bars, the
// regions and areas the user marks on it, the crop rectangle, and the mouse
// tools that draw them. Which tool acts is decided by the main window; the
// window reads the main window's tool byte live through a reference.
//
// Zoom n > 0 is a magnification n:1, n < 0 a reduction 1:|n|; never 0 or -1.

#include "engine/CorrectImage.h"
#include "engine/DIBImageUnit.h"
#include "engine/EditHistory.h"
#include "engine/Lists.h"
#include "engine/Types.h"
#include "imagewin/DrawTool.h"
#include "platform/ImageMetadata.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class QAction;
class QMenu;
class TImageWindowHost;
class TfrmMDIChild;

// Tool modes: the main window's byte, set by its tool buttons.
enum TToolMode : uint8_t {
    ToolNone = 0,
    ToolZoomIn = 1,
    ToolZoomOut = 2,
    ToolReferenceWhite = 3,
    ToolReferenceBlack = 4,
    ToolReferenceGray = 5,
    ToolLayerArea = 6,
    ToolTakeColor = 7,
    ToolInternalArea = 8,
    ToolExternalArea = 9,
    ToolCutFragment = 10,
    ToolEyedropper = 11,
};

// The scrolling picture: its viewport is the canvas the image, the marks and
// the rubber band are painted on; everything it receives goes to its window.
class TImageView final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TImageView(TfrmMDIChild& owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TfrmMDIChild& Owner;
};

class TfrmMDIChild final : public QMdiSubWindow {
    Q_OBJECT

public:
    // Takes the image (an empty one when null), joins the host's MDI area,
    // places itself at position (in the area's coordinates), fits the zoom to
    // the host's client area, sizes itself to the picture and shows itself.
    // The window deletes itself when it closes; until then the area owns it.
    static TfrmMDIChild* Create(TImageWindowHost* host, uint8_t& toolMode, const QString& fileName,
                                std::unique_ptr<TDIBImage> image, QPoint position);
    ~TfrmMDIChild() override;

    int Zoom = 1;
    int ImageWidth = 0;
    int ImageHeight = 0;
    // The zoomed picture: W * n, or W div |n| when reduced.
    int ViewWidth = 0;
    int ViewHeight = 0;
    QString FileName;
    uint8_t& ToolMode;
    // False after any change to the image. A new window starts unsaved; whoever
    // loads it from a file, or saves it, sets it.
    bool Saved = false;
    // Sets Saved and drops the unsaved-changes mark from the title.
    void MarkSaved();
    TRefRegionList Regions;
    TRefRegionList Areas;
    TRectTool Tool;
    bool Dragging = false;
    bool OverRegionLabel = false;
    bool OverAreaLabel = false;
    // The crop rectangle in image coordinates; empty when none.
    TRect Fragment;
    // The curves of the last correction built from this image's layer areas.
    TRegionCurveRecord RegionCurves;
    // Window size minus the size of the picture area when no scroll bar shows.
    int FrameWidth = 0;
    int FrameHeight = 0;
    // The identity the main window gives the window.
    int WindowId = 0;
    // What the picture's file said besides its pixels (EXIF, XMP, colour
    // profile); written into the file it is saved to. Null when nothing.
    std::shared_ptr<const platform::TImageMetadata> Metadata;
    // Counts every change of the picture, for whoever keeps something
    // computed from it.
    int PictureChanges = 0;

    TDIBImage& Image() const { return *ImagePtr; }
    TImageView* View() const { return ViewArea; }
    QWidget* Canvas() const;
    QMenu* PopupMenu() const { return Popup; }

    // Deletes all regions and areas and the crop rectangle, shows the new
    // image at 1:1 and sizes the window to it, as a step the user can undo
    // (operation tells the host which). A null image is refused.
    void ReplaceImage(std::unique_ptr<TDIBImage> image, const QString& fileName, int operation);
    // A result of the same size made from the picture takes its place, as a
    // step the user can undo; regions and areas stay.
    void CommitResult(std::unique_ptr<TDIBImage> result, int operation);
    // The automatic points or the resolution of the picture were changed from
    // before, as a step the user can undo.
    void CommitFacts(const TImageFacts& before, int operation);
    // The image was changed in place in a way no step records (memory was
    // short): unsaved, painted anew, and the steps before can no longer be
    // undone.
    void Changed();
    // One step back or forward; false when there is none. A picture of
    // another size loses its regions, areas and crop rectangle, which would
    // lie elsewhere on it.
    bool Undo();
    bool Redo();
    TEditHistory& History() const { return *HistoryPtr; }

    // While shown, the picture as it was before the last step (or, in a
    // window made by an operation, the picture it was made from) takes the
    // place of the picture, at the same zoom and scroll position.
    void ShowBefore(bool show);
    bool ShowingBefore() const { return BeforeShown; }
    // Before on the left of a divider the user can drag, after on its right.
    void SetSplitView(bool split);
    bool SplitView() const { return Split; }
    // Where the divider stands, as a canvas x coordinate.
    int SplitX() const;
    // Whether a before picture exists to show.
    bool HasBefore() const;
    // A picture shown instead of the picture itself (the layer preview); null
    // for none.
    void SetPreview(std::unique_ptr<TDIBImage> preview);
    const TDIBImage* Preview() const { return PreviewPicture.get(); }
    bool HasPreview() const { return PreviewPicture != nullptr; }
    // The image now belongs to this file (after a save): name and caption follow.
    void SetFileName(const QString& fileName);

    void SetZoom(int n);
    void ZoomInStep();
    void ZoomOutStep();
    void ZoomToRect(const TRect& rect);
    void CenterOn(TPoint imagePoint);
    // Zooms out step by step until the rectangle fits, then centres it.
    void ShowRect(const TRect& rect);
    // Window size = picture + frame, limited by the host's client area.
    void AdjustWindowSize();
    // The largest zoom at which the whole picture fits the window as it is.
    void ZoomToFitWindow();
    void Zoom1to1() { SetZoom(1); }

    void DeleteActiveRegion();
    void DeleteAllRegions();
    void DeleteActiveArea();
    void DeleteAllAreas();
    // Puts a copy of the image on the clipboard; failures are shown to the user.
    bool CopyImage();

    // The pointer of a tool mode over the picture (labels keep the arrow).
    void SetToolCursor(uint8_t mode);

    // Asks about saving an unsaved image; false keeps the window open.
    bool CloseQuery();

    // Window (canvas) to image coordinates and back.
    int WindowToImageX(int x) const;
    int WindowToImageY(int y) const;
    int ImageToWindowX(int x) const;
    int ImageToWindowY(int y) const;
    int ScrollX() const;
    int ScrollY() const;
    // 3 pixels up to 1:1, 3 * n when magnified.
    int ScrollIncrement() const { return Zoom > 1 ? 3 * Zoom : 3; }

    // Paints the part region of the canvas; also what the canvas's paintEvent does.
    void PaintView(QPainter& painter, const QRegion& region);
    // Enables the popup items for the present state, as when it opens.
    void UpdatePopupMenu();

    // What of the window's own frame lies under a point in its coordinates:
    // the caption that drags it, one of its buttons, or another part of the
    // frame (the window menu's icon, the borders). Client for its contents.
    enum class TFramePart { Client, Caption, Button, Other };
    TFramePart FramePartAt(QPoint point) const;

signals:
    // The pixel under the pointer, in image coordinates.
    void Pixel(int x, int y, int b, int g, int r);
    // The picture changed, or a step was undone or redone.
    void HistoryChanged();
    // The popup menu is about to show its undo and redo items.
    void PopupShowing(QAction* undo, QAction* redo);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TImageView;

    TfrmMDIChild(TImageWindowHost* host, uint8_t& toolMode);

    void TakeImage(std::unique_ptr<TDIBImage> image);
    // After the picture changed through the history: saved state, size,
    // regions and painting follow it.
    void AfterHistoryMove(const QString& fileName);
    bool MoveInHistory(bool back);
    // The picture a paint shows where it is not split, and the one it shows
    // left of the divider.
    const TDIBImage& ShownPicture() const;
    const TDIBImage* BeforePicture() const;
    void PaintPicture(QPainter& painter, const TDIBImage& image, const QRegion& region);
    // Whether a canvas point lies on the split view's divider.
    bool OnDivider(QPoint point) const;
    void BuildPopupMenu();
    void ComputeFrameSize();
    void FitOnCreation();
    void UpdateTitle();
    void UpdateScrollBars();
    void RunPopupCommand(void (TfrmMDIChild::*command)());
    void ZoomFromMenu(int n);
    void CopyImageFromMenu();
    void UndoFromMenu();
    void RedoFromMenu();

    void ViewMousePress(QMouseEvent* event);
    void ViewMouseMove(QMouseEvent* event);
    void ViewMouseRelease(QMouseEvent* event);

    // The part of the canvas the picture covers.
    QRect VisiblePicture() const;
    // The canvas rectangle of an image rectangle.
    QRect WindowRect(const TRect& rect) const;
    QRect LabelRect(const TRefRegionList& list, int index) const;
    // The item whose label is at the canvas point, topmost first; null if none.
    TRefRegion* LabelAt(const TRefRegionList& list, QPoint point) const;
    void PaintOverlays(QPainter& painter);
    void PaintLabel(QPainter& painter, const TRefRegionList& list, int index) const;
    void ReportPixel(QPoint point);
    void FinishDrag(const TRect& windowRect, bool ctrl);

    TImageWindowHost* Host;
    std::unique_ptr<TDIBImage> ImagePtr;
    TImageView* ViewArea = nullptr;
    QMenu* Popup = nullptr;
    QMenu* ZoomInMenu = nullptr;
    QMenu* ZoomOutMenu = nullptr;
    QAction* mnDeleteRegion = nullptr;
    QAction* mnDeleteAllRegions = nullptr;
    QAction* mnDeleteArea = nullptr;
    QAction* mnDeleteAllAreas = nullptr;
    QAction* mnUndo = nullptr;
    QAction* mnRedo = nullptr;
    QCursor ModeCursor;
    // The mode and canvas point of the drag in progress.
    uint8_t DragMode = ToolNone;
    QPoint DragStart;
    // Reused between paints: converting into it needs no allocation.
    QImage PaintBuffer;
    std::unique_ptr<TEditHistory> HistoryPtr;
    bool BeforeShown = false;
    bool Split = false;
    // The divider's place as a share of the canvas width.
    double SplitShare = 0.5;
    bool DraggingDivider = false;
    // A before picture rebuilt from a step's delta, kept while it is shown.
    mutable std::unique_ptr<TDIBImage> BeforeScratch;
    std::unique_ptr<TDIBImage> PreviewPicture;
};
