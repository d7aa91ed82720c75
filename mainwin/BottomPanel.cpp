// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's lower panel: the reference buttons, the groups of the
// correction's settings, the operation list and the colour collection.

#include "mainwin/MDIParent.h"

#include "imagewin/Icons.h"
#include "imagewin/PalettePanel.h"
#include "mainwin/IntEdit.h"
#include "mainwin/OperationComboBox.h"
#include "mainwin/RealEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Holds the lower panel at the window's width: when the panel's controls need
// more room than the window has, they scroll sideways instead of widening the
// main window.
class TBottomPanelArea final : public QScrollArea {
public:
    // Horizontally the size policy is Ignored, so the window's layout may make the area narrower
    // than its content; vertically it is Fixed and set by ScheduleHeight. Showing or hiding the
    // horizontal bar changes the height needed, so a range change reschedules it.
    explicit TBottomPanelArea(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("BottomPanelArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &TBottomPanelArea::ScheduleHeight);
    }

    // QScrollArea::setWidget is not virtual, so this version, with its event filter, runs only
    // when called through a TBottomPanelArea pointer, as CreateBottomPanel does.
    void setWidget(QWidget* panel) {
        QScrollArea::setWidget(panel);
        panel->installEventFilter(this);
        ScheduleHeight();
    }

    // Content height plus the bar's height while the bar is visible, e.g. 40 + 16 = 56 pixels.
    QSize sizeHint() const override {
        const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
        const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
        return QSize(content.width(), content.height() + bar);
    }
    // A minimum width of 0 lets the main window become narrower than the panel, which then
    // scrolls.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        ScheduleHeight();
    }
    // A LayoutRequest from the panel means its controls changed size, e.g. a group was hidden or a
    // text was translated, so the height is worked out again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            ScheduleHeight();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // The bar shows or hides only after the area has settled its ranges, so
    // the height that makes room for it is set once events are handled.
    void ScheduleHeight() {
        // A zero timer runs once pending events are handled. Several calls in one pass each queue
        // a timer, and they all set the same height; with this as context, no timer runs after the
        // area is deleted.
        QTimer::singleShot(0, this, [this] { setFixedHeight(sizeHint().height()); });
    }
};

} // namespace

