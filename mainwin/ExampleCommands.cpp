// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's part in examples: the "&Examples" menu, the player
// dialog, the recorded working state, and what playback asks of the window.

#include "mainwin/MDIParent.h"

#include "engine/Stream.h"
#include "examples/Glide.h"
#include "examples/MasterUnit.h"
#include "examples/PlayShow.h"
#include "imagewin/PalettePanel.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "mainwin/IntEdit.h"
#include "mainwin/WorkingParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// Looks up a text id in the loaded language, so every caption here follows the language chosen at
// start.
QString T(const TTextId& id) {
    return Language().GetText(id);
}

} // namespace

// Built-in examples and their pictures are looked up in the "Images" folder under the program
// directory.
QString TfrmMDIParent::ImagesFolder() {
    return QDir(ProgramDirectory()).filePath(QStringLiteral("Images"));
}

// The playback engine and the player dialog share Example. The dialog's play request starts
// playback with false, and the player's speed comes from LocalSettings as they stand when this
// runs.
void TfrmMDIParent::CreateExampleCommands() {
    Playback = new TPlaybackEngine(*this, Example, this);
    PlayShowDlg = new TPlayShowDlg(this, Example, LocalSettings.PlaybackSpeed);
    PlayShowDlg->ExamplesFolder = ImagesFolder();
    PlayShowDlg->OnPlay = [this] { return Playback->StartPlayback(false); };
    // The index is captured by value and shifted by one, so the first menu item plays Example1 and
    // the fifteenth plays Example15.
    for (std::size_t i = 0; i < mnExample.size(); ++i)
        connect(mnExample[i], &QAction::triggered, this, [this, i] { PlayExample(int(i) + 1); });
    // PlayExampleRequested is queued, so PlayExample runs from the event loop after the emitting
    // code has returned rather than inside it.
    connect(this, &TfrmMDIParent::PlayExampleRequested, this, &TfrmMDIParent::PlayExample, Qt::QueuedConnection);
    // Showing, raising and activating brings the player to the front even when it is already open
    // behind other windows.
    connect(mnShowPlayer, &QAction::triggered, this, [this] {
        PlayShowDlg->show();
        PlayShowDlg->raise();
        PlayShowDlg->activateWindow();
    });
    CreateRecordingCommands();
}

void TfrmMDIParent::PlayExample(int number) {
    // A request that arrives while an example is playing is ignored rather than queued.
    if (Playback->Playing)
        return;
    // A built-in example translated or changed by the user comes first.
    const QString name = QStringLiteral("Example%1").arg(number);
    const QString own = WritableImagesFolder();
    // For number 3 the name is "Example3". The writable folder wins only when it differs from the
    // built-in one and holds Example3.shw; otherwise the built-in folder is used.
    const bool ownCopy = own != ImagesFolder() && QFileInfo::exists(QDir(own).filePath(name + QStringLiteral(".shw")));
    Playback->PlayBuiltInExample(ownCopy ? own : ImagesFolder(), name);
}

// ---------------------------------------------------------------------------
// The recorded working state

std::vector<uint8_t> TfrmMDIParent::ExampleStateBlock() const {
    // The block holds the working parameters, then the collection colours, then the gamma list.
    // ApplyExampleStateBlock reads them back in the same order, so a change to one order needs the
    // same change to the other.
    TMemoryStream stream;
    // A memory stream only fails when memory does; the block is then short
    // and playback falls back to the defaults for what is missing.
    (void)WriteWorkingParameters(stream, ConfigSettings);
    (void)cmpPalette->Colors().SaveToStream(stream);
    (void)WriteGammaList(stream, GammaListValues());
    return stream.Data();
}

// Each of the three parts is read in the order it was written. A part that cannot be read is
// replaced by its defaults, and the later parts are still read from the same stream.
void TfrmMDIParent::ApplyExampleStateBlock(const std::vector<uint8_t>& block) {
    TMemoryStream stream(block);
    // The defaults carry the window's current placement, so falling back to them does not move the
    // window.
    const TConfigSettings defaults = DefaultConfigSettings(CurrentPlacement());
    if (!ReadWorkingParameters(stream, ConfigSettings, defaults))
        ConfigSettings = defaults;
    // The controls are updated from the settings just read, before the collection and gamma list
    // are replaced.
    ApplyConfigToControls();

    // The example brings its own collection; changes to the user's file are
    // kept in that file first.
    if (!PaletteFileName.isEmpty() && cmpPalette->Modified())
        (void)SaveCollectionFile(PaletteFileName);
    // With the name cleared, the collection loaded below is tied to no file, and the tool tip that
    // would show a file name is emptied too.
    PaletteFileName.clear();
    cmpPalette->setToolTip(QString());
    TPaletteList& colors = cmpPalette->Colors();
    if (!colors.LoadFromStream(stream))
        colors.Clear();
    // The loaded colours are marked unmodified, so the example's collection does not count as a
    // change the user made.
    cmpPalette->Reset();
    cmpPalette->SetModified(false);
    // Whatever depends on the current collection colour is brought up to date.
    cmpPaletteColorChanged();

    TGammaValues values;
    // An unreadable or missing gamma part falls back to the built-in list.
    if (!ReadGammaList(stream, values))
        values = BuiltInGammaList();
    Gammas = values;
    lstGammas->clear();
    for (long double value : Gammas)
        lstGammas->addItem(GammaText(value));
    // The stored list may be empty, since a count of 0 is valid, so the first row is selected only
    // when there is one.
    if (lstGammas->count() > 0)
        lstGammas->setCurrentRow(0);
}

// ---------------------------------------------------------------------------
// What playback asks of the window

