// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/MDIParent.h"

#include "examples/MasterUnit.h"
#include "examples/PlayShow.h"
#include "imagewin/MDIChild.h"
#include "imagewin/PalettePanel.h"
#include "imagewin/PrivateMessages.h"
#include "imagewin/ToolCursors.h"
#include "imageio/ScannerDialogs.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/QtTranslations.h"
#include "lang/TextIds.h"
#include "mainwin/About.h"
#include "mainwin/ColCorParam.h"
#include "mainwin/CorrectionQuestions.h"
#include "imagewin/Icons.h"
#include "mainwin/IntEdit.h"
#include "mainwin/Options.h"
#include "mainwin/Progress.h"
#include "mainwin/TipUnit.h"
#include "mainwin/RealEdit.h"
#include "mainwin/RecentFiles.h"
#include "mainwin/WorkingParameters.h"
#include "platform/Clipboard.h"
#include "platform/Email.h"
#include "platform/Help.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "platform/Twain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QPrinter>
#include <QShortcut>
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

// Looks up a text id in the loaded language.
QString T(const TTextId& id) { return Language().GetText(id); }

// The help topic of the operation list.
constexpr int HelpTopicOperationList = 6;

// Each new image window is offset 22 pixels further down and right. After 8 positions (offsets 0
// to 154) the next window starts again at 0,0.
constexpr int CascadeStep = 22;
constexpr int CascadePositions = 8;
// Untitled numbers run from 0 to 99, and 0 follows 99.
constexpr int UntitledNumbers = 100;

} // namespace

// The settings and gamma list start at their defaults before any control is built. Initialise
// later replaces them with the stored values.
TfrmMDIParent::TfrmMDIParent(QWidget* parent) : QMainWindow(parent), Mdi(new QMdiArea(this)) {
    const TWindowPlacement none{};
    ConfigSettings = DefaultConfigSettings(none);
    LocalSettings = DefaultLocalSettings();
    Gammas = BuiltInGammaList();
    Mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Image files dropped from a file manager open in windows of their own.
    setAcceptDrops(true);
    // A newly activated image window gets the current tool's cursor, and command states are
    // refreshed.
    connect(Mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        SetToolMode(ToolMode);
        ScheduleCommandUpdate();
    });
    CreateMenus();
    CreateToolBar();
    CreateEditCommands();
    CreatePresetCommands();
    CreateBottomPanel();
    CreateStatusLine();
    CreateGammaList();
    ColCorParam = new TColCorParam(ConfigSettings, this);
    // A change of the correction parameters starts again from gamma 1.
    connect(ColCorParam, &TColCorParam::OnChange, this, [this] { SetGamma(1.0L); });
    // The button is checkable and follows the panel's visibility in both directions. A click
    // toggles the panel, and the panel's visibility sets the check mark.
    btParameters->setCheckable(true);
    connect(btParameters, &QToolButton::clicked, ColCorParam, &TColCorParam::Toggle);
    connect(ColCorParam, &TColCorParam::VisibilityChanged, btParameters, &QToolButton::setChecked);
    Progress = std::make_unique<TProgressForm>();
    DialogQuestions = std::make_unique<TDialogCorrectionQuestions>(this, Busy);
    // Questions refers to the dialog-based object that DialogQuestions owns.
    Questions = DialogQuestions.get();
    // The example commands come after the bottom panel and the other commands, because the player
    // is built with the playback speed and widgets already in place.
    CreateExampleCommands();
    CreateMailCommands();
    CreateScannerCommands();
    // The designed size, until a stored placement replaces it.
    QSize size(1180, 800);
    // The size is bounded by 90% of the available screen. On a 1280x720 area it becomes 1152x648.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

TfrmMDIParent::~TfrmMDIParent() {
    // The application-wide filter installed in Initialise is removed, so no event reaches this
    // window while it is being destroyed.
    qApp->removeEventFilter(this);
    ReleaseScannerWindows();
    // Image windows still open go with the area, after this object is gone.
    disconnect(Mdi, nullptr, this, nullptr);
}

