// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/MDIChild.h"

#include "engine/Measurements.h"
#include "imagewin/DibRender.h"
#include "imagewin/ImageWindowHost.h"
#include "imagewin/PrivateMessages.h"
#include "imagewin/ToolCursors.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "platform/Clipboard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Negative zooms are reductions: -16 is 1:16 and 16 is 16:1. Neither 0 nor -1 is a zoom of its
// own.
constexpr int MinZoom = -16;
constexpr int MaxZoom = 16;

// The zooms offered by the popup's two sub-menus, in menu order.
constexpr std::array<int, 9> ZoomInChoices{1, 2, 4, 6, 8, 10, 12, 14, 16};
// Starts with 1 so that the reducing sub-menu can also return to 1:1.
constexpr std::array<int, 9> ZoomOutChoices{1, -2, -4, -6, -8, -10, -12, -14, -16};

QString ZoomCaption(int n) {
    return n > 0 ? QStringLiteral("%1:1").arg(n) : QStringLiteral("1:%1").arg(-n);
}

// Relies on the tool constants from ToolReferenceWhite to ToolLayerArea following one another;
// FinishDrag's kinds table depends on the same order.
bool IsRegionMode(uint8_t mode) {
    return mode >= ToolReferenceWhite && mode <= ToolLayerArea;
}
bool IsAreaMode(uint8_t mode) {
    return mode == ToolInternalArea || mode == ToolExternalArea;
}

// Grows an empty side to one pixel: a click marks the pixel under it.
TRect GrowToOnePixel(TRect r) {
    // A click leaves an empty rectangle, for example (5, 5, 5, 5), which grows to (5, 5, 6, 6).
    if (r.Right <= r.Left)
        r.Right = r.Left + 1;
    if (r.Bottom <= r.Top)
        r.Bottom = r.Top + 1;
    return r;
}

bool IsEmptyRect(const TRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

// A rectangle outline covering the canvas pixels from left to right - 1.
void FrameRect(QPainter& painter, const QRect& r, const QColor& colour, int width, Qt::PenStyle style) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter.setPen(QPen(colour, width, style, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Qt draws a rectangle one pixel larger than asked, so the outline is shrunk by one to end at
    // right - 1 and bottom - 1.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// Shows the wait cursor while it lives. Restore lets the cursor come back before an error box.
// Active stops the destructor from popping the application's override cursor stack a second time.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { Restore(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
    void Restore() {
        if (Active)
            QApplication::restoreOverrideCursor();
        Active = false;
    }

private:
    bool Active = true;
};

} // namespace

// ---------------------------------------------------------------------------
// The picture area

TImageView::TImageView(TfrmMDIChild& owner) : Owner(owner) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every pixel is painted by the window, so Qt need not clear them first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking without a button held lets moves report the pixel under the pointer and switch the
    // cursor over labels.
    viewport()->setMouseTracking(true);
}

void TImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // Passes the exposed region on, so only the parts that need painting are converted.
    Owner.PaintView(painter, event->region());
}

void TImageView::mousePressEvent(QMouseEvent* event) {
    Owner.ViewMousePress(event);
}
void TImageView::mouseMoveEvent(QMouseEvent* event) {
    Owner.ViewMouseMove(event);
}
void TImageView::mouseReleaseEvent(QMouseEvent* event) {
    Owner.ViewMouseRelease(event);
}

void TImageView::contextMenuEvent(QContextMenuEvent* event) {
    // A right click during a left-button drag opens no menu.
    if (Owner.Dragging)
        return;
    // Items are enabled to match the current marks and history just before the menu appears.
    Owner.UpdatePopupMenu();
    Owner.Popup->exec(event->globalPos());
}

void TImageView::resizeEvent(QResizeEvent* event) {
    // The base class updates the viewport first, so the ranges are measured against its new size.
    QAbstractScrollArea::resizeEvent(event);
    Owner.UpdateScrollBars();
}

// ---------------------------------------------------------------------------
// Creation and the image

TfrmMDIChild::TfrmMDIChild(TImageWindowHost* host, uint8_t& toolMode)
    : ToolMode(toolMode), Host(host), ModeCursor(Qt::ArrowCursor),
      HistoryPtr(std::make_unique<TEditHistory>(host->HistoryBudget())) {
    // The window is deleted once a close has been accepted. The host must be non-null, since the
    // history is built on its shared budget.
    setAttribute(Qt::WA_DeleteOnClose);
    ViewArea = new TImageView(*this);
    setWidget(ViewArea);
    BuildPopupMenu();
}

TfrmMDIChild::~TfrmMDIChild() = default;

TfrmMDIChild* TfrmMDIChild::Create(TImageWindowHost* host, uint8_t& toolMode, const QString& fileName,
                                   std::unique_ptr<TDIBImage> image, QPoint position) {
    auto* window = new TfrmMDIChild(host, toolMode);
    // Joining the MDI area before ComputeFrameSize lets the margins be those of a sub-window. The
    // move comes before FitOnCreation, which reads pos().
    if (QMdiArea* area = host->MdiArea())
        area->addSubWindow(window);
    window->FileName = fileName;
    window->TakeImage(std::move(image));
    window->ComputeFrameSize();
    window->move(position);
    window->FitOnCreation();
    window->SetToolCursor(toolMode);
    window->show();
    return window;
}

