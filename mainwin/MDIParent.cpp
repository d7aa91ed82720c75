// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/MDIParent.h"

#include "engine/Geometry.h"
#include "imagewin/ColSelect.h"
#include "imagewin/MDIChild.h"
#include "imagewin/PalettePanel.h"
#include "imageio/ImageInformation.h"
#include "imageio/ImageResolution.h"
#include "imageio/ImageSize.h"
#include "imagewin/PrivateMessages.h"
#include "imagewin/ToolCursors.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/QtTranslations.h"
#include "lang/TextIds.h"
#include "mainwin/About.h"
#include "mainwin/ColCorParam.h"
#include "mainwin/CorrectionQuestions.h"
#include "mainwin/Icons.h"
#include "mainwin/IntEdit.h"
#include "mainwin/Options.h"
#include "mainwin/Progress.h"
#include "mainwin/TipUnit.h"
#include "mainwin/RealEdit.h"
#include "mainwin/RecentFiles.h"
#include "mainwin/WorkingParameters.h"
#include "engine/Measurements.h"
#include "platform/Clipboard.h"
#include "platform/FileDialogFilter.h"
#include "platform/ListFiles.h"
#include "platform/Help.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QStyle>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString T(const TTextId& id) { return Language().GetText(id); }

// Help topics of the help menu and the operation list.
constexpr int HelpTopicOperationList = 6;
constexpr int HelpTopicFirstStep = 7;
constexpr int HelpTopicNewDevelopments = 8;
constexpr int HelpTopicDealers = 9;
constexpr int HelpTopicOrdering = 10;
constexpr int HelpTopicSupport = 13;

constexpr int CascadeStep = 22;
constexpr int CascadePositions = 8;
constexpr int UntitledNumbers = 100;

} // namespace

TfrmMDIParent::TfrmMDIParent(QWidget* parent) : QMainWindow(parent), Mdi(new QMdiArea(this)) {
    const TWindowPlacement none{};
    ConfigSettings = DefaultConfigSettings(none);
    LocalSettings = DefaultLocalSettings();
    Gammas = BuiltInGammaList();
    Mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(Mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        SetToolMode(ToolMode);
        ScheduleCommandUpdate();
    });
    CreateMenus();
    CreateToolBar();
    CreateBottomPanel();
    CreateStatusLine();
    CreateGammaList();
    ColCorParam = new TColCorParam(ConfigSettings, this);
    // A change of the correction parameters starts again from gamma 1.
    connect(ColCorParam, &TColCorParam::OnChange, this, [this] { SetGamma(1.0L); });
    btParameters->setCheckable(true);
    connect(btParameters, &QToolButton::clicked, ColCorParam, &TColCorParam::Toggle);
    connect(ColCorParam, &TColCorParam::VisibilityChanged, btParameters, &QToolButton::setChecked);
    Progress = std::make_unique<TProgressForm>();
    DialogQuestions = std::make_unique<TDialogCorrectionQuestions>(this, Busy);
    Questions = DialogQuestions.get();
    // The designed size, until a stored placement replaces it.
    QSize size(1180, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

TfrmMDIParent::~TfrmMDIParent() {
    qApp->removeEventFilter(this);
}

namespace {
QString& ProgramDirectoryOverride() {
    static QString directory;
    return directory;
}
} // namespace

QString TfrmMDIParent::ProgramDirectory() {
    const QString& overridden = ProgramDirectoryOverride();
    return overridden.isEmpty() ? QCoreApplication::applicationDirPath() : overridden;
}

void TfrmMDIParent::SetProgramDirectory(const QString& directory) { ProgramDirectoryOverride() = directory; }

QString TfrmMDIParent::WritableProgramDirectory() {
    const QString programDirectory = ProgramDirectory();
    if (QFileInfo(programDirectory).isWritable())
        return programDirectory;
    const QString dataDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDirectory);
    return dataDirectory;
}

// ---------------------------------------------------------------- controls

void TfrmMDIParent::CreateMenus() {
    auto action = [this](QMenu* menu, auto handler) {
        QAction* a = menu->addAction(QString());
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto plain = [](QMenu* menu) { return menu->addAction(QString()); };

    mmnFile = menuBar()->addMenu(QString());
    mnOpen = plain(mmnFile);
    mnOpen->setShortcut(QKeySequence::Open);
    mnSaveAs = plain(mmnFile);
    // There is no save to the same name, so both usual keys save under a name.
    mnSaveAs->setShortcuts({QKeySequence(QKeySequence::Save), QKeySequence(QKeySequence::SaveAs)});
    mmnFile->addSeparator();
    mnAcquire = plain(mmnFile);
    mnSelectSource = plain(mmnFile);
    mmnFile->addSeparator();
    mnClipboard = mmnFile->addMenu(QString());
    // An edit with the focus keeps these keys for its own text.
    mnCopyImage = plain(mnClipboard);
    mnCopyImage->setShortcut(QKeySequence::Copy);
    mnPasteImage = plain(mnClipboard);
    mnPasteImage->setShortcut(QKeySequence::Paste);
    mmnFile->addSeparator();
    mnOpenPalette = plain(mmnFile);
    mnSavePaletteAs = plain(mmnFile);
    mmnFile->addSeparator();
    mnPrintImage = plain(mmnFile);
    mnPrintImage->setShortcut(QKeySequence::Print);
    mnPrintAllImages = plain(mmnFile);
    mnSendTo = plain(mmnFile);
    mnSeparatorRecentFiles = mmnFile->addSeparator();
    for (int i = 0; i < MaxRecentFiles; ++i) {
        mnRecentFile[i] = mmnFile->addAction(QString());
        mnRecentFile[i]->setVisible(false);
    }
    mmnFile->addSeparator();
    mnExit = action(mmnFile, &TfrmMDIParent::close);
    mnExit->setShortcut(QKeySequence::Quit);

    mmnImage = menuBar()->addMenu(QString());
    mmnImageAction = mmnImage->menuAction();
    mnImageResize = plain(mmnImage);
    mnResolution = plain(mmnImage);
    mnRotate = mmnImage->addMenu(QString());
    mnRotate90 = plain(mnRotate);
    mnRotate180 = plain(mnRotate);
    mnRotate270 = plain(mnRotate);
    mnConvertToGray = plain(mmnImage);
    mnPanorama = plain(mmnImage);

    mmnOptions = menuBar()->addAction(QString());
    connect(mmnOptions, &QAction::triggered, this, &TfrmMDIParent::mmnOptionsClick);

    mmnWindows = menuBar()->addMenu(QString());
    mmnWindowsAction = mmnWindows->menuAction();
    mnTile = action(mmnWindows, [this] { Mdi->tileSubWindows(); });
    mnCascade = action(mmnWindows, [this] { Mdi->cascadeSubWindows(); });
    mnCloseAll = action(mmnWindows, &TfrmMDIParent::mnCloseAllClick);
    mnAdustWindowSize = action(mmnWindows, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            child->AdjustWindowSize();
    });
    mnZoomToFitWindow = action(mmnWindows, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            child->ZoomToFitWindow();
    });
    mmnWindows->addSeparator();
    // The window list below the separator follows the open image windows.
    connect(mmnWindows, &QMenu::aboutToShow, this, [this] {
        const QList<QAction*> actions = mmnWindows->actions();
        for (int i = actions.indexOf(mnZoomToFitWindow) + 2; i < actions.size(); ++i)
            mmnWindows->removeAction(actions[i]);
        int number = 1;
        for (TfrmMDIChild* child : ImageWindows()) {
            QString title = child->windowTitle();
            title.replace(QStringLiteral("[*]"), child->isWindowModified() ? QStringLiteral("*") : QString());
            QAction* entry = mmnWindows->addAction(QStringLiteral("&%1 %2").arg(number++).arg(title));
            entry->setCheckable(true);
            entry->setChecked(child == ActiveImageWindow());
            connect(entry, &QAction::triggered, this, [this, child] { Mdi->setActiveSubWindow(child); });
        }
    });

    mnExamples = menuBar()->addMenu(QString());
    for (int i = 0; i < 15; ++i)
        mnExample[i] = plain(mnExamples);
    mnExamples->addSeparator();
    mnShowPlayer = plain(mnExamples);
    mnShowMaker = plain(mnExamples);
    mnShowMaker->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    mnShowMaker->setVisible(false);
    addAction(mnShowMaker); // its shortcut works although the item is hidden
    mnTranslateExample = plain(mnExamples);

    mnHelp = menuBar()->addMenu(QString());
    mnYourfirststep = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicFirstStep); });
    mnContents = action(mnHelp, [] { (void)platform::ShowHelpContents(); });
    mnContents->setShortcut(QKeySequence::HelpContents);
    mnNewDevelopments = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicNewDevelopments); });
    mnOurDealers = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicDealers); });
    mnOurDealers->setVisible(false);
    mnOrderingInformation = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicOrdering); });
    mnTechnicalSupport = action(mnHelp, [this] { mnHelpTopicClick(HelpTopicSupport); });
    mnHelp->addSeparator();
    mnAbout = action(mnHelp, &TfrmMDIParent::mnAboutClick);
}