void TfrmMDIParent::CreateBottomPanel() {
    // The MDI area gets stretch factor 1 and so takes all the vertical room the fixed-height panel
    // area leaves; Mdi must already exist when this runs.
    QWidget* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Mdi, 1);

    QFrame* panel = BottomPanel = new QFrame(central);
    panel->setObjectName(QStringLiteral("BottomToolbar"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    // Every reference button gets a 24-pixel icon and no auto-raise, so it keeps a button frame.
    auto referenceButton = [panel](const char* icon) {
        auto* b = new QToolButton(panel);
        b->setIcon(ToolIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(false);
        return b;
    };
    btWhite = referenceButton("btWhite");
    btBlack = referenceButton("btBlack");
    btGray = referenceButton("btGray");
    btSelectRegions = referenceButton("btSelectRegions");
    btSelectRegions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btFromImage = referenceButton("btFromImage");
    for (QToolButton* b : {btWhite, btBlack, btGray, btSelectRegions, btFromImage})
        b->setCheckable(true);

    lbImageOperation = new QLabel(panel);
    cmbImageOperation = new TOperationComboBox(panel);
    // The combo box widens to its longest operation name.
    cmbImageOperation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    chbAuto = new QCheckBox(panel);

    grbImage = new QGroupBox(panel);
    rbtColor = new QRadioButton(grbImage);
    rbtColorBrightness = new QRadioButton(grbImage);
    // One above the other: side by side they would push the colour
    // collection off a screen 1280 pixels wide.
    auto* imageColumn = new QVBoxLayout(grbImage);
    imageColumn->setContentsMargins(4, 0, 4, 0);
    imageColumn->setSpacing(0);
    imageColumn->addWidget(rbtColor);
    imageColumn->addWidget(rbtColorBrightness);

    grbLayer = new QGroupBox(panel);
    edtLayerRange = new TIntEdit(grbLayer);
    // The layer range and the filter range allow -99..100 and start at 5; filter passes allow
    // 1..10 and start at 1.
    edtLayerRange->SetMin(-99);
    edtLayerRange->SetMax(100);
    edtLayerRange->SetValue(5);
    edtLayerRange->setMinimumWidth(64);
    auto* layerRow = new QHBoxLayout(grbLayer);
    layerRow->setContentsMargins(4, 0, 4, 0);
    layerRow->addWidget(edtLayerRange);

    FilterPanel = new QGroupBox(panel);
    edtFilterRange = new TIntEdit(FilterPanel);
    edtFilterRange->SetMin(-99);
    edtFilterRange->SetMax(100);
    edtFilterRange->SetValue(5);
    edtFilterPasses = new TIntEdit(FilterPanel);
    edtFilterPasses->SetMin(1);
    edtFilterPasses->SetMax(10);
    edtFilterPasses->SetValue(1);
    edtFilterRange->setMinimumWidth(64);
    edtFilterPasses->setMinimumWidth(56);
    auto* filterRow = new QHBoxLayout(FilterPanel);
    filterRow->setContentsMargins(4, 0, 4, 0);
    filterRow->addWidget(edtFilterRange);
    filterRow->addWidget(edtFilterPasses);

    ColCorParamPanel = new QGroupBox(panel);
    edtGamma = new TRealEdit(ColCorParamPanel);
    // Gamma shares the background coefficient's range 0.01..9.99 and its 1.2 digit format,
    // starting at 0.5.
    edtGamma->SetMin(0.01L);
    edtGamma->SetMax(9.99L);
    edtGamma->SetIncrement(0.1L);
    edtGamma->SetBeforePoint(1);
    edtGamma->SetAfterPoint(2);
    edtGamma->SetValue(0.5L);
    edtGamma->setMinimumWidth(64);
    btParameters = new QToolButton(ColCorParamPanel);
    btParameters->setIcon(ToolIcon("btParameters"));
    auto* gammaRow = new QHBoxLayout(ColCorParamPanel);
    gammaRow->setContentsMargins(4, 0, 4, 0);
    gammaRow->addWidget(edtGamma);
    gammaRow->addWidget(btParameters);

    // The order of this row is the order of the layout table: a group that
    // stands right of another simply follows it, and hidden groups close up.
    row->addWidget(btWhite);
    row->addWidget(btBlack);
    row->addWidget(btGray);
    row->addWidget(chbAuto);
    row->addWidget(grbImage);
    row->addWidget(grbLayer);
    row->addWidget(FilterPanel);
    row->addWidget(ColCorParamPanel);
    row->addSpacing(4);
    row->addWidget(lbImageOperation);
    row->addWidget(cmbImageOperation);
    row->addWidget(btSelectRegions);
    row->addWidget(btFromImage);
    // The colour collection joins the same row; the stretch after it keeps every control packed to
    // the left.
    CreateCollectionPanel(row);
    row->addStretch(1);
    // The area takes the panel only once the row is full, so the height scheduled by setWidget is
    // worked out from the finished content.
    auto* panelArea = new TBottomPanelArea(central);
    panelArea->setWidget(panel);
    column->addWidget(panelArea);
    setCentralWidget(central);

    // Each reference button passes itself and its tool to PressReferenceButton; the region button
    // uses ToolLayerArea.
    connect(btWhite, &QToolButton::clicked, this, [this] { PressReferenceButton(btWhite, ToolReferenceWhite); });
    connect(btBlack, &QToolButton::clicked, this, [this] { PressReferenceButton(btBlack, ToolReferenceBlack); });
    connect(btGray, &QToolButton::clicked, this, [this] { PressReferenceButton(btGray, ToolReferenceGray); });
    connect(btSelectRegions, &QToolButton::clicked, this,
            [this] { PressReferenceButton(btSelectRegions, ToolLayerArea); });
    // activated fires only when the user picks an item, so setting the index from code does not
    // call cmbImageOperationChange.
    connect(cmbImageOperation, &QComboBox::activated, this, &TfrmMDIParent::cmbImageOperationChange);
    connect(chbAuto, &QCheckBox::toggled, this, [this](bool on) { ConfigSettings.AutoCorrection = on ? 1 : 0; });
    // Both radio buttons emit toggled on a switch; only the one turned on writes, so unchecking
    // writes nothing.
    connect(rbtColor, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ConfigSettings.FromReferenceMode = 0;
    });
    connect(rbtColorBrightness, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ConfigSettings.FromReferenceMode = 1;
    });
    // Each edit writes to ConfigSettings on every change; passes are narrowed to uint16_t, where
    // 1..10 fits, and gamma to float.
    connect(edtLayerRange, &TNumericEdit::OnValueChanged, this,
            [this] { ConfigSettings.LayerRange = edtLayerRange->GetValue(); });
    connect(edtFilterRange, &TNumericEdit::OnValueChanged, this,
            [this] { ConfigSettings.FilterRange = edtFilterRange->GetValue(); });
    connect(edtFilterPasses, &TNumericEdit::OnValueChanged, this,
            [this] { ConfigSettings.FilterPasses = uint16_t(edtFilterPasses->GetValue()); });
    connect(edtGamma, &TNumericEdit::OnValueChanged, this,
            [this] { ConfigSettings.Gamma = float(edtGamma->GetValue()); });
}