void TfrmMDIChild::TakeImage(std::unique_ptr<TDIBImage> image) {
    // A null image becomes an empty TDIBImage, so ImagePtr is never null after this.
    ImagePtr = image ? std::move(image) : std::make_unique<TDIBImage>();
    ImageWidth = ImagePtr->Width();
    ImageHeight = ImagePtr->Height();
}


QWidget* TfrmMDIChild::Canvas() const {
    // Window coordinates throughout the class are those of this viewport, not of the sub-window.
    return ViewArea->viewport();
}

void TfrmMDIChild::ComputeFrameSize() {
    // The sub-window's margins hold its border and title bar; the picture
    // area has no frame of its own.
    ensurePolished();
    ViewArea->ensurePolished();
    const QMargins window = contentsMargins();
    const QMargins layoutMargins = layout() ? layout()->contentsMargins() : QMargins();
    const int viewFrame = 2 * ViewArea->frameWidth();
    // FrameWidth and FrameHeight are what a window adds around a view, used to turn a view size
    // into a window size and back.
    FrameWidth = window.left() + window.right() + layoutMargins.left() + layoutMargins.right() + viewFrame;
    FrameHeight = window.top() + window.bottom() + layoutMargins.top() + layoutMargins.bottom() + viewFrame;
}

void TfrmMDIChild::FitOnCreation() {
    QSize client = Host->ClientAreaSize();
    // A cascaded window fits the room below and right of its place, as far as
    // the window may keep that place.
    if (!client.isEmpty())
        client -= QSize(std::clamp(pos().x(), 0, client.width() / 4), std::clamp(pos().y(), 0, client.height() / 4));
    int reduction = 1;
    // An area not laid out yet would make every picture 1:16.
    for (; !client.isEmpty() && reduction < -MinZoom; ++reduction) {
        // Picks the smallest reduction whose rounded-up picture plus frame fits. For example, a
        // 2000x1000 image with a 10x30 frame in 750x560 fails at 1 and 2 but fits at 3 (677x364),
        // giving zoom -3. If nothing fits, the loop ends at 16 and the zoom is 1:16.
        const int width = (ImageWidth + reduction - 1) / reduction + FrameWidth;
        const int height = (ImageHeight + reduction - 1) / reduction + FrameHeight;
        if (width <= client.width() && height <= client.height())
            break;
    }
    SetZoom(reduction == 1 ? 1 : -reduction);
    AdjustWindowSize();
}

// ---------------------------------------------------------------------------
// Zoom and scrolling

void TfrmMDIChild::SetZoom(int n) {
    // 0 and -1 both mean 1:1.
    if (n == 0 || n == -1)
        n = 1;
    Zoom = std::clamp(n, MinZoom, MaxZoom);
    // The view size follows from the zoom: at 1:3 an image 2000 wide becomes 666 view pixels,
    // since ImageToView divides downwards.
    ViewWidth = ImageToView(ImageWidth, Zoom);
    ViewHeight = ImageToView(ImageHeight, Zoom);
    if (Host->AdjustWindowSizeOnZoom())
        AdjustWindowSize();
    UpdateScrollBars();
    UpdateTitle();
    Canvas()->update();
}

void TfrmMDIChild::ZoomInStep() {
    SetZoom(Zoom + 1);
}

void TfrmMDIChild::ZoomOutStep() {
    // From 1:1 the next step down is 1:2, because -1 is not a zoom. ZoomInStep from -2 gives -1,
    // which SetZoom turns into 1:1.
    SetZoom(Zoom == 1 ? -2 : Zoom - 1);
}