void TfrmMDIParent::CreateToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Main"));
    bar->setObjectName(QStringLiteral("MainToolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto button = [bar](const char* icon) {
        QAction* a = bar->addAction(ToolIcon(icon), QString());
        return a;
    };
    tbOpen = button("tbOpen");
    tbSaveAs = button("tbSaveAs");
    tbPrint = button("tbPrint");
    tbPrintAll = button("tbPrintAll");
    bar->addSeparator();
    tbZoomIn = button("tbZoomIn");
    tbZoom1to1 = button("tbZoom1to1");
    tbZoomOut = button("tbZoomOut");
    tbZoomToFitWindow = button("tbZoomToFitWindow");
    tbAdjustWindowSize = button("tbAdjustWindowSize");
    bar->addSeparator();
    tbEyedropper = button("tbEyedropper");
    tbCutFragment = button("tbCutFragment");
    tbInternalArea = button("tbInternalArea");
    tbExternalArea = button("tbExternalArea");
    tbDeleteAreas = button("tbDeleteAreas");
    bar->addSeparator();
    tbStart = button("tbStart");
    tbRepeat = button("tbRepeat");
    bar->addSeparator();
    tbInformation = button("tbInformation");
    tbTile = button("tbTile");
    tbNextWindow = button("tbNextWindow");
    tbCloseAll = button("tbCloseAll");
    bar->addSeparator();
    cmbCreateNewImage = new QCheckBox(bar);
    bar->addWidget(cmbCreateNewImage);
    // Start and Repeat carry captions as well as icons.
    for (QAction* a : {tbStart, tbRepeat})
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The tool buttons of the bar: pressed while their mode is active.
    const std::pair<QAction*, uint8_t> tools[] = {{tbZoomIn, ToolZoomIn},         {tbZoomOut, ToolZoomOut},
                                                  {tbEyedropper, ToolEyedropper}, {tbCutFragment, ToolCutFragment},
                                                  {tbInternalArea, ToolInternalArea},
                                                  {tbExternalArea, ToolExternalArea}};
    for (const auto& [toolAction, mode] : tools) {
        toolAction->setCheckable(true);
        const uint8_t toolMode = mode;
        connect(toolAction, &QAction::triggered, this, [this, toolAction, toolMode](bool checked) {
            if (!checked) {
                toolAction->setChecked(true); // a tool is left by choosing another
                return;
            }
            SetToolMode(toolMode);
        });
    }

    connect(tbOpen, &QAction::triggered, mnOpen, &QAction::trigger);
    connect(tbSaveAs, &QAction::triggered, mnSaveAs, &QAction::trigger);
    connect(tbPrint, &QAction::triggered, mnPrintImage, &QAction::trigger);
    connect(tbPrintAll, &QAction::triggered, mnPrintAllImages, &QAction::trigger);
    connect(tbTile, &QAction::triggered, mnTile, &QAction::trigger);
    connect(tbCloseAll, &QAction::triggered, mnCloseAll, &QAction::trigger);
    connect(tbAdjustWindowSize, &QAction::triggered, mnAdustWindowSize, &QAction::trigger);
    connect(tbZoomToFitWindow, &QAction::triggered, mnZoomToFitWindow, &QAction::trigger);
    connect(tbNextWindow, &QAction::triggered, this, &TfrmMDIParent::tbNextWindowClick);
    connect(tbZoom1to1, &QAction::triggered, this, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            child->Zoom1to1();
    });
    connect(mnCopyImage, &QAction::triggered, this, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            (void)child->CopyImage();
    });
    connect(mnPasteImage, &QAction::triggered, this, &TfrmMDIParent::mnPasteImageClick);
    connect(mnOpen, &QAction::triggered, this, &TfrmMDIParent::mnOpenClick);
    connect(mnSaveAs, &QAction::triggered, this, &TfrmMDIParent::mnSaveAsClick);
    for (int i = 0; i < MaxRecentFiles; ++i)
        connect(mnRecentFile[i], &QAction::triggered, this, [this, i] { mnRecentFileClick(i); });
    connect(this, &TfrmMDIParent::SaveImageWindowRequested, this,
            [this](TfrmMDIChild* window) { SaveImageWindowAs(window); });
    connect(mnImageResize, &QAction::triggered, this, &TfrmMDIParent::mnImageResizeClick);
    connect(mnConvertToGray, &QAction::triggered, this, &TfrmMDIParent::mnConvertToGrayClick);
    connect(tbStart, &QAction::triggered, this, &TfrmMDIParent::tbStartClick);
    connect(tbRepeat, &QAction::triggered, this, &TfrmMDIParent::btStartLikeLastClick);
    connect(mnResolution, &QAction::triggered, this, &TfrmMDIParent::mnResolutionClick);
    connect(tbInformation, &QAction::triggered, this, &TfrmMDIParent::tbInformationClick);
    connect(mnRotate90, &QAction::triggered, this, [this] { mnRotateClick(0); });
    connect(mnRotate180, &QAction::triggered, this, [this] { mnRotateClick(1); });
    connect(mnRotate270, &QAction::triggered, this, [this] { mnRotateClick(2); });

    // The frame's own context menu: copy and paste.
    popmnClipboard = new QMenu(this);
    popmnCopyImage = popmnClipboard->addAction(QString());
    popmnPasteImage = popmnClipboard->addAction(QString());
    connect(popmnCopyImage, &QAction::triggered, mnCopyImage, &QAction::trigger);
    connect(popmnPasteImage, &QAction::triggered, mnPasteImage, &QAction::trigger);
    Mdi->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Mdi, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateCommands();
        popmnCopyImage->setEnabled(mnCopyImage->isEnabled());
        popmnPasteImage->setEnabled(mnPasteImage->isEnabled());
        popmnClipboard->popup(Mdi->mapToGlobal(at));
    });
    connect(tbDeleteAreas, &QAction::triggered, this, [this] {
        if (TfrmMDIChild* child = ActiveImageWindow())
            child->DeleteAllAreas();
    });
    connect(cmbCreateNewImage, &QCheckBox::toggled, this,
            [this](bool checked) { ConfigSettings.CreateNewWindow = checked ? 1 : 0; });
}

