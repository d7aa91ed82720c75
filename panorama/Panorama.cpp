// SPDX-License-Identifier: GPL-3.0-or-later
#include "panorama/Panorama.h"

#include "imagewin/DibRender.h"
#include "imagewin/Icons.h"
#include "imagewin/ToolCursors.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "platform/Help.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Looks the id up in the current language.
QString T(const TTextId& id) {
    return Language().GetText(id);
}

// Side of the square list icons, also used to size the bottom panel.
constexpr int ThumbnailSize = 32;
// Room the scroll range leaves beyond the arrangement, so that an image can
// always be dragged a little further right or down.
constexpr int ScrollMargin = 40;

// TRect keeps exclusive right and bottom edges while QRect takes a width and height: {10, 20, 30,
// 50} becomes QRect(10, 20, 20, 30).
QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// The inverse of ToQRect, giving back exclusive right and bottom edges.
TRect ToTRect(const QRect& r) {
    return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Half-open test: a point on the right or bottom edge lies outside.
bool Contains(const TRect& r, TPoint p) {
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

// Division rounding up, for the first window pixel that stands for a canvas
// pixel at or after a point at reductions.
int32_t CeilDiv(int32_t value, int32_t divisor) {
    // Integer division truncates toward zero, which already rounds a negative quotient up, so only
    // a positive remainder needs the extra step: CeilDiv(7, 3) is 3 and CeilDiv(-7, 3) is -2.
    const int32_t q = value / divisor;
    return q * divisor < value ? q + 1 : q;
}

// The first window coordinate (before scrolling) whose canvas pixel is at or
// after point.
int32_t FirstWindowPixel(int32_t point, int zoom) {
    // A positive zoom magnifies by that factor, and a negative one reduces by its magnitude: at
    // zoom -3, canvas point 7 gives window pixel 3, whose canvas pixel is 9.
    return zoom > 0 ? point * zoom : CeilDiv(point, -zoom);
}

const char* ModeCursorName(uint8_t mode) {
    // Indexed by tool mode. Entry 0 and any mode past the end of the table give no name, so
    // SetToolMode shows the arrow cursor for them.
    static constexpr const char* names[] = {nullptr, "ZOOMIN", "ZOOMOUT", "HAND", "FRAMEONE", "FRAMEALL"};
    return mode < std::size(names) ? names[mode] : nullptr;
}

// The object name is the same as the icon name. With no focus, a click leaves the focus where it
// was.
QToolButton* ToolButton(QWidget* parent, const char* icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(icon));
    button->setIcon(ToolIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------
// The canvas

TPanoramaCanvas::TPanoramaCanvas(TPanoramaForm& owner, QWidget* parent) : QAbstractScrollArea(parent), Owner(owner) {
    setObjectName(QStringLiteral("CanvasWindow"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted by the window itself, white where no image lies.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette white = viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(white);
    // The scroll bars report values while the thumb is dragged, and the form's valueChanged
    // connections use those values to move the track-size bars along with the view.
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

void TPanoramaCanvas::paintEvent(QPaintEvent* event) {
    // The painter draws on the viewport, and the owner draws everything, because the viewport is
    // marked as opaque.
    QPainter painter(viewport());
    Owner.PaintCanvas(painter, event->region());
}

void TPanoramaCanvas::mousePressEvent(QMouseEvent* event) {
    Owner.CanvasMousePress(event);
}

void TPanoramaCanvas::mouseMoveEvent(QMouseEvent* event) {
    Owner.CanvasMouseMove(event);
}

void TPanoramaCanvas::mouseReleaseEvent(QMouseEvent* event) {
    Owner.CanvasMouseRelease(event);
}

// Also called when a scroll bar that comes or goes resizes the view.
void TPanoramaCanvas::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll range depends on the viewport size, so it is recomputed after the base class has
    // laid the viewport out.
    Owner.UpdateScrollRange();
}

// ---------------------------------------------------------------------------
// Creation

TPanoramaForm::TPanoramaForm(QWidget* parent, std::span<const TPanoramaInput> inputs, int height)
    : QDialog(parent), Composer(inputs) {
    setObjectName(QStringLiteral("PanoramaForm"));
    setModal(true);
    setWhatsThis(QString::number(platform::help_topic::Panorama));
    // One wrapper per input, in input order; PaintCanvas uses a record's Index as a position in
    // this list.
    for (const TPanoramaInput& input : inputs) {
        auto wrapper = std::make_unique<TDIBImage>();
        wrapper->Attach(const_cast<BITMAPINFOHEADER*>(input.Header), const_cast<uint8_t*>(input.Bits));
        Wrappers.push_back(std::move(wrapper));
    }
    // The order matters: the list and canvas must exist before items are added and before the
    // scroll range is computed.
    BuildControls(height);
    TranslateControls();
    AddImageItems();
    UpdateTitle();
    UpdateScrollRange();
    // The window sees every key before the control that has the focus, so
    // that the arrow keys always move the image.
    qApp->installEventFilter(this);
}

TPanoramaForm::~TPanoramaForm() {
    // Removed so that the application no longer passes events to a form that is being destroyed.
    qApp->removeEventFilter(this);
    // The images are only lent: the wrappers must not free them.
    for (const std::unique_ptr<TDIBImage>& wrapper : Wrappers)
        wrapper->Release(false);
}

void TPanoramaForm::BuildControls(int height) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolPanel = new QWidget(this);
    auto* tools = new QHBoxLayout(ToolPanel);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(2);
    tbZoomIn = ToolButton(ToolPanel, "tbZoomIn");
    tbZoom1to1 = new QToolButton(ToolPanel);
    tbZoom1to1->setObjectName(QStringLiteral("tbZoom1to1"));
    tbZoom1to1->setText(QStringLiteral("1:1"));
    tbZoom1to1->setAutoRaise(true);
    tbZoom1to1->setFocusPolicy(Qt::NoFocus);
    tbZoomOut = ToolButton(ToolPanel, "tbZoomOut");
    btHand = ToolButton(ToolPanel, "btHand");
    btHandPoint = ToolButton(ToolPanel, "btHandPoint");
    btFrameAll = ToolButton(ToolPanel, "btFrameAll");
    btHelp = new QToolButton(ToolPanel);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btHelp->setText(QStringLiteral("?"));
    btHelp->setAutoRaise(true);
    btHelp->setFocusPolicy(Qt::NoFocus);
    // The two text buttons take the size of an icon button, so the row of tools stays even.
    tbZoom1to1->setMinimumSize(tbZoomIn->sizeHint());
    btHelp->setMinimumSize(tbZoomIn->sizeHint());
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Each checkable button's group id is its tool mode. SetToolMode relies on this to work out
    // which button should be checked. The 1:1 and help buttons are not in the group.
    const std::pair<QToolButton*, uint8_t> modes[] = {{tbZoomIn, PanoramaZoomInTool},
                                                      {tbZoomOut, PanoramaZoomOutTool},
                                                      {btHand, PanoramaHandTool},
                                                      {btHandPoint, PanoramaFrameOneTool},
                                                      {btFrameAll, PanoramaFrameAllTool}};
    for (const auto& [button, mode] : modes) {
        button->setCheckable(true);
        group->addButton(button, mode);
    }
    // idClicked reports only clicks by the user; a mode set in code calls SetToolMode itself.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { SetToolMode(uint8_t(id)); });
    tools->addWidget(tbZoomIn);
    tools->addWidget(tbZoom1to1);
    tools->addWidget(tbZoomOut);
    tools->addSpacing(8);
    tools->addWidget(btHand);
    tools->addWidget(btHandPoint);
    tools->addWidget(btFrameAll);
    tools->addStretch(1);
    tools->addWidget(btHelp);
    layout->addWidget(ToolPanel);
    connect(tbZoom1to1, &QToolButton::clicked, this, [this] {
        // The middle of the view stays where it is.
        const QSize client = Canvas()->size();
        // The centre is converted to canvas coordinates before the zoom changes, so the same
        // canvas point is centred afterwards.
        const TPoint centre = WindowToCanvas(QPoint(client.width() / 2, client.height() / 2));
        SetZoom(1);
        CenterOn(centre);
    });
    connect(btHelp, &QToolButton::clicked, this, [] { (void)platform::ShowHelpTopic(platform::help_topic::Panorama); });

    // The bars line up with the canvas: the horizontal bar's track starts
    // where the vertical bar ends, and both start where the canvas does.
    auto* middle = new QGridLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    HorzTrackSizeBar = new TTrackSizeBar(this);
    HorzTrackSizeBar->setObjectName(QStringLiteral("HorzTrackSizeBar"));
    VertTrackSizeBar = new TTrackSizeBar(this);
    VertTrackSizeBar->setObjectName(QStringLiteral("VertTrackSizeBar"));
    VertTrackSizeBar->SetOrientation(TTrackSizeBar::tsbVertical);
    for (TTrackSizeBar* bar : {HorzTrackSizeBar, VertTrackSizeBar}) {
        bar->SetRange(70);
        bar->SetBorder1(10);
        bar->SetBorder2(59);
        bar->SetIncrement(1);
        bar->SetThumbSide(TTrackSizeBar::thsBorder2);
    }
    // The arguments are the orientation (true for horizontal) and which border moved (true for the
    // first).
    connect(HorzTrackSizeBar, &TTrackSizeBar::ChangingBorder1, this, [this] { BorderChanged(true, true); });
    connect(HorzTrackSizeBar, &TTrackSizeBar::ChangingBorder2, this, [this] { BorderChanged(true, false); });
    connect(VertTrackSizeBar, &TTrackSizeBar::ChangingBorder1, this, [this] { BorderChanged(false, true); });
    connect(VertTrackSizeBar, &TTrackSizeBar::ChangingBorder2, this, [this] { BorderChanged(false, false); });
    CanvasPanel = new QWidget(this);
    CanvasPanel->setObjectName(QStringLiteral("CanvasPanel"));
    auto* canvasLayout = new QVBoxLayout(CanvasPanel);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    CanvasWindow = new TPanoramaCanvas(*this, CanvasPanel);
    canvasLayout->addWidget(CanvasWindow);
    // The bars follow the canvas as it scrolls, not only when it is painted.
    for (QScrollBar* scrollBar : {CanvasWindow->horizontalScrollBar(), CanvasWindow->verticalScrollBar()})
        connect(scrollBar, &QScrollBar::valueChanged, this, [this] {
            // The flag lets the form hold back bar refreshes while it changes several things at
            // once.
            if (RefreshBarsEnabled)
                RefreshBars();
        });
    middle->addWidget(HorzTrackSizeBar, 0, 0, 1, 2);
    middle->addWidget(VertTrackSizeBar, 1, 0);
    middle->addWidget(CanvasPanel, 1, 1);
    middle->setRowStretch(1, 1);
    middle->setColumnStretch(1, 1);
    layout->addLayout(middle, 1);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(4, 4, 4, 4);
    bottom->setSpacing(8);
    ListView = new QListWidget(BottomPanel);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setViewMode(QListView::ListMode);
    ListView->setFlow(QListView::TopToBottom);
    ListView->setWrapping(true);
    ListView->setResizeMode(QListView::Adjust);
    ListView->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
    ListView->setSpacing(1);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    bottom->addWidget(ListView, 1);
    ButtonPanel = new QWidget(BottomPanel);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    auto* buttons = new QVBoxLayout(ButtonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    btOK = new QPushButton(ButtonPanel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(ButtonPanel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    buttons->addStretch(1);
    bottom->addWidget(ButtonPanel);
    // Two rows of list items and the two buttons.
    BottomPanel->setFixedHeight(2 * (ThumbnailSize + 8) + 20);
    layout->addWidget(BottomPanel);
    connect(btOK, &QPushButton::clicked, this, &TPanoramaForm::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView, &QListWidget::itemChanged, this, &TPanoramaForm::ListItemChanged);
    connect(ListView, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { ListCurrentItemChanged(current); });

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusText = new QLabel(StatusBar);
    StatusBar->addWidget(StatusText, 1);
    layout->addWidget(StatusBar);

    // The whole width of the screen, as high as the main window.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // The height asked for is kept between the layout's minimum and the screen's available height.
    resize(available.width(), std::clamp(height, minimumSizeHint().height(), available.height()));
    move(available.topLeft());
}

void TPanoramaForm::TranslateControls() {
    using namespace text;
    tbZoomIn->setToolTip(T(panorama::ZoomInHint));
    tbZoomOut->setToolTip(T(panorama::ZoomOutHint));
    tbZoom1to1->setToolTip(T(panorama::Zoom1to1Hint));
    btHand->setToolTip(T(panorama::HandHint));
    btHandPoint->setToolTip(T(panorama::FrameOneHint));
    btFrameAll->setToolTip(T(panorama::FrameAllHint));
    btHelp->setToolTip(T(common::Help));
    btOK->setText(T(common::Start));
    btCancel->setText(T(common::Cancel));
}

void TPanoramaForm::AddImageItems() {
    // The blocker stops setCheckState and setCurrentRow from emitting signals while the list is
    // filled, so ListItemChanged and ListCurrentItemChanged do not run for the initial state.
    const QSignalBlocker blocker(ListView);
    for (const TImagePanoramaData& record : Composer.Records) {
        auto* item = new QListWidgetItem(record.Name, ListView);
        // The record's Index is stored with the item, and the handlers find the record again
        // through Composer.Find.
        item->setData(PanoramaIndexRole, record.Index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(record.Included ? Qt::Checked : Qt::Unchecked);
        TThumbnail thumbnail;
        if (MakeThumbnail(record.Header, record.Bits, ThumbnailSize, ThumbnailSize, ThumbnailAlignCentre,
                          ThumbnailAlignCentre, true, thumbnail)) {
            // The bitmap's margins stay clear, so that the list's colour shows
            // round a picture that is not square.
            QImage picture(ThumbnailSize, ThumbnailSize, QImage::Format_ARGB32);
            picture.fill(Qt::transparent);
            QImage drawn(ThumbnailSize, ThumbnailSize, QImage::Format_RGB32);
            // The thumbnail is rendered at zoom 1 and only its Drawn part is copied, so the rest
            // stays transparent.
            RenderView(*thumbnail.Bitmap, 1, QRect(0, 0, ThumbnailSize, ThumbnailSize), drawn);
            QPainter painter(&picture);
            painter.drawImage(ToQRect(thumbnail.Drawn), drawn, ToQRect(thumbnail.Drawn));
            painter.end();
            item->setIcon(QIcon(QPixmap::fromImage(picture)));
        }
    }
    if (ListView->count() > 0)
        ListView->setCurrentRow(0);
}

void TPanoramaForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing again after a hide repeats none of this setup.
    if (Shown)
        return;
    Shown = true;
    // Activating the layout first gives the viewport its final size, which SetInitialZoom
    // measures.
    if (layout())
        layout()->activate();
    CanvasWindow->show();
    // Checking a button in code does not emit idClicked, so the mode is set directly.
    btHand->setChecked(true);
    SetToolMode(PanoramaHandTool);
    SetInitialZoom();
}

// ---------------------------------------------------------------------------
// Zoom, title and scrolling

QWidget* TPanoramaForm::Canvas() const {
    return CanvasWindow->viewport();
}

TPoint TPanoramaForm::ScrollPosition() const {
    // The scroll values are offsets in window pixels.
    return TPoint{CanvasWindow->horizontalScrollBar()->value(), CanvasWindow->verticalScrollBar()->value()};
}

QPoint TPanoramaForm::CanvasToWindow(TPoint canvasPoint) const {
    const TPoint scroll = ScrollPosition();
    return QPoint(::CanvasToWindow(canvasPoint.X, Composer.Zoom, scroll.X),
                  ::CanvasToWindow(canvasPoint.Y, Composer.Zoom, scroll.Y));
}

TPoint TPanoramaForm::WindowToCanvas(QPoint windowPoint) const {
    const TPoint scroll = ScrollPosition();
    return TPoint{::WindowToCanvas(windowPoint.x(), Composer.Zoom, scroll.X),
                  ::WindowToCanvas(windowPoint.y(), Composer.Zoom, scroll.Y)};
}

int TPanoramaForm::ScrollIncrement() const {
    // Three canvas pixels at a magnification (twelve window pixels at zoom 4), and three window
    // pixels otherwise.
    return Composer.Zoom > 0 ? 3 * Composer.Zoom : 3;
}

void TPanoramaForm::UpdateTitle() {
    const int zoom = Composer.Zoom;
    // A zoom of 2 or more reads "z:1"; any other reads "1:|z|", so zoom 1 shows 1:1 and zoom -4
    // shows 1:4.
    setWindowTitle(T(text::panorama::Caption) + (zoom < 2 ? QStringLiteral(" (1:%1)").arg(std::abs(zoom))
                                                          : QStringLiteral(" (%1:1)").arg(zoom)));
}

void TPanoramaForm::SetZoom(int zoom) {
    // The composer's zoom is set first, because the title, the scroll range and the bars all read
    // it.
    Composer.SetZoom(zoom);
    UpdateTitle();
    UpdateScrollRange();
    Canvas()->update();
    RefreshBars();
}

void TPanoramaForm::UpdateScrollRange() {
    // Returns while the canvas is not yet assigned.
    if (!CanvasWindow)
        return;
    const TRect extent = Composer.Extent();
    const QSize client = Canvas()->size();
    const int width = ScaleToWindow(extent.Right, Composer.Zoom) + ScrollMargin;
    const int height = ScaleToWindow(extent.Bottom, Composer.Zoom) + ScrollMargin;
    QScrollBar* horizontal = CanvasWindow->horizontalScrollBar();
    QScrollBar* vertical = CanvasWindow->verticalScrollBar();
    horizontal->setSingleStep(ScrollIncrement());
    vertical->setSingleStep(ScrollIncrement());
    horizontal->setPageStep(std::max(client.width(), 1));
    vertical->setPageStep(std::max(client.height(), 1));
    // The range runs from 0 to the scaled width plus margin, less the view width; for example 540
    // - 400 = 140. A view wider than that width gives a range of 0.
    horizontal->setRange(0, std::max(width - client.width(), 0));
    vertical->setRange(0, std::max(height - client.height(), 0));
}

void TPanoramaForm::CenterOn(TPoint canvasPoint) {
    const QSize client = Canvas()->size();
    const int increment = ScrollIncrement();
    const auto position = [increment](int32_t point, int zoom, int size) {
        // Puts the point in the middle of the view, never before 0, then rounds down to a whole
        // increment. At 1000 window pixels, with a 400-pixel view and an increment of 3, this
        // gives 800 and then 798. setValue then keeps the value within the range.
        int32_t value = std::max(ScaleToWindow(point, zoom) - size / 2, 0);
        return value - value % increment;
    };
    CanvasWindow->horizontalScrollBar()->setValue(position(canvasPoint.X, Composer.Zoom, client.width()));
    CanvasWindow->verticalScrollBar()->setValue(position(canvasPoint.Y, Composer.Zoom, client.height()));
    RefreshBars();
}

void TPanoramaForm::ZoomToRect(const TRect& canvasRect) {
    const TRect r = NormalizedRect(canvasRect);
    const int zoom = Composer.Zoom;
    const QSize client = Canvas()->size();
    // The view size is measured in canvas pixels, so the factor is how many times the rectangle
    // fits into the view.
    const int32_t clientWidth = ScaleToCanvas(client.width(), zoom);
    const int32_t clientHeight = ScaleToCanvas(client.height(), zoom);
    int32_t factor = std::min(clientWidth / std::max(r.Right - r.Left, 1), clientHeight / std::max(r.Bottom - r.Top, 1));
    // A rectangle that fits only once would leave the zoom unchanged, so it is doubled.
    if (factor == 1)
        factor = 2;
    // A rectangle larger than the view gives no factor: the zoom stays and
    // the rectangle is only centred.
    if (factor > 0) {
        // At a magnification the factor multiplies the zoom, up to MaxPanoramaZoom. At a
        // reduction, a smaller factor shrinks the reduction (zoom -6 with factor 2 gives -3), and
        // a larger one turns it into a magnification (zoom -2 with factor 6 gives 3, and with
        // factor 2 gives 1:1).
        if (zoom > 0)
            SetZoom(int(std::min<int64_t>(int64_t(factor) * zoom, MaxPanoramaZoom)));
        else if (factor < -zoom)
            SetZoom(zoom / factor);
        else
            SetZoom(factor / -zoom);
    }
    CenterOn(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

void TPanoramaForm::SetInitialZoom() {
    const TRect extent = Composer.Extent();
    const QSize client = Canvas()->size();
    // With nothing placed or no view to measure, the view opens at 1:1.
    if (IsEmptyPanoramaRect(extent) || client.width() <= 0 || client.height() <= 0) {
        SetZoom(1);
        return;
    }
    const long double ratio =
        std::max(static_cast<long double>(extent.Right - extent.Left) / client.width(),
                 static_cast<long double>(extent.Bottom - extent.Top) / client.height());
    const long double whole = std::trunc(ratio);
    // The larger of the two extent-to-view ratios sets the reduction: a ratio of 3.0 gives 4 steps
    // (zoom -4), 2.5 gives 4, and 0.5 gives 2.
    const int steps = int(whole) + (ratio - whole <= 0.1L ? 1 : 2);
    SetZoom(-steps);
}

// ---------------------------------------------------------------------------
// Tools

void TPanoramaForm::SetToolMode(uint8_t mode) {
    // Leaving the frame-all tool applies the global frame, which can change the extent, so the
    // range and the picture are refreshed.
    if (ToolMode == PanoramaFrameAllTool && mode != PanoramaFrameAllTool) {
        Composer.ApplyGlobalFrame();
        UpdateScrollRange();
        Canvas()->update();
    }
    ToolMode = mode;
    for (QToolButton* button : {tbZoomIn, tbZoomOut, btHand, btHandPoint, btFrameAll})
        if (button->isChecked() != (button->group() && button->group()->id(button) == mode)) {
            // The blocker keeps the change of check state from reaching the button group's
            // handlers. A mode that no button in the group has leaves every button unchecked.
            const QSignalBlocker blocker(button);
            button->setChecked(!button->isChecked());
        }
    if (mode == PanoramaFrameAllTool) {
        // Entering the frame-all tool reads the current global frame, which PaintCanvas then clips
        // to.
        Composer.ReadGlobalFrame();
        Canvas()->update();
    }
    RefreshBars();
    const char* cursor = ModeCursorName(mode);
    Canvas()->setCursor(cursor ? NamedToolCursor(cursor) : QCursor(Qt::ArrowCursor));
    if (mode == PanoramaFrameAllTool)
        StatusText->setText(T(text::panorama::StatusFrameAll));
    else if (mode != PanoramaNoTool)
        StatusText->setText(T(text::panorama::StatusImage));
    else
        StatusText->clear();
}

void TPanoramaForm::btOKClick() {
    // OK does not pass through SetToolMode, so a pending global frame is applied here.
    if (ToolMode == PanoramaFrameAllTool)
        Composer.ApplyGlobalFrame();
    accept();
}

// ---------------------------------------------------------------------------
// Painting

QRect TPanoramaForm::PaintedFrame(const TImagePanoramaData& record) const {
    // Both edges go through FirstWindowPixel, so at a reduction the rectangle covers exactly the
    // window pixels whose canvas pixel lies in the image. At zoom -3, canvas 7..20 becomes window
    // 3..7, with 7 exclusive.
    const TRect frame = record.PlacedPixels();
    if (IsEmptyPanoramaRect(frame))
        return QRect();
    const int zoom = Composer.Zoom;
    const TPoint scroll = ScrollPosition();
    return ToQRect(TRect{FirstWindowPixel(frame.Left, zoom) - scroll.X, FirstWindowPixel(frame.Top, zoom) - scroll.Y,
                         FirstWindowPixel(frame.Right, zoom) - scroll.X,
                         FirstWindowPixel(frame.Bottom, zoom) - scroll.Y});
}

QRect TPanoramaForm::WindowFrame(const TImagePanoramaData& record) const {
    return ToQRect(::CanvasToWindow(record.PlacedFrame(), Composer.Zoom, ScrollPosition()));
}

void TPanoramaForm::PaintCanvas(QPainter& painter, const QRegion& region) {
    const int zoom = Composer.Zoom;
    const TPoint scroll = ScrollPosition();
    QRegion drawable = region;
    if (ToolMode == PanoramaFrameAllTool)
        drawable &= ToQRect(::CanvasToWindow(Composer.ReadGlobalFrame(), zoom, scroll));
    QRegion drawn;
    // Front first; what an image covers is taken out, so the images behind
    // it are never drawn there.
    for (const TImagePanoramaData& record : Composer.Records) {
        if (drawable.isEmpty())
            break;
        // Excluded records and indexes with no wrapper are not drawn.
        if (!record.Included || record.Index < 0 || record.Index >= int(Wrappers.size()))
            continue;
        const QRect frame = PaintedFrame(record);
        if (frame.isEmpty())
            continue;
        const QRegion part = drawable & frame;
        for (const QRect& rect : part) {
            // The buffer only grows and is reused from one paint to the next.
            if (PaintBuffer.width() < rect.width() || PaintBuffer.height() < rect.height())
                PaintBuffer = QImage(std::max(PaintBuffer.width(), rect.width()),
                                     std::max(PaintBuffer.height(), rect.height()), QImage::Format_RGB32);
            // Shifting the rectangle by the scroll position turns it into unscrolled window
            // coordinates, which the renderer takes along with the image's placement.
            RenderPlacedView(*Wrappers[std::size_t(record.Index)], zoom, QPoint(record.Left, record.Top),
                             rect.translated(scroll.X, scroll.Y), PaintBuffer);
            painter.drawImage(rect.topLeft(), PaintBuffer, QRect(QPoint(0, 0), rect.size()));
        }
        drawn += part;
        drawable -= frame;
    }
    // Every part of the update region that no image covered is painted white, because the viewport
    // is opaque.
    for (const QRect& rect : region - drawn)
        painter.fillRect(rect, Qt::white);
    // The outlines are drawn last so that they lie over the images.
    ZoomBand.PaintOutlines(painter);
    ImageDrag.PaintOutlines(painter);
    if (RefreshBarsEnabled)
        RefreshBars();
}

void TPanoramaForm::RepaintPlacedFrame(const TImagePanoramaData& record) {
    // Both rectangles are updated, so the image pixels and its outline are repainted together.
    Canvas()->update(PaintedFrame(record) | WindowFrame(record));
}

// ---------------------------------------------------------------------------
// The image list

void TPanoramaForm::ListItemChanged(QListWidgetItem* item) {
    if (!item)
        return;
    const int position = Composer.Find(item->data(PanoramaIndexRole).toInt());
    if (position < 0)
        return;
    const bool checked = item->checkState() == Qt::Checked;
    // Also returns on item changes other than the check state, such as a change of text.
    if (checked == Composer.Records[std::size_t(position)].Included)
        return;
    // The area is taken before the change, because that is where the image was painted, or now
    // will be.
    const QRect before = PaintedFrame(Composer.Records[std::size_t(position)]);
    Composer.SetIncluded(position, checked);
    Canvas()->update(before);
    UpdateScrollRange();
    RefreshBars();
}

void TPanoramaForm::ListCurrentItemChanged(QListWidgetItem* item) {
    if (!item)
        return;
    const int position = Composer.Find(item->data(PanoramaIndexRole).toInt());
    // Position 0 is already at the front; a negative position means the record was not found.
    if (position <= 0)
        return;
    if (Composer.Records[std::size_t(position)].Included) {
        Composer.BringToFront(position);
        RepaintPlacedFrame(Composer.Records.front());
    }
    // The list follows the current image again once the click is done; an
    // excluded image never becomes current by a click on its name.
    QMetaObject::invokeMethod(this, [this] { RefreshBars(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Keys

bool TPanoramaForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only key presses aimed at this dialog or its children are handled. A key that is handled
        // is consumed, so the focused control never sees it.
        if (widget && (widget == this || isAncestorOf(widget)) && HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TPanoramaForm::HandleKey(QKeyEvent* event) {
    const int key = event->key();
    // Every arrow key is consumed, even when nothing moves.
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl with an arrow steps the track-size bar of the same direction, as long as that bar
        // is enabled.
        TTrackSizeBar* bar = horizontal ? HorzTrackSizeBar : VertTrackSizeBar;
        if (bar->isEnabled()) {
            if (back)
                bar->StepBack();
            else
                bar->StepForward();
        }
    } else if (ToolMode != PanoramaFrameAllTool) {
        // One window pixel at reductions, one image pixel otherwise.
        const int32_t step = (Composer.Zoom < 0 ? -Composer.Zoom : 1) * (back ? -1 : 1);
        MoveCurrentImage(horizontal ? step : 0, horizontal ? 0 : step);
    }
    return true;
}

void TPanoramaForm::MoveCurrentImage(int32_t dx, int32_t dy) {
    TImagePanoramaData* current = Composer.Current();
    if (!current || !current->Included)
        return;
    // The image is never placed left of or above the canvas origin; a move that clamps to its
    // current place does nothing.
    const int32_t left = std::max(current->Left + dx, 0);
    const int32_t top = std::max(current->Top + dy, 0);
    if (left == current->Left && top == current->Top)
        return;
    const QRect before = PaintedFrame(*current);
    current->Left = left;
    current->Top = top;
    // The range is updated first, because the move can widen the extent that the scrolling must
    // reach.
    UpdateScrollRange();
    // The new place first, at once, then what the image uncovered.
    const QRect after = PaintedFrame(*current);
    Canvas()->repaint(after);
    Canvas()->update(QRegion(before) - after);
}

// ---------------------------------------------------------------------------
// Mouse

void TPanoramaForm::CanvasMousePress(QMouseEvent* event) {
    // A second press before the release is ignored.
    if (event->button() != Qt::LeftButton || MouseDown)
        return;
    const QPoint point = event->position().toPoint();
    const TPoint canvasPoint = WindowToCanvas(point);
    const int zoom = Composer.Zoom;
    MouseDown = true;
    PressPoint = point;
    switch (ToolMode) {
    case PanoramaHandTool:
    case PanoramaFrameOneTool: {
        int hit = -1;
        // Records are tested front to back, so the first hit is the topmost image.
        for (std::size_t i = 0; i < Composer.Records.size(); ++i)
            if (Composer.Records[i].Included && WindowFrame(Composer.Records[i]).contains(point)) {
                hit = int(i);
                break;
            }
        if (hit < 0)
            break;
        ChangedOrder = hit != 0;
        Composer.BringToFront(hit);
        Grabbed = true;
        const TImagePanoramaData& current = Composer.Records.front();
        const TRect& frame = current.Frame;
        // The thumb goes to whichever border lies on the side of the frame's middle where the
        // click fell. For a frame 0..100 placed at 50, a click at canvas x 120 gives 70, which is
        // 50 or more, so the second border is chosen.
        HorzTrackSizeBar->SetThumbSide(canvasPoint.X - current.Left - frame.Left >= (frame.Right - frame.Left) / 2
                                           ? TTrackSizeBar::thsBorder2
                                           : TTrackSizeBar::thsBorder1);
        VertTrackSizeBar->SetThumbSide(canvasPoint.Y - current.Top - frame.Top >= (frame.Bottom - frame.Top) / 2
                                           ? TTrackSizeBar::thsBorder2
                                           : TTrackSizeBar::thsBorder1);
        if (ChangedOrder)
            RepaintPlacedFrame(current);
        RefreshBars();
        if (ToolMode == PanoramaHandTool) {
            // Qt cannot hold the pointer, so the outline is held instead:
            // the image's corner stops at the canvas origin.
            DragLimit = QPoint(-ScaleToWindow(current.Left, zoom), -ScaleToWindow(current.Top, zoom));
            ImageDrag.Frame = ToTRect(WindowFrame(current));
            ImageDrag.PenWidth = 1;
            ImageDrag.BeginDrag(Canvas(), point.x(), point.y());
        }
        break;
    }
    case PanoramaZoomInTool: {
        // Snapping places the band's start on a canvas pixel boundary.
        const QPoint start = SnapToZoomGrid(point);
        ZoomBand.PenWidth = 2;
        ZoomBand.BeginDrag(Canvas(), start.x(), start.y());
        break;
    }
    case PanoramaZoomOutTool:
        // The canvas point was taken before zooming out, so it becomes the centre afterwards.
        ZoomOut();
        CenterOn(canvasPoint);
        break;
    case PanoramaFrameAllTool: {
        const TRect& global = Composer.ReadGlobalFrame();
        // A press outside the global frame leaves the thumb sides as they were.
        if (Contains(global, canvasPoint)) {
            HorzTrackSizeBar->SetThumbSide(canvasPoint.X - global.Left >= (global.Right - global.Left) / 2
                                               ? TTrackSizeBar::thsBorder2
                                               : TTrackSizeBar::thsBorder1);
            VertTrackSizeBar->SetThumbSide(canvasPoint.Y - global.Top >= (global.Bottom - global.Top) / 2
                                               ? TTrackSizeBar::thsBorder2
                                               : TTrackSizeBar::thsBorder1);
        }
        break;
    }
    default:
        break;
    }
}

QPoint TPanoramaForm::SnapToZoomGrid(QPoint point) const {
    const int zoom = Composer.Zoom;
    // At zoom 1 or below, window pixels need no snapping. Above it, the scrolled coordinate is
    // floored to a multiple of the zoom, rounding negative values down too: with zoom 4 and scroll
    // 10, x 7 gives 17, then 16, then 6.
    if (zoom <= 1)
        return point;
    const TPoint scroll = ScrollPosition();
    const auto snap = [zoom](int value, int offset) {
        const int v = value + offset;
        return (v >= 0 ? v / zoom : (v - zoom + 1) / zoom) * zoom - offset;
    };
    return QPoint(snap(point.x(), scroll.X), snap(point.y(), scroll.Y));
}

void TPanoramaForm::CanvasMouseMove(QMouseEvent* event) {
    if (!MouseDown)
        return;
    QPoint point = event->position().toPoint();
    if (ZoomBand.IsDragging()) {
        // The band stays inside the view, so that it always gives a zoom.
        const QSize client = Canvas()->size();
        point = QPoint(std::clamp(point.x(), 0, client.width()), std::clamp(point.y(), 0, client.height()));
        point = SnapToZoomGrid(point);
        // The end moves one canvas pixel further, so the band includes the pixel under the
        // pointer.
        if (Composer.Zoom > 1)
            point += QPoint(Composer.Zoom, Composer.Zoom);
        ZoomBand.MoveDrag(point.x(), point.y());
    } else if (ImageDrag.IsDragging()) {
        // The drag is held so that the image's corner cannot pass the canvas origin.
        ImageDrag.MoveDrag(std::max(point.x(), PressPoint.x() + DragLimit.x()),
                           std::max(point.y(), PressPoint.y() + DragLimit.y()));
    }
}

void TPanoramaForm::CanvasMouseRelease(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !MouseDown)
        return;
    MouseDown = false;
    const QPoint point = event->position().toPoint();
    const int zoom = Composer.Zoom;
    if (ZoomBand.IsDragging()) {
        TRect band;
        ZoomBand.EndDrag(band);
        // A band wider or taller than two canvas pixels (at a magnification) or two window pixels
        // (otherwise) zooms to that rectangle. A smaller one counts as a click and zooms in one
        // step around the point.
        const int limit = zoom >= 1 ? 2 * zoom : 2;
        if (band.Right - band.Left > limit || band.Bottom - band.Top > limit) {
            ZoomToRect(::WindowToCanvas(band, zoom, ScrollPosition()));
        } else {
            const TPoint centre = WindowToCanvas(point);
            ZoomIn();
            CenterOn(centre);
        }
    } else if (ImageDrag.IsDragging()) {
        TRect moved;
        ImageDrag.EndDrag(moved);
        TImagePanoramaData* current = Composer.Current();
        const int32_t dx = ScaleToCanvas(ImageDrag.Offset.X, zoom);
        const int32_t dy = ScaleToCanvas(ImageDrag.Offset.Y, zoom);
        if (current && (dx != 0 || dy != 0)) {
            const QRect before = PaintedFrame(*current) | WindowFrame(*current);
            // The same clamp as for key moves keeps the image at or after the origin.
            current->Left = std::max(current->Left + dx, 0);
            current->Top = std::max(current->Top + dy, 0);
            // The old and new places are both repainted, each with its outline.
            Canvas()->update(QRegion(before) + (PaintedFrame(*current) | WindowFrame(*current)));
        }
        // The range and bars are refreshed even when the drag moved nothing.
        UpdateScrollRange();
        RefreshBars();
    }
    Grabbed = false;
}

int32_t ShowPanorama(QWidget* parent, std::span<const TPanoramaInput> inputs, int height,
                     std::unique_ptr<TDIBImage>& result) {
    // Cleared first, so a cancelled dialog leaves no image.
    result.reset();
    TPanoramaForm form(parent, inputs, height);
    if (form.exec() != QDialog::Accepted)
        return PanoramaCancelled;
    // Composing runs on the calling thread after the dialog has closed; its code is returned as it
    // is.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int32_t code = form.Composer.Compose(result);
    QApplication::restoreOverrideCursor();
    return code;
}