void TfrmMDIChild::ZoomToRect(const TRect& rect) {
    const TRect r = NormalizedRect(rect);
    const QSize client = Canvas()->size();
    // acrossX and acrossY are how many image pixels the canvas shows at the current zoom.
    const int acrossX = Zoom > 0 ? client.width() / Zoom : client.width() * -Zoom;
    const int acrossY = Zoom > 0 ? client.height() / Zoom : client.height() * -Zoom;
    // A rectangle wider than the view would give k = 0, and "zooming in" to
    // 1:1 from any magnification; it zooms in one double step instead.
    int k = std::min(acrossX / std::max(r.Right - r.Left, 1), acrossY / std::max(r.Bottom - r.Top, 1));
    if (k < 2)
        k = 2;
    const int n = Zoom;
    // k is how many times over the rectangle should be magnified. Magnifications multiply; a
    // reduction shrinks while k is smaller than it (-8 with k = 2 gives -4), otherwise it turns
    // into k / |n|:1 (-2 with k = 6 gives 3:1, and k = |n| gives 1:1).
    SetZoom(n > 0 ? n * k : k < -n ? n / k : k / -n);
    CenterOn(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

void TfrmMDIChild::CenterOn(TPoint imagePoint) {
    const QSize client = Canvas()->size();
    const int increment = ScrollIncrement();
    const auto position = [increment](int viewCoordinate, int clientSize) {
        const int p = std::max(viewCoordinate - clientSize / 2, 0);
        // Puts the point in the middle of the canvas, but never before 0, and rounds down to a
        // multiple of the scroll increment. For example, increment 8, view coordinate 1000 and
        // canvas 300 give 848. The scroll bar clamps the value to its range.
        return p - p % increment;
    };
    ViewArea->horizontalScrollBar()->setValue(position(ImageToView(imagePoint.X, Zoom), client.width()));
    ViewArea->verticalScrollBar()->setValue(position(ImageToView(imagePoint.Y, Zoom), client.height()));
}

void TfrmMDIChild::ShowRect(const TRect& rect) {
    const TRect r = NormalizedRect(rect);
    while (Zoom > MinZoom) {
        // Read on each pass, because SetZoom may resize the window and so the canvas.
        const QSize client = Canvas()->size();
        const int width = ImageToView(r.Right, Zoom) - ImageToView(r.Left, Zoom);
        const int height = ImageToView(r.Bottom, Zoom) - ImageToView(r.Top, Zoom);
        if (width <= client.width() && height <= client.height())
            break;
        // Steps down one zoom at a time until the rectangle's view size fits the canvas or the
        // zoom reaches 1:16.
        ZoomOutStep();
    }
    CenterOn(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

void TfrmMDIChild::AdjustWindowSize() {
    const QSize client = Host->ClientAreaSize();
    // An area that has no size yet limits nothing.
    int maxWidth = client.width() > 0 ? client.width() : QWIDGETSIZE_MAX;
    int maxHeight = client.height() > 0 ? client.height() : QWIDGETSIZE_MAX;
    int width = ViewWidth + FrameWidth;
    int height = ViewHeight + FrameHeight;
    // The window stays inside the workspace, title bar and borders included:
    // where it would reach past an edge it moves back, but no further than a
    // quarter of the workspace, so that cascaded windows keep their steps and
    // shrink instead.
    QPoint at = pos();
    if (client.width() > 0 && client.height() > 0) {
        const auto place = [](int position, int size, int room) {
            position = std::max(position, 0);
            if (position + size > room)
                position = std::max(room - size, std::min(position, room / 4));
            return std::max(position, 0);
        };
        // For example, with room 800 a window 500 wide at x = 700 moves back to 300. A window 900
        // wide at x = 400 moves only to 200, a quarter of the room, and the room left for it
        // becomes 600.
        at = QPoint(place(at.x(), width, maxWidth), place(at.y(), height, maxHeight));
        maxWidth -= at.x();
        maxHeight -= at.y();
    }
    // A scroll bar on one side takes room from the other, which may then need
    // its own bar; the window makes room for the bars it will show.
    const int bar = ViewArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ViewArea);
    bool horizontal = width > maxWidth;
    bool vertical = height > maxHeight;
    if (horizontal)
        height += bar;
    if (vertical)
        width += bar;
    // The horizontal bar added for the vertical one may now be needed, and that in turn may call
    // for the vertical one; one pass each way settles it.
    if (!horizontal && width > maxWidth) {
        horizontal = true;
        height += bar;
    }
    if (!vertical && height > maxHeight)
        width += bar;
    // The window never grows past the room left to it; the bars made room for above cover the
    // rest.
    resize(std::min(width, maxWidth), std::min(height, maxHeight));
    if (at != pos())
        move(at);
}

void TfrmMDIChild::ZoomToFitWindow() {
    const int available = width() - FrameWidth;
    const int availableHeight = height() - FrameHeight;
    int n = MaxZoom;
    // Tries zooms from 16:1 downwards, skipping 0 and -1, and keeps the first whose whole picture
    // fits inside the window's present frame. If none fits, the loop stops at 1:16.
    for (; n > MinZoom; --n) {
        if (n == 0 || n == -1)
            continue;
        if (ImageToView(ImageWidth, n) <= available && ImageToView(ImageHeight, n) <= availableHeight)
            break;
    }
    SetZoom(n);
}

void TfrmMDIChild::UpdateScrollBars() {
    // The ranges are what shows or hides the bars; measured against a viewport
    // narrowed by bars shown before, a picture that fits would keep them.
    QSize client = Canvas()->size();
    const QSize withoutBars = ViewArea->maximumViewportSize();
    if (ViewWidth <= withoutBars.width() && ViewHeight <= withoutBars.height())
        client = withoutBars;
    const int increment = ScrollIncrement();
    QScrollBar* h = ViewArea->horizontalScrollBar();
    QScrollBar* v = ViewArea->verticalScrollBar();
    h->setSingleStep(increment);
    v->setSingleStep(increment);
    // A page step below 1 is not used, so an empty viewport still pages by one pixel.
    h->setPageStep(std::max(client.width(), 1));
    v->setPageStep(std::max(client.height(), 1));
    // A range of 0 leaves nothing to scroll, and with the as-needed policy the bar is hidden.
    h->setRange(0, std::max(ViewWidth - client.width(), 0));
    v->setRange(0, std::max(ViewHeight - client.height(), 0));
}

void TfrmMDIChild::SetFileName(const QString& fileName) {
    FileName = fileName;
    UpdateTitle();
}

void TfrmMDIChild::UpdateTitle() {
    const QString name = QFileInfo(FileName).fileName();
    // "[*]" shows the unsaved-changes mark while the window is modified.
    setWindowTitle(Zoom > 0 ? QStringLiteral("%1 (%2:1)[*]").arg(name).arg(Zoom)
                            : QStringLiteral("%1 (1:%2)[*]").arg(name).arg(-Zoom));
    setWindowModified(!Saved);
}

int TfrmMDIChild::ScrollX() const {
    return ViewArea->horizontalScrollBar()->value();
}
int TfrmMDIChild::ScrollY() const {
    return ViewArea->verticalScrollBar()->value();
}

int TfrmMDIChild::WindowToImageX(int x) const {
    // Adds the scroll offset and then undoes the zoom. For example, x = 10 with scroll 30 at 3:1
    // gives image column 13.
    return ViewToImage(x + ScrollX(), Zoom);
}
int TfrmMDIChild::WindowToImageY(int y) const {
    return ViewToImage(y + ScrollY(), Zoom);
}
int TfrmMDIChild::ImageToWindowX(int x) const {
    return ImageToView(x, Zoom) - ScrollX();
}
int TfrmMDIChild::ImageToWindowY(int y) const {
    return ImageToView(y, Zoom) - ScrollY();
}

QRect TfrmMDIChild::VisiblePicture() const {
    const QSize client = Canvas()->size();
    // The part of the viewport the picture covers, from its top-left corner. It is smaller than
    // the viewport when the picture ends inside it.
    return QRect(0, 0, std::min(client.width(), ViewWidth - ScrollX()),
                 std::min(client.height(), ViewHeight - ScrollY()));
}

QRect TfrmMDIChild::WindowRect(const TRect& rect) const {
    const int left = ImageToWindowX(rect.Left);
    const int top = ImageToWindowY(rect.Top);
    // The right and bottom edges are exclusive, so they map to where the next image pixel begins.
    return QRect(left, top, ImageToWindowX(rect.Right) - left, ImageToWindowY(rect.Bottom) - top);
}

// ---------------------------------------------------------------------------
// Painting

void TfrmMDIChild::PaintPicture(QPainter& painter, const TDIBImage& image, const QRegion& region) {
    // The picture's place in the viewport; the dark palette colour fills the rest of the region.
    const QRect picture(-ScrollX(), -ScrollY(), ImageToView(image.Width(), Zoom), ImageToView(image.Height(), Zoom));
    const QColor background = Canvas()->palette().color(QPalette::Dark);
    for (const QRect& part : region - QRegion(picture))
        painter.fillRect(part, background);
    if (image.IsEmpty())
        return;
    for (const QRect& requested : region) {
        const QRect part = requested & picture;
        if (part.isEmpty())
            continue;
        // PaintBuffer only ever grows, to the largest part painted so far, and is reused across
        // paints.
        if (PaintBuffer.width() < part.width() || PaintBuffer.height() < part.height())
            PaintBuffer = QImage(std::max(PaintBuffer.width(), part.width()),
                                 std::max(PaintBuffer.height(), part.height()), QImage::Format_RGB32);
        // Shifting the part by the scroll offset gives view coordinates; RenderView fills the
        // buffer's top-left corner, and only that much is drawn.
        RenderView(image, Zoom, part.translated(-picture.topLeft()), PaintBuffer);
        painter.drawImage(part.topLeft(), PaintBuffer, QRect(QPoint(0, 0), part.size()));
    }
}

void TfrmMDIChild::PaintView(QPainter& painter, const QRegion& region) {
    // With the split view on and the before picture not shown in full, the earlier picture fills
    // the left side of the divider. When there is no earlier picture the window paints normally.
    const TDIBImage* before = Split && !BeforeShown ? BeforePicture() : nullptr;
    if (before) {
        const QSize canvas = Canvas()->size();
        const int x = SplitX();
        PaintPicture(painter, *before, region & QRect(0, 0, x, canvas.height()));
        PaintPicture(painter, ShownPicture(), region & QRect(x, 0, canvas.width() - x, canvas.height()));
    } else {
        PaintPicture(painter, ShownPicture(), region);
    }
    // Marks and rubber bands are painted after the pictures, so they lie over both halves; the
    // divider goes on top of everything.
    PaintOverlays(painter);
    Tool.PaintOutlines(painter);
    if (before) {
        // The divider: dark and light, to show on any picture.
        const int x = SplitX();
        painter.fillRect(QRect(x - 1, 0, 1, Canvas()->height()), Qt::black);
        painter.fillRect(QRect(x, 0, 1, Canvas()->height()), Qt::white);
    }
}

QRect TfrmMDIChild::LabelRect(const TRefRegionList& list, int index) const {
    const QFontMetrics metrics(Canvas()->font());
    const QString text = QString::fromStdString(list.Label(index));
    const TRefRegion* item = list[index];
    // Placed at the mark's top-left corner and sized by the canvas font. PaintOverlays paints with
    // the same font, so hit tests match what is seen.
    return QRect(QPoint(ImageToWindowX(item->Left), ImageToWindowY(item->Top)),
                 QSize(metrics.horizontalAdvance(text), metrics.height()));
}

TRefRegion* TfrmMDIChild::LabelAt(const TRefRegionList& list, QPoint point) const {
    // Later labels are painted over earlier ones.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (LabelRect(list, i).contains(point))
            return list[i];
    return nullptr;
}

void TfrmMDIChild::PaintLabel(QPainter& painter, const TRefRegionList& list, int index) const {
    const QRect r = LabelRect(list, index);
    painter.fillRect(r, Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdString(list.Label(index)));
}

void TfrmMDIChild::PaintOverlays(QPainter& painter) {
    painter.save();
    painter.setFont(Canvas()->font());
    // Hatching stays fixed to the picture when it scrolls or is painted in parts.
    painter.setBrushOrigin(-ScrollX(), -ScrollY());
    const QBrush hatch(Qt::white, Qt::BDiagPattern);

    for (int i = 0; i < Regions.Count(); ++i) {
        const TRefRegion* region = Regions[i];
        const QRect r = WindowRect(region->Rect());
        // Marks are drawn dotted black and again dotted white one pixel down and right, so they
        // show on any picture. The active mark is two pixels wide.
        const int width = region->Active ? 2 : 1;
        FrameRect(painter, r, Qt::black, width, Qt::DotLine);
        FrameRect(painter, r.translated(1, 1), Qt::white, width, Qt::DotLine);
        PaintLabel(painter, Regions, i);
    }

    for (int i = 0; i < Areas.Count(); ++i) {
        const TRefRegion* area = Areas[i];
        if (area->Kind != RegionExternalArea)
            continue;
        const QRect r = WindowRect(area->Rect());
        // An external area is hatched inside.
        painter.fillRect(r, hatch);
        FrameRect(painter, r, Qt::black, area->Active ? 2 : 1, Qt::SolidLine);
        PaintLabel(painter, Areas, i);
    }

    // Internal areas hatch everything in the picture outside all of them together, so several
    // internal areas leave their union clear.
    if (Areas.FindKind(RegionInternalArea) != nullptr) {
        const QRect picture(-ScrollX(), -ScrollY(), ViewWidth, ViewHeight);
        QRegion outside(picture);
        for (int i = 0; i < Areas.Count(); ++i)
            if (Areas[i]->Kind == RegionInternalArea)
                outside -= QRegion(WindowRect(Areas[i]->Rect()));
        painter.save();
        painter.setClipRegion(outside, Qt::IntersectClip);
        painter.fillRect(picture, hatch);
        painter.restore();
        for (int i = 0; i < Areas.Count(); ++i) {
            const TRefRegion* area = Areas[i];
            if (area->Kind != RegionInternalArea)
                continue;
            FrameRect(painter, WindowRect(area->Rect()), Qt::black, area->Active ? 2 : 1, Qt::SolidLine);
            PaintLabel(painter, Areas, i);
        }
    }

    if (!IsEmptyRect(Fragment)) {
        const QRect r = WindowRect(Fragment);
        FrameRect(painter, r, Qt::black, 1, Qt::SolidLine);
        // White dots over a solid black line give a black and white dashed frame. An empty
        // fragment shows nothing.
        FrameRect(painter, r, Qt::white, 1, Qt::DotLine);
    }
    painter.restore();
}

// ---------------------------------------------------------------------------
// Mouse

void TfrmMDIChild::SetToolCursor(uint8_t mode) {
    ModeCursor = ToolCursor(mode);
    // While the pointer is over a label the arrow stays; the new cursor shows once it leaves.
    if (!OverRegionLabel && !OverAreaLabel)
        Canvas()->setCursor(ModeCursor);
}

void TfrmMDIChild::ReportPixel(QPoint point) {
    const int vx = point.x() + ScrollX();
    const int vy = point.y() + ScrollY();
    // Pointers past the picture's edge report nothing.
    if (vx < 0 || vy < 0 || vx >= ViewWidth || vy >= ViewHeight)
        return;
    const int x = ViewToImage(vx, Zoom);
    const int y = ViewToImage(vy, Zoom);
    TColorTriple colour;
    if (ReadDibPixel(*ImagePtr, x, y, colour))
        emit Pixel(x, y, colour.B, colour.G, colour.R);
}

void TfrmMDIChild::ViewMousePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || Dragging)
        return;
    const QPoint point = event->position().toPoint();
    // The divider takes presses before anything else, even outside the picture.
    if (OnDivider(point)) {
        DraggingDivider = true;
        return;
    }
    if (!VisiblePicture().contains(point))
        return;
    const uint8_t mode = ToolMode;
    // Zooming out acts at once on the press, keeping the pressed image point in the middle; no
    // drag follows.
    if (mode == ToolZoomOut) {
        const TPoint centre{WindowToImageX(point.x()), WindowToImageY(point.y())};
        ZoomOutStep();
        CenterOn(centre);
        return;
    }
    // No tool, and the modes from ToolEyedropper onwards, start no drag here.
    if (mode == ToolNone || mode >= ToolEyedropper)
        return;

    OverRegionLabel = false;
    OverAreaLabel = false;
    TRefRegionList* list = IsRegionMode(mode) ? &Regions : IsAreaMode(mode) ? &Areas : nullptr;
    if (list != nullptr) {
        if (TRefRegion* hit = LabelAt(*list, point)) {
            (IsRegionMode(mode) ? OverRegionLabel : OverAreaLabel) = true;
            // A press on a label makes its mark active. The drag still begins, but FinishDrag then
            // adds nothing.
            list->SetActive(hit);
            Canvas()->update();
        }
    }
    Dragging = true;
    DragMode = mode;
    DragStart = point;
    // Zooming in and areas use a two-pixel rubber band, everything else one pixel.
    Tool.PenWidth = (mode == ToolZoomIn || IsAreaMode(mode)) ? 2 : 1;
    Tool.BeginDrag(Canvas(), point.x(), point.y());
}

void TfrmMDIChild::ViewMouseMove(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (DraggingDivider) {
        // SplitShare is kept as a fraction of the canvas width, from 0 to 1, so the divider keeps
        // its proportion when the window is resized.
        SplitShare = std::clamp(double(point.x()) / std::max(Canvas()->width(), 1), 0.0, 1.0);
        Canvas()->update();
        return;
    }
    ReportPixel(point);
    if (!Dragging && OnDivider(point)) {
        Canvas()->setCursor(QCursor(Qt::SplitHCursor));
        return;
    }
    if (!Dragging) {
        const uint8_t mode = ToolMode;
        OverRegionLabel = IsRegionMode(mode) && LabelAt(Regions, point) != nullptr;
        OverAreaLabel = IsAreaMode(mode) && LabelAt(Areas, point) != nullptr;
        Canvas()->setCursor(OverRegionLabel || OverAreaLabel ? QCursor(Qt::ArrowCursor) : ModeCursor);
        return;
    }
    const bool marks = IsRegionMode(DragMode) || IsAreaMode(DragMode);
    const bool onLabel = OverRegionLabel || OverAreaLabel;
    // While a marking drag started on a label or Ctrl is held, the band does not move. A band that
    // never moved from its start shows nothing.
    if (marks && (onLabel || (event->modifiers() & Qt::ControlModifier)))
        return;
    // Qt cannot hold the pointer inside the picture, so the rubber band is
    // held there instead; it may reach the picture's far edges, so that a drag
    // can take in the last column and row.
    const QRect visible = VisiblePicture();
    // visible.right() + 1 is the picture's width, so the band may reach x = width.
    const int x = std::clamp(point.x(), 0, std::max(visible.right() + 1, 0));
    const int y = std::clamp(point.y(), 0, std::max(visible.bottom() + 1, 0));
    Tool.MoveDrag(x, y);
}

void TfrmMDIChild::ViewMouseRelease(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && DraggingDivider) {
        DraggingDivider = false;
        return;
    }
    if (event->button() != Qt::LeftButton || !Dragging)
        return;
    // Cleared before EndDrag, so the repaint below paints no outlines.
    Dragging = false;
    TRect windowRect;
    Tool.EndDrag(windowRect);
    FinishDrag(windowRect, event->modifiers() & Qt::ControlModifier);
    Canvas()->update();
}

