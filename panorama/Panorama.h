// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panorama window: the open images on one scrollable, zoomable canvas,
// five tools to zoom, move and frame them, two frame bars for the current
// image or for all of them, and a list of the images with check boxes. It
// edits a TPanoramaComposer; the caller composes when it closes with "Start".

#include "examples/ShowCom.h"
#include "imagewin/DrawTool.h"
#include "panorama/PanoramaData.h"
#include "panorama/TrackSizeBar.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class QToolButton;
class TPanoramaForm;

// Tool modes of the panorama window.
enum TPanoramaMode : uint8_t {
    PanoramaNoTool = 0,
    PanoramaZoomInTool = 1,
    PanoramaZoomOutTool = 2,
    PanoramaHandTool = 3,
    PanoramaFrameOneTool = 4,
    PanoramaFrameAllTool = 5,
};

// The item data of the image list that holds a record's input index.
inline constexpr int PanoramaIndexRole = Qt::UserRole;

// Where a recorded point lies in the panorama window; the values are stored
// in example files.
enum TPanoramaAnchor : uint8_t {
    AnchorTopLeft = 1,
    AnchorTopRight = 2,
    AnchorBottomLeft = 3,
    AnchorCanvas = 4,
    AnchorListView = 5,
    AnchorButtonPanel = 6,
    AnchorHorizontalThumb = 7,
    AnchorVerticalThumb = 8,
};

// A screen point as an example records it in this window: offsets from an
// anchor, whether each offset is scaled to the playing screen, and the
// locator that names the anchor and the zoom.
struct TPanoramaPoint {
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t ScaleX = 1;
    uint8_t ScaleY = 1;
    TPanoramaLocator Locator;
};

// The scrolling canvas: everything it receives goes to its window.
class TPanoramaCanvas final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TPanoramaCanvas(TPanoramaForm& owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TPanoramaForm& Owner;
};

class TPanoramaForm final : public QDialog {
    Q_OBJECT

public:
    // height is the window's outer height; the window spans the screen's width.
    TPanoramaForm(QWidget* parent, std::span<const TPanoramaInput> inputs, int height);
    ~TPanoramaForm() override;

    TPanoramaComposer Composer;
    uint8_t ToolMode = PanoramaNoTool;

    QToolButton* tbZoomIn = nullptr;
    QToolButton* tbZoom1to1 = nullptr;
    QToolButton* tbZoomOut = nullptr;
    QToolButton* btHand = nullptr;
    QToolButton* btHandPoint = nullptr;
    QToolButton* btFrameAll = nullptr;
    QToolButton* btHelp = nullptr;
    TTrackSizeBar* HorzTrackSizeBar = nullptr;
    TTrackSizeBar* VertTrackSizeBar = nullptr;
    QWidget* CanvasPanel = nullptr;
    TPanoramaCanvas* CanvasWindow = nullptr;
    QWidget* BottomPanel = nullptr;
    QListWidget* ListView = nullptr;
    QWidget* ButtonPanel = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QStatusBar* StatusBar = nullptr;

    void SetZoom(int zoom);
    void ZoomIn() { SetZoom(PanoramaZoomIn(Composer.Zoom)); }
    void ZoomOut() { SetZoom(PanoramaZoomOut(Composer.Zoom)); }
    void SetToolMode(uint8_t mode);
    // Scrolls so that the canvas point lies in the middle of the view.
    void CenterOn(TPoint canvasPoint);
    // The largest zoom step that shows the canvas rectangle, centred.
    void ZoomToRect(const TRect& canvasRect);
    // The zoom the window starts with: a reduction that leaves room around
    // the arrangement.
    void SetInitialZoom();

    // Canvas window coordinates and canvas coordinates.
    TPoint ScrollPosition() const;
    QPoint CanvasToWindow(TPoint canvasPoint) const;
    TPoint WindowToCanvas(QPoint windowPoint) const;
    // The scroll step: 3 window pixels, 3 image pixels when magnified.
    int ScrollIncrement() const;

    // What an example records for a screen point, and the screen point it
    // stands for now; decoding may zoom and scroll the canvas so that the
    // point can be seen.
    TPanoramaPoint EncodePoint(QPoint screenPoint) const;
    QPoint DecodePoint(const TPanoramaPoint& point);

    // Paints the part region of the canvas window; what its paintEvent does.
    void PaintCanvas(QPainter& painter, const QRegion& region);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TPanoramaCanvas;

    void BuildControls(int height);
    void TranslateControls();
    void AddImageItems();
    void UpdateTitle();
    void UpdateScrollRange();
    void RefreshBars();
    void RefreshBarsForImage();
    void RefreshBarsForGlobalFrame();
    void UpdateListSelection();
    void RepaintPlacedFrame(const TImagePanoramaData& record);

    // A border of a bar moved: the current image's frame or the global frame follows.
    void BorderChanged(bool horizontal, bool first);
    void ListItemChanged(QListWidgetItem* item);
    void ListCurrentItemChanged(QListWidgetItem* item);
    bool HandleKey(QKeyEvent* event);
    void MoveCurrentImage(int32_t dx, int32_t dy);
    void btOKClick();

    void CanvasMousePress(QMouseEvent* event);
    void CanvasMouseMove(QMouseEvent* event);
    void CanvasMouseRelease(QMouseEvent* event);
    // At magnifications a window point moved to the top-left corner of the
    // block of window pixels that shows its canvas pixel.
    QPoint SnapToZoomGrid(QPoint point) const;
    // Zooms to the zoom an example recorded when that was a reduction, and
    // scrolls so that the canvas point lies well inside the view.
    void PrepareExampleZoom(int32_t recordedZoom);
    void ScrollIntoView(TPoint canvasPoint);
    // The window rectangle a record's frame covers when painted: every window
    // pixel in it stands for a canvas pixel inside the frame.
    QRect PaintedFrame(const TImagePanoramaData& record) const;
    // A placed frame in window units, for hit tests.
    QRect WindowFrame(const TImagePanoramaData& record) const;
    QWidget* Canvas() const;

    // Records borrow the images; the wrappers let the renderer read them.
    std::vector<std::unique_ptr<TDIBImage>> Wrappers;
    QWidget* ToolPanel = nullptr;
    QLabel* StatusText = nullptr;
    bool Shown = false;
    bool MouseDown = false;
    bool Grabbed = false;
    bool ChangedOrder = false;
    // False while a bar's change is being handled: the bars are the source then.
    bool RefreshBarsEnabled = true;
    TRectTool ZoomBand;
    TConstRectTool ImageDrag;
    // How far the dragged image may move left and up before its corner
    // reaches the canvas origin, in window pixels.
    QPoint DragLimit;
    QPoint PressPoint;
    // Reused between paints: converting into it needs no allocation.
    QImage PaintBuffer;
};

// The window closed with "Cancel": nothing to compose.
inline constexpr int32_t PanoramaCancelled = 1;

// Shows the panorama window for the images, modally, and composes when it
// closes with "Start": PanoramaDone with the new image, PanoramaNoMemory or
// PanoramaNothingIncluded without one, or PanoramaCancelled. height is the
// window's outer height.
[[nodiscard]] int32_t ShowPanorama(QWidget* parent, std::span<const TPanoramaInput> inputs, int height,
                                   std::unique_ptr<TDIBImage>& result);