namespace {
// A function-local static holds the override. While it is empty, the real program folder is used.
QString& ProgramDirectoryOverride() {
    static QString directory;
    return directory;
}
} // namespace

QString TfrmMDIParent::ProgramDirectory() {
    const QString& overridden = ProgramDirectoryOverride();
    return overridden.isEmpty() ? platform::ProgramFolder(QCoreApplication::applicationDirPath()) : overridden;
}

void TfrmMDIParent::SetProgramDirectory(const QString& directory) { ProgramDirectoryOverride() = directory; }

// The program folder is used when it is writable. Otherwise the per-user application data folder
// is created, with any failure ignored, and returned.
QString TfrmMDIParent::WritableProgramDirectory() {
    const QString programDirectory = ProgramDirectory();
    if (QFileInfo(programDirectory).isWritable())
        return programDirectory;
    const QString dataDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDirectory);
    return dataDirectory;
}

// ---------------------------------------------------------------- controls

namespace {

// For example, "(12,34)   R:255,G:0,B:10".
QString PixelReadout(int x, int y, int r, int g, int b) {
    return QStringLiteral("(%1,%2)   R:%3,G:%4,B:%5").arg(x).arg(y).arg(r).arg(g).arg(b);
}

// The second status panel's text by tool mode.
constexpr const TTextId* ToolStatusTexts[] = {
    nullptr,
    &text::common::StatusZoomIn,
    &text::common::StatusZoomOut,
    &text::common::StatusRegion,
    &text::common::StatusRegion,
    &text::common::StatusRegion,
    &text::common::StatusRegion,
    &text::common::StatusTakeColor,
    &text::common::StatusArea,
    &text::common::StatusArea,
    &text::common::StatusFragment,
    nullptr,
};

// Room for a text in a status panel, with the label's own margins.
int StatusPanelWidth(const QLabel& label, const QString& text) {
    // The text's advance plus both label margins and 8 extra pixels.
    return label.fontMetrics().horizontalAdvance(text) + 2 * label.margin() + 8;
}

} // namespace