int TfrmMDIParent::HorizontalReference() const {
    // Every tool bar is searched for the Information tool's button. Its x is relative to the bar
    // that holds it, and 0 comes back when no bar shows that action.
    for (const QToolBar* bar : findChildren<QToolBar*>())
        if (const QWidget* button = bar->widgetForAction(tbInformation))
            return button->x();
    return 0;
}

int TfrmMDIParent::VerticalReference() const {
    // Playback measures vertical positions from the height of the bottom panel.
    return BottomPanel->height();
}

// Maps a playback control id to the widget it points at. Tool bar actions are resolved to their
// buttons by searching every tool bar, while bottom-panel controls are returned directly. Unknown
// ids, and actions that no bar shows, give nullptr.
QWidget* TfrmMDIParent::ExampleControl(int controlId) const {
    const auto toolButton = [this](QAction* action) -> QWidget* {
        for (const QToolBar* bar : findChildren<QToolBar*>())
            if (QWidget* button = bar->widgetForAction(action))
                return button;
        return nullptr;
    };
    switch (controlId) {
    case snOpen:
        return toolButton(tbOpen);
    case snSaveAs:
        return toolButton(tbSaveAs);
    case snPrint:
        return toolButton(tbPrint);
    case snPrintAll:
        return toolButton(tbPrintAll);
    case snZoomIn:
        return toolButton(tbZoomIn);
    case snZoom1to1:
        return toolButton(tbZoom1to1);
    case snZoomOut:
        return toolButton(tbZoomOut);
    case snAdjustWindowSize:
        return toolButton(tbAdjustWindowSize);
    case snZoomToFitWindow:
        return toolButton(tbZoomToFitWindow);
    case snEyedropper:
        return toolButton(tbEyedropper);
    case snCutFragment:
        return toolButton(tbCutFragment);
    case snInternalArea:
        return toolButton(tbInternalArea);
    case snExternalArea:
        return toolButton(tbExternalArea);
    case snDeleteAreas:
        return toolButton(tbDeleteAreas);
    case snStart:
        return toolButton(tbStart);
    case snRepeat:
        return toolButton(tbRepeat);
    case snNextWindow:
        return toolButton(tbNextWindow);
    case snTile:
        return toolButton(tbTile);
    case snCloseAll:
        return toolButton(tbCloseAll);
    case snInformation:
        return toolButton(tbInformation);
    case snCreateNewImage:
        return cmbCreateNewImage;
    case snFromImage:
        return btFromImage;
    case snImageOperation:
        return cmbImageOperation;
    case snSelectRegions:
        return btSelectRegions;
    case snWhite:
        return btWhite;
    case snGray:
        return btGray;
    case snBlack:
        return btBlack;
    case snAuto:
        return chbAuto;
    case snPageImage:
        return grbImage;
    case snPageLayer:
        return grbLayer;
    case snGrboxGamma:
        return ColCorParamPanel;
    case snGrboxLayerRange:
        return edtFilterRange;
    case snGrboxLayerPasses:
        return edtFilterPasses;
    case snParameters:
        return btParameters;
    case snGammasPanel:
        return panelGammas;
    default:
        return nullptr;
    }
}

// Suppose the example names ".../Images/photo.jpg" and that path is missing. Then
// ImagesFolder()/photo.jpg is tried. When neither file exists, the original name goes to
// OpenImageFile, which then handles the failure.
bool TfrmMDIParent::PlaybackOpenImageFile(const QString& fileName) {
    // An example kept in the user's folder names the pictures beside it; the
    // built-in pictures stay beside the program.
    if (!QFileInfo::exists(fileName)) {
        const QString builtIn = QDir(ImagesFolder()).filePath(QFileInfo(fileName).fileName());
        if (QFileInfo::exists(builtIn))
            return OpenImageFile(*this, builtIn);
    }
    return OpenImageFile(*this, fileName);
}

void TfrmMDIParent::PreparePlayback(const TShowList& example) {
    // The example's state is applied before the image windows close, so windows are closed under
    // the example's settings.
    ApplyExampleStateBlock(example.StateBlock);
    CloseImageWindowsWithoutAsking();
}

void TfrmMDIParent::CloseImageWindowsWithoutAsking() {
    // PromptToSave is turned off only while "close all" runs, so windows close without save
    // questions. The user's setting is restored afterwards.
    const uint8_t prompt = ConfigSettings.PromptToSave;
    ConfigSettings.PromptToSave = 0;
    mnCloseAllClick();
    ConfigSettings.PromptToSave = prompt;
}

void TfrmMDIParent::SetPlaybackCaption(const QString& exampleName) {
    // The language's text is a suffix (" - Example %s") to the program's name;
    // the desktop already puts that name after every title, so the suffix
    // goes first, without its separator, and the name is not shown twice.
    QString suffix = FormatText(T(text::common::PlaybackCaption), exampleName);
    qsizetype start = 0;
    // Assuming the text is " - Example %s" and the name is "Glide", the formatted text is " -
    // Example Glide". Leading blanks and dash characters are skipped, which leaves "Example
    // Glide".
    while (start < suffix.size() && (suffix[start].isSpace() || suffix[start].category() == QChar::Punctuation_Dash))
        ++start;
    setWindowTitle(suffix.mid(start));
}

void TfrmMDIParent::RestoreCaption() {
    // The application display name was set to the product name and version during start-up.
    setWindowTitle(QGuiApplication::applicationDisplayName());
}

void TfrmMDIParent::PlaybackEnded(bool aborted, int lastCommand) {
    // The player dialog is always told that playback ended. The example maker is told only while
    // it exists, together with the last command reached.
    PlayShowDlg->PlaybackEnded(aborted);
    if (MasterForm)
        MasterForm->PlaybackEnded(aborted, lastCommand);
}