namespace {

// Holds the lower panel at the window's width: when the panel's controls need
// more room than the window has, they scroll sideways instead of widening the
// main window.
class TBottomPanelArea final : public QScrollArea {
public:
    explicit TBottomPanelArea(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("BottomPanelArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &TBottomPanelArea::ScheduleHeight);
    }

    void setWidget(QWidget* panel) {
        QScrollArea::setWidget(panel);
        panel->installEventFilter(this);
        ScheduleHeight();
    }

    QSize sizeHint() const override {
        const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
        const int bar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->sizeHint().height() : 0;
        return QSize(content.width(), content.height() + bar);
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        ScheduleHeight();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            ScheduleHeight();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // The bar shows or hides only after the area has settled its ranges, so
    // the height that makes room for it is set once events are handled.
    void ScheduleHeight() {
        QTimer::singleShot(0, this, [this] { setFixedHeight(sizeHint().height()); });
    }
};

} // namespace

void TfrmMDIParent::CreateBottomPanel() {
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
    cmbImageOperation = new QComboBox(panel);
    cmbImageOperation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    chbAuto = new QCheckBox(panel);

    grbImage = new QGroupBox(panel);
    rbtColor = new QRadioButton(grbImage);
    rbtColorBrightness = new QRadioButton(grbImage);
    auto* imageRow = new QHBoxLayout(grbImage);
    imageRow->setContentsMargins(4, 0, 4, 0);
    imageRow->addWidget(rbtColor);
    imageRow->addWidget(rbtColorBrightness);

    grbLayer = new QGroupBox(panel);
    edtLayerRange = new TIntEdit(grbLayer);
    edtLayerRange->SetMin(-99);
    edtLayerRange->SetMax(100);
    edtLayerRange->SetValue(5);
    edtLayerRange->setMinimumWidth(64);
    (new QHBoxLayout(grbLayer))->addWidget(edtLayerRange);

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
    filterRow->addWidget(edtFilterRange);
    filterRow->addWidget(edtFilterPasses);

    ColCorParamPanel = new QGroupBox(panel);
    edtGamma = new TRealEdit(ColCorParamPanel);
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
    row->addSpacing(12);
    row->addWidget(lbImageOperation);
    row->addWidget(cmbImageOperation);
    row->addWidget(btSelectRegions);
    row->addWidget(btFromImage);
    CreateCollectionPanel(row);
    row->addStretch(1);
    auto* panelArea = new TBottomPanelArea(central);
    panelArea->setWidget(panel);
    column->addWidget(panelArea);
    setCentralWidget(central);

    connect(btWhite, &QToolButton::clicked, this, [this] { PressReferenceButton(btWhite, ToolReferenceWhite); });
    connect(btBlack, &QToolButton::clicked, this, [this] { PressReferenceButton(btBlack, ToolReferenceBlack); });
    connect(btGray, &QToolButton::clicked, this, [this] { PressReferenceButton(btGray, ToolReferenceGray); });
    connect(btSelectRegions, &QToolButton::clicked, this,
            [this] { PressReferenceButton(btSelectRegions, ToolLayerArea); });
    connect(cmbImageOperation, &QComboBox::activated, this, &TfrmMDIParent::cmbImageOperationChange);
    connect(chbAuto, &QCheckBox::toggled, this, [this](bool on) { ConfigSettings.AutoCorrection = on ? 1 : 0; });
    connect(rbtColor, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ConfigSettings.FromReferenceMode = 0;
    });
    connect(rbtColorBrightness, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ConfigSettings.FromReferenceMode = 1;
    });
    connect(edtLayerRange, &TNumericEdit::OnValueChanged, this,
            [this] { ConfigSettings.LayerRange = edtLayerRange->GetValue(); });
    connect(edtFilterRange, &TNumericEdit::OnValueChanged, this,
            [this] { ConfigSettings.FilterRange = edtFilterRange->GetValue(); });
    connect(edtFilterPasses, &TNumericEdit::OnValueChanged, this,
            [this] { ConfigSettings.FilterPasses = uint16_t(edtFilterPasses->GetValue()); });
    connect(edtGamma, &TNumericEdit::OnValueChanged, this,
            [this] { ConfigSettings.Gamma = float(edtGamma->GetValue()); });
}

void TfrmMDIParent::CreateCollectionPanel(QHBoxLayout* row) {
    cmpPalette = new TPalettePanel(BottomPanel);
    auto* labels = new QVBoxLayout;
    lbRGB = new QLabel(BottomPanel);
    lbComment = new QLabel(BottomPanel);
    labels->addWidget(lbRGB);
    labels->addWidget(lbComment);
    row->addWidget(cmpPalette);
    row->addLayout(labels);

    popmnCollection = new QMenu(this);
    mnAddCollection = popmnCollection->addAction(QString());
    mnEditCollection = popmnCollection->addAction(QString());
    mnDeleteCollection = popmnCollection->addAction(QString());
    cmpPalette->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cmpPalette, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        TPaletteColor current;
        const bool hasCurrent = cmpPalette->GetSelected(current);
        mnEditCollection->setEnabled(hasCurrent);
        mnDeleteCollection->setEnabled(hasCurrent);
        popmnCollection->popup(cmpPalette->mapToGlobal(at));
    });
    connect(mnAddCollection, &QAction::triggered, this, &TfrmMDIParent::mnAddCollectionClick);
    connect(mnEditCollection, &QAction::triggered, this, &TfrmMDIParent::mnEditCollectionClick);
    connect(mnDeleteCollection, &QAction::triggered, this, [this] { cmpPalette->DeleteSelected(); });
    connect(cmpPalette, &TPalettePanel::OnDblClick, this, [this] {
        TPaletteColor current;
        if (cmpPalette->GetSelected(current))
            mnEditCollectionClick();
        else
            mnAddCollectionClick();
    });
    connect(cmpPalette, &TPalettePanel::OnColorClick, this,
            [this] { PressReferenceButton(btSelectRegions, ToolLayerArea); });
    connect(cmpPalette, &TPalettePanel::OnColorChanged, this, &TfrmMDIParent::cmpPaletteColorChanged);
    connect(mnOpenPalette, &QAction::triggered, this, &TfrmMDIParent::mnOpenPaletteClick);
    connect(mnSavePaletteAs, &QAction::triggered, this, &TfrmMDIParent::mnSavePaletteAsClick);
    connect(btFromImage, &QToolButton::clicked, this, &TfrmMDIParent::FromImageClick);
    connect(this, &TfrmMDIParent::ColorTaken, this,
            [this](TColorRef color) { AddCollectionColour(RedOf(color), GreenOf(color), BlueOf(color), QString()); });

    RunColorDialog = [](TfrmColor& dialog) { return dialog.exec() == QDialog::Accepted; };
    AskCollectionFileName = [this](bool save) {
        QFileDialog dialog(this, T(save ? text::main_dialogs::SaveCollectionTitle : text::main_dialogs::OpenCollectionTitle),
                           PaletteDirectory);
        dialog.setNameFilters(platform::FileDialogFilters(T(text::main_dialogs::CollectionFilter)));
        dialog.setDefaultSuffix(QStringLiteral("col"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                         : QString();
    };
}

void TfrmMDIParent::ShowCollectionError() {
    for (const TCodeText& entry : text::common::CollectionErrorTexts)
        if (entry.Code == cmpPalette->Colors().ErrorCode) {
            ShowErrorBox(T(entry.Text));
            return;
        }
    ShowErrorBox(QString());
}

void TfrmMDIParent::OpenCollectionFile(const QString& fileName) {
    PaletteFileName = fileName;
    cmpPalette->setToolTip(QFileInfo(fileName).fileName());
    if (!fileName.isEmpty()) {
        TPaletteList& colors = cmpPalette->Colors();
        if (!QFileInfo(fileName).isFile()) {
            // A file that cannot be opened at all is forgotten without a word.
            colors.Clear();
            PaletteFileName.clear();
        } else if (!platform::LoadListFromFile(colors, fileName.toStdString())) {
            ShowCollectionError();
            PaletteFileName.clear();
        }
    }
    cmpPalette->Reset();
    cmpPalette->SetModified(false);
    cmpPaletteColorChanged();
}

bool TfrmMDIParent::SaveCollectionFile(const QString& fileName) {
    TPaletteList& colors = cmpPalette->Colors();
    if (platform::SaveListToFile(colors, fileName.toStdString())) {
        PaletteFileName = fileName;
        cmpPalette->setToolTip(QFileInfo(fileName).fileName());
        cmpPalette->SetModified(false);
        return true;
    }
    ShowCollectionError();
    return false;
}

void TfrmMDIParent::AddCollectionColour(uint8_t red, uint8_t green, uint8_t blue, const QString& comment) {
    TPaletteColor entry;
    entry.Color = RGBColor(red, green, blue);
    entry.Color2 = entry.Color;
    entry.Comment = comment.toStdString();
    cmpPalette->AddColor(entry);
}

bool TfrmMDIParent::SaveCollectionBeforeLeaving() {
    if (ConfigSettings.SaveCollectionOnClose && !PaletteFileName.isEmpty()) {
        // A failed save of a collection without changes loses nothing; one
        // with changes must not be left behind.
        return SaveCollectionFile(PaletteFileName) || !cmpPalette->Modified();
    }
    if (cmpPalette->Modified() && AskYesNo(T(text::common::AskSaveCollection)))
        return mnSavePaletteAsClick();
    return true;
}

void TfrmMDIParent::mnOpenPaletteClick() {
    // The current collection stays when its changes could not be saved.
    if (cmpPalette->Modified() && AskYesNo(T(text::common::AskSaveCollection)) && !mnSavePaletteAsClick())
        return;
    const QString fileName = AskCollectionFileName(false);
    if (fileName.isEmpty())
        return;
    PaletteDirectory = QFileInfo(fileName).absolutePath();
    OpenCollectionFile(fileName);
}

bool TfrmMDIParent::mnSavePaletteAsClick() {
    const QString fileName = AskCollectionFileName(true);
    if (fileName.isEmpty())
        return false;
    PaletteDirectory = QFileInfo(fileName).absolutePath();
    return SaveCollectionFile(fileName);
}

void TfrmMDIParent::mnAddCollectionClick() {
    TfrmColor dialog(this, QString(), ConfigSettings.PaletteColor[0], ConfigSettings.PaletteColor[1],
                     ConfigSettings.PaletteColor[2], T(text::color_dialog::AddCaption));
    if (RunColorDialog(dialog))
        AddCollectionColour(dialog.Red(), dialog.Green(), dialog.Blue(), dialog.Comment());
}

void TfrmMDIParent::mnEditCollectionClick() {
    TPaletteColor entry;
    if (!cmpPalette->GetSelected(entry))
        return;
    TfrmColor dialog(this, QString::fromStdString(entry.Comment), RedOf(entry.Color), GreenOf(entry.Color),
                     BlueOf(entry.Color), T(text::color_dialog::EditCaption));
    if (!RunColorDialog(dialog))
        return;
    entry.Color = RGBColor(dialog.Red(), dialog.Green(), dialog.Blue());
    entry.Comment = dialog.Comment().toStdString();
    cmpPalette->ReplaceSelected(entry);
}

void TfrmMDIParent::cmpPaletteColorChanged() {
    TPaletteColor entry;
    if (!cmpPalette->GetSelected(entry)) {
        lbRGB->clear();
        lbComment->clear();
        return;
    }
    const uint8_t r = RedOf(entry.Color), g = GreenOf(entry.Color), b = BlueOf(entry.Color);
    ConfigSettings.PaletteColor[0] = r;
    ConfigSettings.PaletteColor[1] = g;
    ConfigSettings.PaletteColor[2] = b;
    lbRGB->setText(QStringLiteral("R:%1, G:%2, B:%3").arg(r).arg(g).arg(b));
    QString comment = QString::fromStdString(entry.Comment);
    const qsizetype lineBreak = comment.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineBreak >= 0)
        comment.truncate(lineBreak);
    if (comment.size() >= 20)
        comment.truncate(19);
    lbComment->setText(comment);
}