// The pixel panel comes first and the tool panel second in the status bar.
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
    // The tool panel keeps the width of the language's longest tool text, so
    // that changing tools does not shift the status line.
    int toolWidth = 0;
    // Null entries are modes without a status text, and they are skipped.
    for (const TTextId* id : ToolStatusTexts)
        if (id)
            toolWidth = std::max(toolWidth, StatusPanelWidth(*StatusTool, T(*id)));
    StatusTool->setMinimumWidth(toolWidth);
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
        {mnLoadPreset, main_menu::LoadPreset},
        {mnSavePresetAs, main_menu::SavePresetAs},
        {mnTranslateExample, main_menu::TranslateExample},
    };
    for (const auto& [menuAction, id] : menuTexts)
        menuAction->setText(T(id));
    // There is one language text per example menu item, in menu order.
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
    // Each tool gets the same text as its caption and its tool tip.
    for (const auto& [toolAction, id] : hints) {
        toolAction->setText(T(id));
        toolAction->setToolTip(T(id));
    }
    // Start and Repeat then get shorter captions, while their tool tips keep the full hints set
    // above.
    tbStart->setText(T(main_toolbar::StartCaption));
    tbRepeat->setText(T(main_toolbar::RepeatCaption));
    cmbCreateNewImage->setText(T(main_toolbar::CreateNewImageCaption));
    TranslateEditCommands();

    btBlack->setToolTip(T(bottom_toolbar::BlackHint));
    btWhite->setToolTip(T(bottom_toolbar::WhiteHint));
    btGray->setToolTip(T(bottom_toolbar::GrayHint));
    lbImageOperation->setText(T(bottom_toolbar::ImageOperationCaption));
    // The list is refilled in the language's order, so its indices keep matching the operation
    // numbers.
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
    // The language file name comes from the settings' directory section, falling back to the
    // default file name.
    const QString languageName = platform::ReadRegString(QString(SettingsNames::DirSection),
                                                         QString(SettingsNames::LanguageFileName),
                                                         QString(SettingsNames::DefaultLanguageFileName));
    const QString languagePath =
        QDir(ProgramDirectory()).filePath(QStringLiteral("%1/%2").arg(QLatin1String(LanguageFolderName), languageName));
    // A missing language file is reported with a fixed text, since no language texts exist yet,
    // and false tells the caller that start-up failed.
    if (!Language().LoadLanguageFile(languagePath)) {
        ShowErrorBox(FormatText(QString::fromLatin1(CantOpenFileText), QDir::toNativeSeparators(languagePath)));
        return false;
    }
    // Qt's own dialogs and message box buttons speak the chosen language too.
    (void)InstallQtTranslations(LanguageFileLocale(languagePath));
    // The captions can only be set once the language file has loaded.
    TranslateControls();
    // The helper windows were made before the language was known.
    Progress->TranslateControls();
    ColCorParam->TranslateControls();
    PlayShowDlg->TranslateControls();

    cmpPalette->SetScrollHint(T(text::bottom_toolbar::CollectionScrollHint));
    cmpPalette->SetMoveHint(T(text::bottom_toolbar::CollectionMoveHint));
    cmpPalette->SetEmptyText(T(text::bottom_toolbar::CollectionEmpty));
    mnAddCollection->setText(T(text::bottom_toolbar::AddColor));
    mnEditCollection->setText(T(text::bottom_toolbar::EditColor));
    mnDeleteCollection->setText(T(text::bottom_toolbar::DeleteColor));
    // The last image and collection locations are restored. Empty strings mean none was stored.
    ImageDirectory =
        platform::ReadRegString(QString(SettingsNames::DirSection), QString(SettingsNames::ImageDirectory), QString());
    PaletteFileName =
        platform::ReadRegString(QString(SettingsNames::DirSection), QString(SettingsNames::PaletteFileName), QString());
    // Local settings that cannot be read are replaced by their defaults as a whole.
    if (!LoadLocalSettings(LocalSettings))
        LocalSettings = DefaultLocalSettings();
    // LoadGammaList falls back to the built-in list by itself, so its result needs no check.
    LoadGammaList(Gammas);
    lstGammas->clear();
    for (long double value : Gammas)
        lstGammas->addItem(GammaText(value));
    PaletteDirectory = platform::ReadRegString(QString(SettingsNames::DirSection),
                                               QString(SettingsNames::PaletteDirectory), QString());
    // Without a stored collection folder, a "Collection" folder in the writable program directory
    // is used.
    if (PaletteDirectory.isEmpty()) {
        PaletteDirectory = QDir(WritableProgramDirectory()).filePath(QStringLiteral("Collection"));
        QDir().mkpath(PaletteDirectory); // a failure only means the dialogs start elsewhere
    }

    // Without a primary screen, the resolution and colour depth keep the values they had before.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        ScreenPixelsPerInchX = qRound(screen->logicalDotsPerInchX());
        ScreenPixelsPerInchY = qRound(screen->logicalDotsPerInchY());
        // A display below 16 bits triggers a warning in DeferredStart.
        LowColorDisplay = screen->depth() < 16;
    }
    platform::SetHelpFile(QDir(ProgramDirectory()).filePath(QStringLiteral("help")));
    platform::SetHelpCaptions({T(text::common::Help), T(text::common::HelpContents), T(text::common::HelpBack),
                               T(text::common::HelpForward)});
    platform::InstallHelpKey();
    // The operation list's What's This text holds its help topic number.
    cmbImageOperation->setWhatsThis(QString::number(HelpTopicOperationList));
    const QString title = QStringLiteral("%1 %2").arg(QLatin1String(ProductName), QLatin1String(ProductVersion));
    // The display name set here is the title RestoreCaption returns to after playback.
    QGuiApplication::setApplicationDisplayName(title);

    // The stored working parameters are loaded first and then pushed into the controls by
    // ApplyWorkingParameters.
    LoadWorkingParameters(ConfigSettings, CurrentPlacement());
    setWindowTitle(title);
    ApplyWorkingParameters();

    SetToolMode(ToolNone);
    Untitled = 0;
    // The event filter goes in only now, since it relies on Playback, Recorder and the controls
    // built earlier.
    qApp->installEventFilter(this);
    RecentFileNames = LoadRecentFiles();
    RebuildRecentFileMenu();
    if (lstGammas->count() > 0)
        lstGammas->setCurrentRow(0);
    RestorePlacement(ConfigSettings.Placement);
    // UpdateCommands and ScheduleCommandUpdate do nothing until this flag is set, so it is set
    // just before the first update.
    CreatedFlag = true;
    UpdateCommands();
    // The posted event reaches event() once the event loop runs, so the low-colour warning and the
    // tips appear only after start-up has finished.
    QCoreApplication::postEvent(this, new TPrivateMessageEvent(MessageDeferredStart, 0));
    return true;
}