void TfrmMDIChild::FinishDrag(const TRect& windowRect, bool ctrl) {
    // Both corners become image coordinates; the result is then passed to VisitedRect with the
    // image's size.
    TRect r = NormalizedRect(TRect{WindowToImageX(windowRect.Left), WindowToImageY(windowRect.Top),
                                   WindowToImageX(windowRect.Right), WindowToImageY(windowRect.Bottom)});
    r = VisitedRect(&r, ImageWidth, ImageHeight);
    const bool onLabel = OverRegionLabel || OverAreaLabel;
    OverRegionLabel = false;
    OverAreaLabel = false;

    switch (DragMode) {
    case ToolZoomIn: {
        // A drag no larger than 2 * Zoom view pixels at a magnification, or 2 otherwise, counts as
        // a click. For example, at 4:1 a drag of 8x8 or less steps in once around the pressed
        // point.
        const int limit = Zoom > 0 ? 2 * Zoom : 2;
        if (windowRect.Right - windowRect.Left <= limit && windowRect.Bottom - windowRect.Top <= limit) {
            const TPoint centre{WindowToImageX(DragStart.x()), WindowToImageY(DragStart.y())};
            ZoomInStep();
            CenterOn(centre);
        } else {
            ZoomToRect(r);
        }
        break;
    }
    case ToolReferenceWhite:
    case ToolReferenceBlack:
    case ToolReferenceGray:
    case ToolLayerArea: {
        if (onLabel || ctrl)
            break;
        // Indexed by DragMode - ToolReferenceWhite, so the four tool constants must come in this
        // array's order.
        static constexpr std::array<uint8_t, 4> kinds{RegionWhite, RegionBlack, RegionGray, RegionLayerArea};
        const TRect grown = GrowToOnePixel(r);
        auto region = std::make_unique<TRefRegion>();
        region->Left = grown.Left;
        region->Top = grown.Top;
        region->Right = grown.Right;
        region->Bottom = grown.Bottom;
        region->Kind = kinds[DragMode - ToolReferenceWhite];
        TRefRegion* added = region.get();
        // A layer area is always added, with the host's current collection colour. White, black
        // and gray regions go through PutUnique, and the rectangle it gives back is not used.
        if (region->Kind == RegionLayerArea) {
            region->Color = Host->CurrentCollectionColor();
            Regions.Add(std::move(region));
        } else {
            TRect old;
            (void)Regions.PutUnique(std::move(region), old);
        }
        // added was taken before ownership moved into the list.
        Regions.SetActive(added);
        break;
    }
    case ToolTakeColor: {
        const TRect grown = GrowToOnePixel(r);
        TColorTriple colour;
        AverageAreaColor(*ImagePtr, &grown, colour);
        if (QObject* target = Host->MessageTarget()) {
            TPrivateMessageEvent message(MessageColorTaken, intptr_t(ColorRefOf(colour)));
            // sendEvent delivers the colour synchronously, before this method returns.
            QCoreApplication::sendEvent(target, &message);
        }
        break;
    }
    case ToolInternalArea:
    case ToolExternalArea: {
        // Unlike regions, a click with no extent adds no area.
        if (onLabel || ctrl || IsEmptyRect(r))
            break;
        auto area = std::make_unique<TRefRegion>();
        area->Left = r.Left;
        area->Top = r.Top;
        area->Right = r.Right;
        area->Bottom = r.Bottom;
        area->Kind = DragMode == ToolInternalArea ? RegionInternalArea : RegionExternalArea;
        Areas.SetActive(Areas.Add(std::move(area)));
        break;
    }
    case ToolCutFragment:
        // Replaces any earlier fragment; an empty one is simply not painted.
        Fragment = r;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Popup menu and its commands

void TfrmMDIChild::BuildPopupMenu() {
    using namespace text;
    Popup = new QMenu(this);
    const auto add = [this](const TTextId& id, const char* name, void (TfrmMDIChild::*command)()) {
        QAction* action = Popup->addAction(Language().GetText(id));
        action->setObjectName(QString::fromLatin1(name));
        // Every item goes through RunPopupCommand, so the example recorder hears of it first; the
        // object name identifies the item.
        connect(action, &QAction::triggered, this, [this, command] { RunPopupCommand(command); });
        return action;
    };
    mnDeleteRegion =
        add(child_window::DeleteActiveRegion, "mnDeleteRegion", &TfrmMDIChild::DeleteActiveRegion);
    mnDeleteAllRegions =
        add(child_window::DeleteAllRegions, "mnDeleteAllRegions", &TfrmMDIChild::DeleteAllRegions);
    Popup->addSeparator();
    mnDeleteArea = add(child_window::DeleteActiveArea, "mnDeleteArea", &TfrmMDIChild::DeleteActiveArea);
    mnDeleteAllAreas = add(child_window::DeleteAllAreas, "mnDeleteAllAreas", &TfrmMDIChild::DeleteAllAreas);
    Popup->addSeparator();
    const auto addZoomMenu = [this](const TTextId& id, const char* name, const auto& choices) {
        QMenu* menu = Popup->addMenu(Language().GetText(id));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        for (const int n : choices) {
            QAction* action = menu->addAction(ZoomCaption(n));
            // Zoom items notify the recorder through ZoomFromMenu.
            connect(action, &QAction::triggered, this, [this, n] { ZoomFromMenu(n); });
        }
        return menu;
    };
    ZoomInMenu = addZoomMenu(child_window::ZoomIn, "mnZoomIn", ZoomInChoices);
    ZoomOutMenu = addZoomMenu(child_window::ZoomOut, "mnZoomOut", ZoomOutChoices);
    Popup->addSeparator();
    add(child_window::CopyImage, "mnCopyImage", &TfrmMDIChild::CopyImageFromMenu);
    Popup->addSeparator();
    // A null command: choosing this item only notifies the recorder and closes the menu.
    add(child_window::Cancel, "mnCancel", nullptr);
    // Last, so that the items above keep the places examples recorded them at.
    Popup->addSeparator();
    mnUndo = add(main_menu::Undo, "mnUndo", &TfrmMDIChild::UndoFromMenu);
    mnRedo = add(main_menu::Redo, "mnRedo", &TfrmMDIChild::RedoFromMenu);
}

void TfrmMDIChild::UpdatePopupMenu() {
    mnDeleteRegion->setEnabled(Regions.GetActive() != nullptr);
    mnDeleteAllRegions->setEnabled(Regions.Count() > 0);
    mnDeleteArea->setEnabled(Areas.GetActive() != nullptr);
    mnDeleteAllAreas->setEnabled(Areas.Count() > 0);
    const bool recording = Host->RecordingExample();
    // Zooming from the menu is disabled while an example is being recorded.
    ZoomInMenu->setEnabled(!recording);
    ZoomOutMenu->setEnabled(!recording);
    mnUndo->setEnabled(History().CanUndo());
    mnRedo->setEnabled(History().CanRedo());
    // The host names the operations.
    emit PopupShowing(mnUndo, mnRedo);
}

TfrmMDIChild::TFramePart TfrmMDIChild::FramePartAt(QPoint point) const {
    if (!rect().contains(point))
        return TFramePart::Other;
    // Anything inside the contents widget counts as the client area.
    if (const QWidget* contents = widget(); contents && contents->geometry().contains(point))
        return TFramePart::Client;
    // The title bar as the sub-window lays it out for painting and for its
    // own presses: inside a four-pixel border when the style draws one.
    QStyleOptionTitleBar option;
    option.initFrom(this);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = windowFlags();
    option.titleBarState = windowState();
    const int border = style()->styleHint(QStyle::SH_TitleBar_NoBorder, &option, this) ? 0 : 4;
    int height = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
    if (border > 0)
        height += isMinimized() ? 8 : 4;
    height -= isMinimized() ? 2 * border : border;
    // The title bar starts inside the border and spans the width between the borders; the style's
    // hit test then names the part under the point.
    option.rect = QRect(border, border, width() - 2 * border, height);
    switch (style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, point, this)) {
    case QStyle::SC_TitleBarLabel:
        return TFramePart::Caption;
    case QStyle::SC_TitleBarMinButton:
    case QStyle::SC_TitleBarMaxButton:
    case QStyle::SC_TitleBarNormalButton:
    case QStyle::SC_TitleBarCloseButton:
    case QStyle::SC_TitleBarShadeButton:
    case QStyle::SC_TitleBarUnshadeButton:
    case QStyle::SC_TitleBarContextHelpButton:
        return TFramePart::Button;
    default:
        return TFramePart::Other;
    }
}

void TfrmMDIChild::RunPopupCommand(void (TfrmMDIChild::*command)()) {
    // The recorder hears of the command before it runs.
    if (Host->RecordingExample())
        Host->NotifyRecorder(MessageRecorderPopup);
    if (command)
        (this->*command)();
}

void TfrmMDIChild::ZoomFromMenu(int n) {
    if (Host->RecordingExample())
        Host->NotifyRecorder(MessageRecorderPopup);
    SetZoom(n);
}

void TfrmMDIChild::UndoFromMenu() {
    (void)Undo();
}

void TfrmMDIChild::RedoFromMenu() {
    (void)Redo();
}

void TfrmMDIChild::CopyImageFromMenu() {
    (void)CopyImage();
}

void TfrmMDIChild::DeleteActiveRegion() {
    TRefRegion* active = Regions.GetActive();
    if (!active)
        return;
    const int index = Regions.IndexOf(active);
    Regions.Delete(index);
    // The mark before the deleted one becomes active, or the new first one when the first was
    // deleted.
    if (Regions.Count() > 0)
        Regions.SetActive(Regions[std::max(index - 1, 0)]);
    // Layer area numbers after the deleted one shift.
    Canvas()->update();
}

void TfrmMDIChild::DeleteAllRegions() {
    Regions.Clear();
    Canvas()->update();
}

void TfrmMDIChild::DeleteActiveArea() {
    TRefRegion* active = Areas.GetActive();
    if (!active)
        return;
    const int index = Areas.IndexOf(active);
    Areas.Delete(index);
    if (Areas.Count() > 0)
        Areas.SetActive(Areas[std::max(index - 1, 0)]);
    Canvas()->update();
}

void TfrmMDIChild::DeleteAllAreas() {
    Areas.Clear();
    Canvas()->update();
}

bool TfrmMDIChild::CopyImage() {
    TWaitCursor wait;
    const TDIBImage& image = *ImagePtr;
    // An empty image copies nothing and shows no message.
    if (image.IsEmpty())
        return false;
    const std::size_t headerSize = image.HeaderSize();
    const std::size_t imageSize = image.ImageSize();
    platform::HMemoryBlock block = platform::AllocateBlock(headerSize + imageSize, true);
    if (!block) {
        // The wait cursor is restored before the error box, so the box does not appear under an
        // hourglass.
        wait.Restore();
        ShowErrorBox(Language().GetText(text::common::ErrorNoMemory));
        return false;
    }
    auto* data = static_cast<uint8_t*>(platform::LockBlock(block));
    // The header and then the pixels go into one block, giving the clipboard a single packed DIB.
    std::memcpy(data, image.Info, headerSize);
    std::memcpy(data + headerSize, image.Bits, imageSize);
    platform::UnlockBlock(block);
    if (!platform::SetClipboardDib(block)) {
        wait.Restore();
        ShowErrorBox(Language().GetText(text::common::ErrorClipboard));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Closing

bool TfrmMDIChild::CloseQuery() {
    // Nothing is asked when the image is saved or when the host does not want the question.
    if (Saved || !Host->PromptToSaveImages())
        return true;
    const QString question = FormatText(Language().GetText(text::child_window::AskSaveImage), FileName);
    switch (AskYesNoCancel(question)) {
    case TYesNoCancel::Yes:
        if (QObject* target = Host->MessageTarget()) {
            // The host saves the window while the message is being sent; Saved is read afterwards.
            TPrivateMessageEvent message(MessageSaveImageWindow, reinterpret_cast<intptr_t>(this));
            QCoreApplication::sendEvent(target, &message);
        }
        // Closing after a save that failed or was cancelled would lose the
        // image the user just asked to keep.
        return Saved;
    case TYesNoCancel::No:
        return true;
    case TYesNoCancel::Cancel:
        return false;
    }
    return false;
}

void TfrmMDIChild::closeEvent(QCloseEvent* event) {
    if (!CloseQuery()) {
        // An ignored event keeps the window open. Otherwise the base class closes it and
        // WA_DeleteOnClose deletes it.
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