void TfrmMDIParent::FromImageClick() {
    btFromImage->setChecked(false);
    TfrmMDIChild* child = ActiveImageWindow();
    if (!child)
        return;
    const TRefRegion* region = child->Regions.GetActive();
    if (!region && child->Regions.Count() > 0)
        region = child->Regions[0];
    if (!region)
        return;
    const TRect rect = region->Rect();
    TColorTriple color;
    AverageAreaColor(child->Image(), &rect, color);
    AddCollectionColour(color.R, color.G, color.B, QString());
}

void TfrmMDIParent::CreateGammaList() {
    panelGammas = new QFrame(this);
    panelGammas->setFrameShape(QFrame::Panel);
    panelGammas->setFrameShadow(QFrame::Raised);
    panelGammas->setAutoFillBackground(true);
    auto* layout = new QGridLayout(panelGammas);
    lbGammas = new QLabel(panelGammas);
    lstGammas = new QListWidget(panelGammas);
    lstGammas->setSortingEnabled(true); // texts with two decimals sort as their values
    btAddGamma = new QPushButton(panelGammas);
    btDeleteGamma = new QPushButton(panelGammas);
    btCloseGammaList = new QPushButton(QStringLiteral("×"), panelGammas);
    btCloseGammaList->setFixedWidth(28);
    layout->addWidget(lbGammas, 0, 0);
    layout->addWidget(btCloseGammaList, 0, 1, Qt::AlignRight);
    layout->addWidget(lstGammas, 1, 0, 3, 1);
    layout->addWidget(btAddGamma, 1, 1);
    layout->addWidget(btDeleteGamma, 2, 1);
    panelGammas->resize(190, 150);
    panelGammas->hide();
    for (long double value : Gammas)
        lstGammas->addItem(GammaText(value));
    connect(edtGamma, &TNumericEdit::OnClickEdit, this, &TfrmMDIParent::edtGammaClickEdit);
    connect(lstGammas, &QListWidget::itemClicked, this, &TfrmMDIParent::lstGammasClick);
    connect(lstGammas, &QListWidget::itemDoubleClicked, this, &TfrmMDIParent::lstGammasDblClick);
    connect(btAddGamma, &QPushButton::clicked, this, &TfrmMDIParent::btAddGammaClick);
    connect(btDeleteGamma, &QPushButton::clicked, this, &TfrmMDIParent::btDeleteGammaClick);
    connect(btCloseGammaList, &QPushButton::clicked, panelGammas, &QWidget::hide);
}

void TfrmMDIParent::edtGammaClickEdit() {
    if (!panelGammas->isVisible()) {
        // Room for the heading and the buttons in the language's words.
        panelGammas->resize(panelGammas->sizeHint().expandedTo(QSize(190, 150)));
        // Just above the lower panel, at the left edge of the gamma group.
        const QPoint panelTop = BottomPanel->mapTo(this, QPoint(0, 0));
        const QPoint groupLeft = ColCorParamPanel->mapTo(this, QPoint(0, 0));
        panelGammas->move(groupLeft.x(), panelTop.y() - panelGammas->height());
        panelGammas->raise();
    }
    panelGammas->setVisible(!panelGammas->isVisible());
}

void TfrmMDIParent::lstGammasClick() {
    const QListWidgetItem* item = lstGammas->currentItem();
    long double value;
    if (item && TRealEdit::Parse(item->text(), value))
        SetGamma(value);
}

void TfrmMDIParent::lstGammasDblClick() {
    const QListWidgetItem* item = lstGammas->currentItem();
    long double value;
    if (!item || !TRealEdit::Parse(item->text(), value))
        return; // an entry that is not a number is ignored
    SetGamma(value);
    panelGammas->hide();
}

void TfrmMDIParent::btAddGammaClick() { lstGammas->addItem(GammaText(edtGamma->GetValue())); }

void TfrmMDIParent::btDeleteGammaClick() {
    const int row = lstGammas->currentRow();
    if (row < 0 || !lstGammas->currentItem()->isSelected())
        return;
    delete lstGammas->takeItem(row);
    lstGammas->setCurrentRow(lstGammas->count() > 0 ? 0 : -1);
}

TGammaValues TfrmMDIParent::GammaListValues() const {
    TGammaValues values;
    for (int i = 0; i < lstGammas->count(); ++i) {
        long double value;
        if (TRealEdit::Parse(lstGammas->item(i)->text(), value))
            values.push_back(value);
    }
    return values;
}