void TfrmMDIParent::ApplyWorkingParameters() {
    // The collection file is opened before the controls are filled from the settings.
    OpenCollectionFile(PaletteFileName);
    ApplyConfigToControls();
}

void TfrmMDIParent::ApplyConfigToControls() {
    // A copy is taken because the controls write their clamped values back into ConfigSettings
    // while they are being set, which could overwrite fields not yet read.
    const TConfigSettings stored = ConfigSettings;
    (stored.FromReferenceMode == 1 ? rbtColorBrightness : rbtColor)->setChecked(true);
    // An out-of-range stored operation is clamped, for example 12 becomes 8 when the list holds 9
    // items.
    const int operation = std::clamp<int>(stored.ImageOperation, 0, cmbImageOperation->count() - 1);
    cmbImageOperation->setCurrentIndex(operation);
    // This is called directly so that the panels follow the operation. setCurrentIndex on an
    // unchanged index emits no signal.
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

// Runs from the posted start message, after Initialise has returned.
void TfrmMDIParent::DeferredStart() {
    if (LowColorDisplay)
        ShowWarningBox(T(text::common::WarnLowColorDisplay));
    // The tips appear only when both the user's setting and ShowTechniquesAtStart allow them.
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

// Closing runs in this order: the example maker, then the image windows, then the collection. Any
// refusal keeps the program open before anything is stored.
void TfrmMDIParent::closeEvent(QCloseEvent* event) {
    // An example being made is offered for saving first; keeping it keeps
    // the program open.
    if (MasterForm && MasterForm->isVisible() && !MasterForm->close()) {
        event->ignore();
        return;
    }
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
    // Recording stops and the repeat slots are released before the settings are written.
    StopRecording();
    for (auto& slot : RepeatSlots)
        slot.reset();

    // The current window placement goes into the stored settings, and the parameter panel stores
    // its own.
    ConfigSettings.Placement = CurrentPlacement();
    ColCorParam->StorePlacement();
    (void)SaveWorkingParameters(ConfigSettings);
    const QString dirSection(SettingsNames::DirSection);
    (void)platform::WriteRegString(dirSection, QString(SettingsNames::ImageDirectory), ImageDirectory);
    (void)platform::WriteRegString(dirSection, QString(SettingsNames::PaletteFileName), PaletteFileName);
    (void)platform::WriteRegString(dirSection, QString(SettingsNames::PaletteDirectory), PaletteDirectory);
    (void)SaveLocalSettings(LocalSettings);
    // The list widget's current entries, including the user's additions and deletions, are what
    // gets saved.
    Gammas = GammaListValues();
    (void)SaveGammaList(Gammas);
    (void)SaveRecentFiles(RecentFileNames);
    platform::CloseHelp();
    event->accept();
}

// ---------------------------------------------------------------- tool modes

void TfrmMDIParent::ReleaseToolBarTools() {
    // The six checkable tool bar tools are released. Zoom 1:1 and the other tools are not
    // checkable.
    for (QAction* tool : {tbZoomIn, tbZoomOut, tbEyedropper, tbInternalArea, tbExternalArea, tbCutFragment})
        tool->setChecked(false);
}

void TfrmMDIParent::ReleaseReferenceButtons() {
    for (QToolButton* button : {btBlack, btWhite, btGray, btFromImage, btSelectRegions})
        button->setChecked(false);
}

// The given button is checked and every other reference button is cleared, which makes the buttons
// exclusive.
void TfrmMDIParent::PressReferenceButton(QToolButton* button, uint8_t mode) {
    for (QToolButton* other : {btBlack, btWhite, btGray, btFromImage, btSelectRegions})
        other->setChecked(other == button);
    SetToolMode(mode);
}

void TfrmMDIParent::SetToolMode(uint8_t mode) {
    ToolMode = mode;
    // Modes from ToolReferenceWhite to ToolTakeColor belong to the reference buttons. Any other
    // mode releases those buttons, and a mode in that range releases the tool bar tools.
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
    // A mode beyond the table, or one with a null entry, clears the tool panel.
    StatusTool->setText(mode < std::size(ToolStatusTexts) && ToolStatusTexts[mode] ? T(*ToolStatusTexts[mode])
                                                                                   : QString());
}

void TfrmMDIParent::cmbImageOperationChange(int index) {
    // An index of -1, as when the list is empty, is ignored.
    if (index < 0)
        return;
    ConfigSettings.ImageOperation = uint8_t(index);
    ReleaseToolBarTools();
    SetToolMode(ToolNone);
    cmbImageOperation->setToolTip(cmbImageOperation->itemText(index));

    // Only the two correction operations show the reference buttons, automatic correction and the
    // gamma panel.
    const bool correction = index == OperationCorrectImage || index == OperationCorrectLayer;
    for (QWidget* w : {static_cast<QWidget*>(btWhite), static_cast<QWidget*>(btBlack),
                       static_cast<QWidget*>(btGray), static_cast<QWidget*>(chbAuto),
                       static_cast<QWidget*>(grbImage), static_cast<QWidget*>(ColCorParamPanel)})
        w->setVisible(correction);
    // The layer range group is shown for the operations numbered from CorrectLayer to
    // TransferLayer.
    grbLayer->setVisible(index >= OperationCorrectLayer && index <= OperationTransferLayer);
    FilterPanel->setVisible(index == OperationFilter);

    // Operations from CorrectLayer to Filter start with region selection pressed.
    if (index >= OperationCorrectLayer && index <= OperationFilter)
        PressReferenceButton(btSelectRegions, ToolLayerArea);
}

// ---------------------------------------------------------------- commands

void TfrmMDIParent::ScheduleCommandUpdate() {
    // At most one update is pending at a time, and none is scheduled before start-up completes.
    if (CommandUpdatePending || !CreatedFlag)
        return;
    CommandUpdatePending = true;
    // A zero timer runs the update once the current burst of events has been handled.
    QTimer::singleShot(0, this, [this] {
        CommandUpdatePending = false;
        UpdateCommands();
    });
}

// Events pass through the scanner hook, then playback, then the key handling, then the recorder.
// Only the first three can swallow an event, while the recorder only watches.
bool TfrmMDIParent::eventFilter(QObject* watched, QEvent* event) {
    // While the scanner works, only its own window takes input.
    if (platform::TWAIN_MessageHook(watched, event))
        return true;
    // While an example plays, the user's clicks and keys are swallowed.
    if (Playback && Playback->FilterEvent(watched, event))
        return true;
    if (HandleBeforeKey(event))
        return true;
    if (Recorder)
        Recorder->FilterEvent(watched, event);
    // A dialog narrower than its title would show it cut off.
    if (event->type() == QEvent::Show)
        if (auto* dialog = qobject_cast<QDialog*>(watched))
            WidenToTitle(*dialog);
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

// Command states are derived from the active window, the number of open windows, the current
// operation and the recording state.
void TfrmMDIParent::UpdateCommands() {
    if (!CreatedFlag)
        return;
    TfrmMDIChild* active = ActiveImageWindow();
    const bool hasActive = active != nullptr;
    const int windowCount = int(ImageWindows().size());
    const bool anyOpen = windowCount > 0;

    // Save As stays off while recording or paused, even with an image open.
    for (QAction* a : {mnSaveAs, tbSaveAs})
        a->setEnabled(hasActive && !RecordingOrPaused());
    for (QAction* a : {mnCopyImage, mnPrintImage, tbPrint, mnPrintAllImages, tbPrintAll, mnSendTo, mmnImageAction,
                       mmnWindowsAction, mnTile, tbTile, mnCloseAll, tbCloseAll, mnAdustWindowSize,
                       tbAdjustWindowSize, mnZoomToFitWindow, tbZoomToFitWindow, tbZoomIn, tbZoomOut, tbZoom1to1,
                       tbEyedropper, tbCutFragment, tbInternalArea, tbExternalArea, tbStart, tbInformation})
        a->setEnabled(hasActive);
    mnPasteImage->setEnabled(platform::ClipboardHasDib());
    // Moving to the next window needs at least two open image windows.
    tbNextWindow->setEnabled(windowCount > 1);
    // One message at a time goes to the mail program.
    mnSendTo->setEnabled(hasActive && !(Email && Email->Sending()));
    tbDeleteAreas->setEnabled(hasActive && active->Areas.Count() > 0);
    const int operation = ConfigSettings.ImageOperation;
    // Repeat needs a stored step for the current operation and an active window, and it stays off
    // while cutting a fragment.
    tbRepeat->setEnabled(operation >= 0 && operation < int(RepeatSlots.size()) && RepeatSlots[operation] &&
                         ToolMode != ToolCutFragment && hasActive);
    for (QToolButton* b : {btWhite, btBlack, btGray, btSelectRegions})
        b->setEnabled(anyOpen);
    btFromImage->setEnabled(hasActive && active->Regions.Count() > 0);
    // Automatic correction is offered only for an uncorrected image that does not already have
    // both a white and a black region.
    chbAuto->setEnabled(hasActive && !active->Image().Corrected &&
                        !(active->Regions.FindKind(RegionWhite) && active->Regions.FindKind(RegionBlack)));
    // The example player and maker are available only while no image window is open.
    for (QAction* a : {mnShowPlayer, mnShowMaker})
        a->setEnabled(!anyOpen);
    UpdateEditCommands();
}

TfrmMDIChild* TfrmMDIParent::ActiveImageWindow() const {
    // This is null when no subwindow is active or the active one is not an image window.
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

// The current number is used and then advanced. A name taken with 99 leaves 0 for the next one.
QString TfrmMDIParent::NewUntitledName() {
    const QString name = FormatText(T(text::common::NewUntitledName), Untitled);
    Untitled = (Untitled + 1) % UntitledNumbers;
    return name;
}

void TfrmMDIParent::ResetWindowCounters() {
    // The counters restart only when no image window is open.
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
    // Cascade 3 places the window at (66,66). The counter then advances modulo 8.
    const QPoint position(Cascade * CascadeStep, Cascade * CascadeStep);
    TfrmMDIChild* child = TfrmMDIChild::Create(this, ToolMode, name, std::move(image), position);
    child->WindowId = NextWindowId++;
    connect(child, &TfrmMDIChild::Pixel, this, &TfrmMDIParent::ReportPixel);
    ConnectEditCommands(child);
    Cascade = (Cascade + 1) % CascadePositions;
    // The first window to open gets the current tool mode applied, including its cursor and status
    // text.
    if (ImageWindows().size() == 1)
        SetToolMode(ToolMode);
    ScheduleCommandUpdate();
    return child;
}

QSize TfrmMDIParent::ClientAreaSize() const { return Mdi->viewport()->size(); }

TColorRef TfrmMDIParent::CurrentCollectionColor() const {
    return RGBColor(ConfigSettings.PaletteColor[0], ConfigSettings.PaletteColor[1], ConfigSettings.PaletteColor[2]);
}

// The child reports blue, green and red in that order, and the read-out shows them as red, green
// and blue.
void TfrmMDIParent::ReportPixel(int x, int y, int b, int g, int r) {
    StatusPixel->setText(PixelReadout(x, y, r, g, b));
}

void TfrmMDIParent::AddRecentFile(const QString& fileName) {
    // A file already in the list is neither added again nor moved to the top.
    if (RecentFileNames.contains(fileName))
        return;
    RecentFileNames.prepend(fileName);
    // The newest name goes first, and the oldest are dropped beyond MaxRecentFiles.
    while (RecentFileNames.size() > MaxRecentFiles)
        RecentFileNames.removeLast();
    RebuildRecentFileMenu();
}

void TfrmMDIParent::RebuildRecentFileMenu() {
    mnSeparatorRecentFiles->setVisible(!RecentFileNames.isEmpty());
    // Every slot is visited, so slots without a name are hidden and disabled.
    for (int i = 0; i < MaxRecentFiles; ++i) {
        const bool present = i < RecentFileNames.size();
        mnRecentFile[i]->setVisible(present);
        mnRecentFile[i]->setEnabled(present);
        if (present)
            mnRecentFile[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(RecentFileNames[i]));
    }
}

void TfrmMDIParent::mnOpenClick() {
    Recorder->BeforeOpenDialog();
    // When AskOpenImageFileName is set, it replaces the file dialog. The recorder is told before
    // and after either one.
    const QString fileName =
        AskOpenImageFileName ? AskOpenImageFileName() : ExecuteOpenImageDialog(this, ImageDirectory, LocalSettings);
    Recorder->AfterOpenDialog(fileName);
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    ImageDirectory = QFileInfo(fileName).absolutePath();
    // A file is added to the recent list only once it has opened.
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
    // A pointer that no longer matches an open image window, such as one from a queued request, is
    // refused.
    if (!window || !ImageWindows().contains(window))
        return false;
    const QString fileName = ExecuteSaveImageDialog(this, ImageDirectory, window->FileName, LocalSettings);
    if (fileName.isEmpty())
        return false;
    ImageDirectory = QFileInfo(fileName).absolutePath();
    return SaveImageFile(*this, *window, fileName);
}

void TfrmMDIParent::mnCloseAllClick() {
    for (;;) {
        // Either the active window or, when that one is gone or hidden while closing, the last
        // open window is taken. The loop ends once none is left.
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
    // This disables the whole main window until HideProgress runs, so every ShowProgress needs a
    // matching HideProgress.
    Busy = true;
    setEnabled(false);
    // The delay is stored in seconds, so 2 becomes 2000 ms.
    Progress->Reset(caption, cancelAllowed, ConfigSettings.ProgressDelay * 1000);
}

// The progress form's answer is passed on, so the operations reporting through this call can tell
// whether the user has cancelled.
bool TfrmMDIParent::ProgressStep(float fraction) { return Progress->Step(fraction); }

void TfrmMDIParent::HideProgress() {
    Progress->hide();
    setEnabled(true);
    Busy = false;
}

// ---------------------------------------------------------------- messages

bool TfrmMDIParent::event(QEvent* event) {
    // Private messages are handled here, and every other event goes to QMainWindow.
    if (event->type() == PrivateEventType(MessageSetToolMode)) {
        const auto mode = uint8_t(static_cast<TPrivateMessageEvent*>(event)->Parameter);
        // A mode that is already current is left alone, so a repeated message does not release the
        // tool bar tools again.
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
        // The message's parameter carries a window pointer. SaveImageWindowAs checks it against
        // the open windows before using it.
        emit SaveImageWindowRequested(
            reinterpret_cast<TfrmMDIChild*>(static_cast<TPrivateMessageEvent*>(event)->Parameter));
        return true;
    }
    if (event->type() == PrivateEventType(MessageDeferredStart)) {
        // The deferred start message, posted at the end of Initialise, arrives here.
        DeferredStart();
        return true;
    }
    return QMainWindow::event(event);
}