namespace {

QString PixelReadout(int x, int y, int r, int g, int b) {
    return QStringLiteral("(%1,%2)   R:%3,G:%4,B:%5").arg(x).arg(y).arg(r).arg(g).arg(b);
}

// Room for a text in a status panel, with the label's own margins.
int StatusPanelWidth(const QLabel& label, const QString& text) {
    return label.fontMetrics().horizontalAdvance(text) + 2 * label.margin() + 8;
}

} // namespace

void TfrmMDIParent::CreateStatusLine() {
    StatusPixel = new QLabel(this);
    // Sized for the widest read-out, six-digit coordinates included, so that
    // the panel neither cuts the blue value nor jumps while the mouse moves.
    StatusPixel->setMinimumWidth(StatusPanelWidth(*StatusPixel, PixelReadout(888888, 888888, 888, 888, 888)));
    StatusTool = new QLabel(this);
    statusBar()->addWidget(StatusPixel);
    statusBar()->addWidget(StatusTool);
}

void TfrmMDIParent::TranslateControls() {
    using namespace text;
    const std::pair<QAction*, TTextId> menuTexts[] = {
        {mmnFile->menuAction(), main_menu::File},
        {mnOpen, main_menu::Open},
        {mnSaveAs, main_menu::SaveAs},
        {mnAcquire, main_menu::Acquire},
        {mnSelectSource, main_menu::SelectSource},
        {mnClipboard->menuAction(), main_menu::Clipboard},
        {mnCopyImage, main_menu::CopyImage},
        {mnPasteImage, main_menu::PasteImage},
        {popmnCopyImage, main_menu::CopyImage},
        {popmnPasteImage, main_menu::PasteImage},
        {mnOpenPalette, main_menu::OpenCollection},
        {mnSavePaletteAs, main_menu::SaveCollectionAs},
        {mnPrintImage, main_menu::PrintImage},
        {mnPrintAllImages, main_menu::PrintAllImages},
        {mnExit, main_menu::Exit},
        {mmnImageAction, main_menu::Image},
        {mnImageResize, main_menu::Resize},
        {mnResolution, main_menu::Resolution},
        {mnRotate->menuAction(), main_menu::Rotate},
        {mnRotate90, main_menu::RotateClockwise},
        {mnRotate180, main_menu::RotateHalfTurn},
        {mnRotate270, main_menu::RotateCounterClockwise},
        {mnConvertToGray, main_menu::ConvertToGray},
        {mnPanorama, main_menu::Panorama},
        {mmnOptions, main_menu::Options},
        {mmnWindowsAction, main_menu::Windows},
        {mnTile, main_menu::Tile},
        {mnCascade, main_menu::Cascade},
        {mnCloseAll, main_menu::CloseAll},
        {mnAdustWindowSize, main_menu::AdjustWindowSize},
        {mnZoomToFitWindow, main_menu::ZoomToFitWindow},
        {mnExamples->menuAction(), main_menu::Examples},
        {mnShowPlayer, main_menu::PlayExample},
        {mnShowMaker, main_menu::MakeExample},
        {mnHelp->menuAction(), main_menu::Help},
        {mnYourfirststep, main_menu::YourFirstStep},
        {mnContents, main_menu::Contents},
        {mnNewDevelopments, main_menu::NewDevelopments},
        {mnOurDealers, main_menu::OurDealers},
        {mnOrderingInformation, main_menu::OrderingInformation},
        {mnTechnicalSupport, main_menu::TechnicalSupport},
        {mnAbout, main_menu::About},
        {mnSendTo, main_menu::SendTo},
        {mnTranslateExample, main_menu::TranslateExample},
    };
    for (const auto& [menuAction, id] : menuTexts)
        menuAction->setText(T(id));
    for (int i = 0; i < 15; ++i)
        mnExample[i]->setText(T(main_menu::ExampleItems[i]));

    const std::pair<QAction*, TTextId> hints[] = {
        {tbOpen, main_toolbar::Open},
        {tbSaveAs, main_toolbar::SaveAs},
        {tbPrint, main_toolbar::Print},
        {tbPrintAll, main_toolbar::PrintAll},
        {tbZoomIn, main_toolbar::ZoomIn},
        {tbZoom1to1, main_toolbar::Zoom1to1},
        {tbZoomOut, main_toolbar::ZoomOut},
        {tbEyedropper, main_toolbar::Eyedropper},
        {tbAdjustWindowSize, main_toolbar::AdjustWindowSize},
        {tbCutFragment, main_toolbar::CutFragment},
        {tbInternalArea, main_toolbar::InternalArea},
        {tbExternalArea, main_toolbar::ExternalArea},
        {tbDeleteAreas, main_toolbar::DeleteAreas},
        {tbStart, main_toolbar::Start},
        {tbNextWindow, main_toolbar::NextWindow},
        {tbCloseAll, main_toolbar::CloseAll},
        {tbInformation, main_toolbar::Information},
        {tbTile, main_toolbar::Tile},
        {tbRepeat, main_toolbar::Repeat},
        {tbZoomToFitWindow, main_toolbar::ZoomToFitWindow},
    };
    for (const auto& [toolAction, id] : hints) {
        toolAction->setText(T(id));
        toolAction->setToolTip(T(id));
    }
    tbStart->setText(T(main_toolbar::StartCaption));
    tbRepeat->setText(T(main_toolbar::RepeatCaption));
    cmbCreateNewImage->setText(T(main_toolbar::CreateNewImageCaption));

    btBlack->setToolTip(T(bottom_toolbar::BlackHint));
    btWhite->setToolTip(T(bottom_toolbar::WhiteHint));
    btGray->setToolTip(T(bottom_toolbar::GrayHint));
    lbImageOperation->setText(T(bottom_toolbar::ImageOperationCaption));
    cmbImageOperation->clear();
    for (const TTextId& item : bottom_toolbar::OperationItems)
        cmbImageOperation->addItem(T(item));
    btSelectRegions->setText(T(bottom_toolbar::SelectRegionsCaption));
    btFromImage->setToolTip(T(bottom_toolbar::FromImageHint));
    FilterPanel->setTitle(T(bottom_toolbar::FilterRangeCaption) + QStringLiteral(" / ") +
                          T(bottom_toolbar::FilterPassesCaption));
    edtFilterRange->setToolTip(T(bottom_toolbar::FilterRangeCaption));
    edtFilterPasses->setToolTip(T(bottom_toolbar::FilterPassesCaption));
    grbLayer->setTitle(T(bottom_toolbar::LayerRangeCaption));
    grbImage->setTitle(T(bottom_toolbar::FromReferenceColorCaption));
    rbtColor->setText(T(bottom_toolbar::ColorCaption));
    rbtColorBrightness->setText(T(bottom_toolbar::ColorBrightnessCaption));
    btParameters->setToolTip(T(bottom_toolbar::ParametersHint));
    ColCorParamPanel->setTitle(T(bottom_toolbar::GammaCaption));
    chbAuto->setToolTip(T(bottom_toolbar::AutoHint));
    chbAuto->setText(T(bottom_toolbar::AutoCaption));
    lstGammas->setToolTip(T(bottom_toolbar::GammasHint));
    lbGammas->setText(T(bottom_toolbar::GammasCaption));
    btAddGamma->setText(T(bottom_toolbar::AddGammaCaption));
    btAddGamma->setToolTip(T(bottom_toolbar::AddGammaHint));
    btDeleteGamma->setText(T(bottom_toolbar::DeleteGammaCaption));
    btDeleteGamma->setToolTip(T(bottom_toolbar::DeleteGammaHint));
}

// ---------------------------------------------------------------- start and close

bool TfrmMDIParent::Initialise() {
    const QString languageName = platform::ReadRegString(QString(SettingsNames::DirSection),
                                                         QString(SettingsNames::LanguageFileName),
                                                         QString(SettingsNames::DefaultLanguageFileName));
    const QString languagePath =
        QDir(ProgramDirectory()).filePath(QStringLiteral("%1/%2").arg(QLatin1String(LanguageFolderName), languageName));
    if (!Language().LoadLanguageFile(languagePath)) {
        ShowErrorBox(FormatText(QString::fromLatin1(CantOpenFileText), QDir::toNativeSeparators(languagePath)));
        return false;
    }
    // Qt's own dialogs and message box buttons speak the chosen language too.
    (void)InstallQtTranslations(LanguageFileLocale(languagePath));
    TranslateControls();
    // The helper windows were made before the language was known.
    Progress->TranslateControls();
    ColCorParam->TranslateControls();

    cmpPalette->SetScrollHint(T(text::bottom_toolbar::CollectionScrollHint));
    cmpPalette->SetMoveHint(T(text::bottom_toolbar::CollectionMoveHint));
    cmpPalette->SetEmptyText(T(text::bottom_toolbar::CollectionEmpty));
    mnAddCollection->setText(T(text::bottom_toolbar::AddColor));
    mnEditCollection->setText(T(text::bottom_toolbar::EditColor));
    mnDeleteCollection->setText(T(text::bottom_toolbar::DeleteColor));
    ImageDirectory =
        platform::ReadRegString(QString(SettingsNames::DirSection), QString(SettingsNames::ImageDirectory), QString());
    PaletteFileName =
        platform::ReadRegString(QString(SettingsNames::DirSection), QString(SettingsNames::PaletteFileName), QString());
    if (!LoadLocalSettings(LocalSettings))
        LocalSettings = DefaultLocalSettings();
    LoadGammaList(Gammas);
    lstGammas->clear();
    for (long double value : Gammas)
        lstGammas->addItem(GammaText(value));
    PaletteDirectory = platform::ReadRegString(QString(SettingsNames::DirSection),
                                               QString(SettingsNames::PaletteDirectory), QString());
    if (PaletteDirectory.isEmpty()) {
        PaletteDirectory = QDir(WritableProgramDirectory()).filePath(QStringLiteral("Collection"));
        QDir().mkpath(PaletteDirectory); // a failure only means the dialogs start elsewhere
    }

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        ScreenPixelsPerInchX = qRound(screen->logicalDotsPerInchX());
        ScreenPixelsPerInchY = qRound(screen->logicalDotsPerInchY());
        LowColorDisplay = screen->depth() < 16;
    }
    Recording = false;
    platform::SetHelpFile(QDir(ProgramDirectory()).filePath(QStringLiteral("help")));
    platform::SetHelpCaptions({T(text::common::Help), T(text::common::HelpContents), T(text::common::HelpBack),
                               T(text::common::HelpForward)});
    platform::InstallHelpKey();
    cmbImageOperation->setWhatsThis(QString::number(HelpTopicOperationList));
    const QString title = QStringLiteral("%1 %2").arg(QLatin1String(ProductName), QLatin1String(ProductVersion));
    QGuiApplication::setApplicationDisplayName(title);

    LoadWorkingParameters(ConfigSettings, CurrentPlacement());
    setWindowTitle(title);
    ApplyWorkingParameters();

    SetToolMode(ToolNone);
    Untitled = 0;
    qApp->installEventFilter(this);
    RecentFileNames = LoadRecentFiles();
    RebuildRecentFileMenu();
    if (lstGammas->count() > 0)
        lstGammas->setCurrentRow(0);
    RestorePlacement(ConfigSettings.Placement);
    CreatedFlag = true;
    UpdateCommands();
    QCoreApplication::postEvent(this, new TPrivateMessageEvent(MessageDeferredStart, 0));
    return true;
}

void TfrmMDIParent::ApplyWorkingParameters() {
    const TConfigSettings stored = ConfigSettings;
    OpenCollectionFile(PaletteFileName);
    (stored.FromReferenceMode == 1 ? rbtColorBrightness : rbtColor)->setChecked(true);
    const int operation = std::clamp<int>(stored.ImageOperation, 0, cmbImageOperation->count() - 1);
    cmbImageOperation->setCurrentIndex(operation);
    cmbImageOperationChange(operation);
    edtLayerRange->SetValue(stored.LayerRange);
    chbAuto->setChecked(stored.AutoCorrection != 0);
    edtGamma->SetValue(stored.Gamma);
    edtFilterRange->SetValue(stored.FilterRange);
    edtFilterPasses->SetValue(stored.FilterPasses);
    cmbCreateNewImage->setChecked(stored.CreateNewWindow != 0);
    ColCorParam->ShowSettings();
    ColCorParam->ApplyStoredPlacement();
    // The controls wrote their clamped values back; what they could not show
    // is not kept.
    ConfigSettings.ImageOperation = uint8_t(operation);
}

void TfrmMDIParent::DeferredStart() {
    if (LowColorDisplay)
        ShowWarningBox(T(text::common::WarnLowColorDisplay));
    if (LocalSettings.ShowTechniques && ShowTechniquesAtStart) {
        TTipBox techniques(LocalSettings, this);
        if (techniques.exec() == QDialog::Accepted)
            emit PlayExampleRequested(TTipBox::TechniqueToPlay(LocalSettings.NextTechnique));
    }
}

void TfrmMDIParent::mmnOptionsClick() {
    TOptionsForm options(ConfigSettings, LocalSettings,
                         QDir(ProgramDirectory()).filePath(QLatin1String(LanguageFolderName)), this);
    options.exec();
}

void TfrmMDIParent::closeEvent(QCloseEvent* event) {
    // Every image window is asked first; one that refuses keeps the program open.
    Mdi->closeAllSubWindows();
    if (!Mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    // Changes to the collection that could not be saved keep the program open.
    if (!SaveCollectionBeforeLeaving()) {
        event->ignore();
        return;
    }
    Recording = false;
    for (auto& slot : RepeatSlots)
        slot.reset();

    ConfigSettings.Placement = CurrentPlacement();
    ColCorParam->StorePlacement();
    (void)SaveWorkingParameters(ConfigSettings);
    const QString dirSection(SettingsNames::DirSection);
    (void)platform::WriteRegString(dirSection, QString(SettingsNames::ImageDirectory), ImageDirectory);
    (void)platform::WriteRegString(dirSection, QString(SettingsNames::PaletteFileName), PaletteFileName);
    (void)platform::WriteRegString(dirSection, QString(SettingsNames::PaletteDirectory), PaletteDirectory);
    (void)SaveLocalSettings(LocalSettings);
    Gammas = GammaListValues();
    (void)SaveGammaList(Gammas);
    (void)SaveRecentFiles(RecentFileNames);
    platform::CloseHelp();
    event->accept();
}

TWindowPlacement TfrmMDIParent::CurrentPlacement() const {
    constexpr uint32_t ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3;
    TWindowPlacement placement;
    placement.Length = sizeof placement;
    placement.ShowCmd = isMaximized() ? ShowMaximized : isMinimized() ? ShowMinimized : ShowNormal;
    const QRect normal = isVisible() && (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
    placement.MinPosition = {-1, -1};
    placement.MaxPosition = {-1, -1};
    placement.NormalPosition = {normal.left(), normal.top(), normal.left() + normal.width(),
                                normal.top() + normal.height()};
    return placement;
}

QRect TfrmMDIParent::FitOnScreen(const QRect& wanted, const QRect& available, int titleBarHeight) {
    // The rectangle is the window's inside; its title bar and borders must be
    // on the screen as well, or the window cannot be moved.
    constexpr int Border = 8;
    const QRect room = available.adjusted(Border, titleBarHeight + Border, -Border, -Border);
    if (room.width() <= 0 || room.height() <= 0)
        return wanted;
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(room.size()));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() + 1 - fitted.height()));
    return fitted;
}

void TfrmMDIParent::RestorePlacement(const TWindowPlacement& placement) {
    constexpr uint32_t ShowMaximized = 3;
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 8;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (placement.Length != sizeof placement) {
        // No stored placement: the designed size, in the middle of the screen.
        if (primary) {
            QRect centred(QPoint(0, 0), size());
            centred.moveCenter(primary->availableGeometry().center());
            setGeometry(FitOnScreen(centred, primary->availableGeometry(), titleBar));
        }
        return;
    }
    const TRect& r = placement.NormalPosition;
    const QRect normal(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    // A stored rectangle that no screen shows any more would hide the window;
    // one that a screen shows only in part is brought wholly onto it.
    const QScreen* showing = nullptr;
    for (const QScreen* screen : QGuiApplication::screens())
        if (!showing && screen->availableGeometry().intersects(normal))
            showing = screen;
    if (normal.width() >= 200 && normal.height() >= 150 && showing)
        setGeometry(FitOnScreen(normal, showing->availableGeometry(), titleBar));
    if (placement.ShowCmd == ShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// ---------------------------------------------------------------- tool modes

void TfrmMDIParent::ReleaseToolBarTools() {
    for (QAction* tool : {tbZoomIn, tbZoomOut, tbEyedropper, tbInternalArea, tbExternalArea, tbCutFragment})
        tool->setChecked(false);
}

void TfrmMDIParent::ReleaseReferenceButtons() {
    for (QToolButton* button : {btBlack, btWhite, btGray, btFromImage, btSelectRegions})
        button->setChecked(false);
}

void TfrmMDIParent::PressReferenceButton(QToolButton* button, uint8_t mode) {
    for (QToolButton* other : {btBlack, btWhite, btGray, btFromImage, btSelectRegions})
        other->setChecked(other == button);
    SetToolMode(mode);
}

void TfrmMDIParent::SetToolMode(uint8_t mode) {
    ToolMode = mode;
    if (mode < ToolReferenceWhite || mode > ToolTakeColor) {
        ReleaseReferenceButtons();
    } else {
        ReleaseToolBarTools();
    }
    // Within the tool bar only the chosen tool stays down.
    const std::pair<QAction*, uint8_t> tools[] = {{tbZoomIn, ToolZoomIn},         {tbZoomOut, ToolZoomOut},
                                                  {tbEyedropper, ToolEyedropper}, {tbCutFragment, ToolCutFragment},
                                                  {tbInternalArea, ToolInternalArea},
                                                  {tbExternalArea, ToolExternalArea}};
    for (const auto& [tool, toolMode] : tools)
        if (tool->isChecked() && toolMode != mode)
            tool->setChecked(false);

    if (TfrmMDIChild* child = ActiveImageWindow())
        child->SetToolCursor(mode);
    using namespace text::common;
    static const TTextId* const statusTexts[] = {nullptr,       &StatusZoomIn, &StatusZoomOut, &StatusRegion,
                                                 &StatusRegion, &StatusRegion, &StatusRegion,  &StatusTakeColor,
                                                 &StatusArea,   &StatusArea,   &StatusFragment, nullptr};
    StatusTool->setText(mode < std::size(statusTexts) && statusTexts[mode] ? T(*statusTexts[mode]) : QString());
    // The panel keeps the width of the longest tool text of the language, so
    // that changing tools does not shift the status line.
    int toolWidth = 0;
    for (const TTextId* id : statusTexts)
        if (id)
            toolWidth = std::max(toolWidth, StatusPanelWidth(*StatusTool, T(*id)));
    StatusTool->setMinimumWidth(toolWidth);
}

void TfrmMDIParent::cmbImageOperationChange(int index) {
    if (index < 0)
        return;
    ConfigSettings.ImageOperation = uint8_t(index);
    ReleaseToolBarTools();
    SetToolMode(ToolNone);
    cmbImageOperation->setToolTip(cmbImageOperation->itemText(index));

    const bool correction = index == OperationCorrectImage || index == OperationCorrectLayer;
    for (QWidget* w : {static_cast<QWidget*>(btWhite), static_cast<QWidget*>(btBlack),
                       static_cast<QWidget*>(btGray), static_cast<QWidget*>(chbAuto),
                       static_cast<QWidget*>(grbImage), static_cast<QWidget*>(ColCorParamPanel)})
        w->setVisible(correction);
    grbLayer->setVisible(index >= OperationCorrectLayer && index <= OperationTransferLayer);
    FilterPanel->setVisible(index == OperationFilter);

    if (index >= OperationCorrectLayer && index <= OperationFilter)
        PressReferenceButton(btSelectRegions, ToolLayerArea);
}

// ---------------------------------------------------------------- commands

void TfrmMDIParent::ScheduleCommandUpdate() {
    if (CommandUpdatePending || !CreatedFlag)
        return;
    CommandUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        CommandUpdatePending = false;
        UpdateCommands();
    });
}

int TfrmMDIParent::WidthForTitle(const QString& title, const QFont& font) {
    // The window manager adds the program's name to every title and draws it
    // in a bolder font beside an icon and up to three buttons.
    QFont titleFont(font);
    titleFont.setBold(true);
    const QString shown = title + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    return QFontMetrics(titleFont).horizontalAdvance(shown) + 130;
}

bool TfrmMDIParent::eventFilter(QObject* watched, QEvent* event) {
    // A dialog narrower than its title would show it cut off.
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow() && !dialog->windowTitle().isEmpty()) {
            const int wanted = WidthForTitle(dialog->windowTitle(), dialog->font());
            const QScreen* screen = dialog->screen();
            const int room = screen ? screen->availableGeometry().width() * 9 / 10 : wanted;
            if (dialog->width() < std::min(wanted, room))
                dialog->resize(std::min(wanted, room), dialog->height());
        }
    }
    // Command states follow every event except pointer movement. The update
    // runs once after the current burst of events rather than for each, and
    // the events it causes itself (timers, repaints, enabling) do not ask
    // for another one.
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent:
    case QEvent::MetaCall:
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::EnabledChange:
    case QEvent::ActionChanged:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::ToolTip:
    case QEvent::StatusTip:
    case QEvent::DeferredDelete:
        break;
    default:
        ScheduleCommandUpdate();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMDIParent::UpdateCommands() {
    if (!CreatedFlag)
        return;
    TfrmMDIChild* active = ActiveImageWindow();
    const bool hasActive = active != nullptr;
    const int windowCount = int(ImageWindows().size());
    const bool anyOpen = windowCount > 0;

    for (QAction* a : {mnSaveAs, tbSaveAs})
        a->setEnabled(hasActive && !Recording);
    for (QAction* a : {mnCopyImage, mnPrintImage, tbPrint, mnPrintAllImages, tbPrintAll, mnSendTo, mmnImageAction,
                       mmnWindowsAction, mnTile, tbTile, mnCloseAll, tbCloseAll, mnAdustWindowSize,
                       tbAdjustWindowSize, mnZoomToFitWindow, tbZoomToFitWindow, tbZoomIn, tbZoomOut, tbZoom1to1,
                       tbEyedropper, tbCutFragment, tbInternalArea, tbExternalArea, tbStart, tbInformation})
        a->setEnabled(hasActive);
    mnPasteImage->setEnabled(platform::ClipboardHasDib());
    tbNextWindow->setEnabled(windowCount > 1);
    tbDeleteAreas->setEnabled(hasActive && active->Areas.Count() > 0);
    const int operation = ConfigSettings.ImageOperation;
    tbRepeat->setEnabled(operation >= 0 && operation < int(RepeatSlots.size()) && RepeatSlots[operation] &&
                         ToolMode != ToolCutFragment && hasActive);
    for (QToolButton* b : {btWhite, btBlack, btGray, btSelectRegions})
        b->setEnabled(anyOpen);
    btFromImage->setEnabled(hasActive && active->Regions.Count() > 0);
    chbAuto->setEnabled(hasActive && !active->Image().Corrected &&
                        !(active->Regions.FindKind(RegionWhite) && active->Regions.FindKind(RegionBlack)));
    for (QAction* a : {mnShowPlayer, mnShowMaker})
        a->setEnabled(!anyOpen);
}

TfrmMDIChild* TfrmMDIParent::ActiveImageWindow() const {
    return qobject_cast<TfrmMDIChild*>(Mdi->activeSubWindow());
}

QList<TfrmMDIChild*> TfrmMDIParent::ImageWindows() const {
    QList<TfrmMDIChild*> windows;
    // A window that has closed stays in the area's list until it is deleted
    // after the current event; it no longer counts.
    for (QMdiSubWindow* sub : Mdi->subWindowList())
        if (auto* child = qobject_cast<TfrmMDIChild*>(sub); child && !child->isHidden())
            windows.append(child);
    return windows;
}

QString TfrmMDIParent::NewUntitledName() {
    const QString name = FormatText(T(text::common::NewUntitledName), Untitled);
    Untitled = (Untitled + 1) % UntitledNumbers;
    return name;
}

void TfrmMDIParent::ResetWindowCounters() {
    if (!ImageWindows().isEmpty())
        return;
    Cascade = 0;
    Untitled = 0;
    NextWindowId = 0;
}

TfrmMDIChild* TfrmMDIParent::CreateImageWindow(std::unique_ptr<TDIBImage> image) {
    // The counters restart before the name is taken; otherwise the first new
    // window would carry the old number and a later one would repeat it.
    ResetWindowCounters();
    const QString name = NewUntitledName();
    return AddImageWindow(std::move(image), name);
}

TfrmMDIChild* TfrmMDIParent::CreateImageWindow(std::unique_ptr<TDIBImage> image, const QString& name) {
    ResetWindowCounters();
    return AddImageWindow(std::move(image), name);
}

TfrmMDIChild* TfrmMDIParent::AddImageWindow(std::unique_ptr<TDIBImage> image, const QString& name) {
    const QPoint position(Cascade * CascadeStep, Cascade * CascadeStep);
    TfrmMDIChild* child = TfrmMDIChild::Create(this, ToolMode, name, std::move(image), position);
    child->WindowId = NextWindowId++;
    connect(child, &TfrmMDIChild::Pixel, this, &TfrmMDIParent::ReportPixel);
    Cascade = (Cascade + 1) % CascadePositions;
    if (ImageWindows().size() == 1)
        SetToolMode(ToolMode);
    ScheduleCommandUpdate();
    return child;
}

QSize TfrmMDIParent::ClientAreaSize() const { return Mdi->viewport()->size(); }

TColorRef TfrmMDIParent::CurrentCollectionColor() const {
    return RGBColor(ConfigSettings.PaletteColor[0], ConfigSettings.PaletteColor[1], ConfigSettings.PaletteColor[2]);
}

void TfrmMDIParent::ReportPixel(int x, int y, int b, int g, int r) {
    StatusPixel->setText(PixelReadout(x, y, r, g, b));
}

void TfrmMDIParent::AddRecentFile(const QString& fileName) {
    if (RecentFileNames.contains(fileName))
        return;
    RecentFileNames.prepend(fileName);
    while (RecentFileNames.size() > MaxRecentFiles)
        RecentFileNames.removeLast();
    RebuildRecentFileMenu();
}

void TfrmMDIParent::RebuildRecentFileMenu() {
    mnSeparatorRecentFiles->setVisible(!RecentFileNames.isEmpty());
    for (int i = 0; i < MaxRecentFiles; ++i) {
        const bool present = i < RecentFileNames.size();
        mnRecentFile[i]->setVisible(present);
        mnRecentFile[i]->setEnabled(present);
        if (present)
            mnRecentFile[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(RecentFileNames[i]));
    }
}

void TfrmMDIParent::mnOpenClick() {
    const QString fileName = ExecuteOpenImageDialog(this, ImageDirectory, LocalSettings);
    if (fileName.isEmpty())
        return;
    ImageDirectory = QFileInfo(fileName).absolutePath();
    if (OpenImageFile(*this, fileName))
        AddRecentFile(fileName);
}

void TfrmMDIParent::mnRecentFileClick(int index) {
    // Opening from the list does not move the entry.
    if (index >= 0 && index < RecentFileNames.size())
        OpenImageFile(*this, RecentFileNames[index]);
}

void TfrmMDIParent::mnSaveAsClick() {
    if (TfrmMDIChild* child = ActiveImageWindow())
        SaveImageWindowAs(child);
}

bool TfrmMDIParent::SaveImageWindowAs(TfrmMDIChild* window) {
    if (!window || !ImageWindows().contains(window))
        return false;
    const QString fileName = ExecuteSaveImageDialog(this, ImageDirectory, window->FileName, LocalSettings);
    if (fileName.isEmpty())
        return false;
    ImageDirectory = QFileInfo(fileName).absolutePath();
    return SaveImageFile(*this, *window, fileName);
}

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
        PlaceGeometryResult(child, std::move(rotated));
    Busy = false;
}

void TfrmMDIParent::PlaceGeometryResult(TfrmMDIChild* source, std::unique_ptr<TDIBImage> result) {
    // Turning, cropping and resampling keep the picture's tones, so the points
    // measured on the source stay its automatic points wherever the result
    // goes; a later correction then behaves the same in a new window and in
    // place.
    result->Corrected = source->Image().Corrected;
    result->WhitePoint = source->Image().WhitePoint;
    result->BlackPoint = source->Image().BlackPoint;
    if (ConfigSettings.CreateNewWindow)
        CreateImageWindow(std::move(result));
    else
        source->ReplaceImage(std::move(result), NewUntitledName());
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
        PlaceGeometryResult(child, std::move(resized));
    Busy = false;
}

void TfrmMDIParent::mnResolutionClick() {
    TfrmMDIChild* child = ActiveImageWindow();
    if (!child)
        return;
    TResolutionForm form(child->Image(), ConfigSettings.ResolutionSource, ScreenPixelsPerInchX, ScreenPixelsPerInchY,
                         DefaultPrinterResolution(), this);
    if (form.exec() == QDialog::Accepted)
        child->Changed();
}

void TfrmMDIParent::tbInformationClick() {
    if (TfrmMDIChild* child = ActiveImageWindow()) {
        TImageInformationForm form(child->Image(), this);
        form.exec();
    }
}

void TfrmMDIParent::mnCloseAllClick() {
    for (;;) {
        TfrmMDIChild* next = ActiveImageWindow();
        if (!next || next->isHidden()) {
            const QList<TfrmMDIChild*> open = ImageWindows();
            next = open.isEmpty() ? nullptr : open.constLast();
        }
        if (!next || !next->close())
            return; // done, or the first window that refuses ends "close all"
    }
}

void TfrmMDIParent::tbNextWindowClick() { Mdi->activateNextSubWindow(); }

void TfrmMDIParent::mnHelpTopicClick(int topic) { (void)platform::ShowHelpTopic(topic); }

void TfrmMDIParent::mnAboutClick() {
    TAboutForm about(this);
    about.exec();
}

// ---------------------------------------------------------------- progress

void TfrmMDIParent::ShowProgress(const QString& caption, bool cancelAllowed) {
    Busy = true;
    setEnabled(false);
    Progress->Reset(caption, cancelAllowed, ConfigSettings.ProgressDelay * 1000);
}

bool TfrmMDIParent::ProgressStep(float fraction) { return Progress->Step(fraction); }

void TfrmMDIParent::HideProgress() {
    Progress->hide();
    setEnabled(true);
    Busy = false;
}

// ---------------------------------------------------------------- messages

bool TfrmMDIParent::event(QEvent* event) {
    if (event->type() == PrivateEventType(MessageSetToolMode)) {
        const auto mode = uint8_t(static_cast<TPrivateMessageEvent*>(event)->Parameter);
        if (mode != ToolMode) {
            ReleaseToolBarTools();
            SetToolMode(mode);
        }
        return true;
    }
    if (event->type() == PrivateEventType(MessageColorTaken)) {
        emit ColorTaken(TColorRef(static_cast<TPrivateMessageEvent*>(event)->Parameter));
        return true;
    }
    if (event->type() == PrivateEventType(MessageSaveImageWindow)) {
        emit SaveImageWindowRequested(
            reinterpret_cast<TfrmMDIChild*>(static_cast<TPrivateMessageEvent*>(event)->Parameter));
        return true;
    }
    if (event->type() == PrivateEventType(MessageDeferredStart)) {
        DeferredStart();
        return true;
    }
    return QMainWindow::event(event);
}
