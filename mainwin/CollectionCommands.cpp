// SPDX-License-Identifier: GPL-3.0-or-later
// The colour collection and the gamma list of the main window: the strip in
// the lower panel with its menu and dialogs, the collection files, and the
// list of favourite gammas shown above the panel.

#include "mainwin/MDIParent.h"

#include "imagewin/ColSelect.h"
#include "imagewin/MDIChild.h"
#include "imagewin/PalettePanel.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/RealEdit.h"
#include "engine/Measurements.h"
#include "platform/FileDialogFilter.h"
#include "platform/FileDialogView.h"
#include "platform/ListFiles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds and serves the colour collection strip and the favourite-gamma panel of the main window.
// CreateCollectionPanel creates the strip, its labels and menu, connects them, and installs the
// two replaceable hooks, RunColorDialog and AskCollectionFileName. Every add, edit, open and save
// goes through these hooks. OpenCollectionFile and SaveCollectionFile keep PaletteFileName, the
// strip's tooltip and its modified flag consistent, and the menu and leaving paths ask about
// unsaved changes before calling them. The gamma panel is a hidden floating frame, toggled by the
// gamma edit; its list feeds SetGamma on a click and GammaListValues when asked.
QString T(const TTextId& id) { return Language().GetText(id); }

} // namespace

void TfrmMDIParent::CreateCollectionPanel(QHBoxLayout* row) {
    cmpPalette = new TPalettePanel(BottomPanel);
    lbRGB = new QLabel(BottomPanel);
    lbComment = new QLabel(BottomPanel);
    // The current colour's values and comment stand under the strip: beside
    // it they would crowd the row off a screen 1280 pixels wide.
    auto* labels = new QHBoxLayout;
    labels->setContentsMargins(2, 0, 2, 0);
    labels->setSpacing(8);
    labels->addWidget(lbRGB);
    labels->addWidget(lbComment, 1);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(cmpPalette);
    column->addLayout(labels);
    row->addLayout(column);

    popmnCollection = new QMenu(this);
    mnAddCollection = popmnCollection->addAction(QString());
    mnEditCollection = popmnCollection->addAction(QString());
    mnDeleteCollection = popmnCollection->addAction(QString());
    // A custom menu policy lets the strip's own request decide which entries are enabled before
    // the menu pops up.
    cmpPalette->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cmpPalette, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Edit and Delete need a selected colour; Add is always enabled.
        TPaletteColor current;
        const bool hasCurrent = cmpPalette->GetSelected(current);
        mnEditCollection->setEnabled(hasCurrent);
        mnDeleteCollection->setEnabled(hasCurrent);
        popmnCollection->popup(cmpPalette->mapToGlobal(at));
    });
    // Add and Edit run through Recorder->RunPopupCommand. Delete calls the strip directly and
    // opens no dialog.
    connect(mnAddCollection, &QAction::triggered, this,
            [this] { Recorder->RunPopupCommand([this] { mnAddCollectionClick(); }); });
    connect(mnEditCollection, &QAction::triggered, this,
            [this] { Recorder->RunPopupCommand([this] { mnEditCollectionClick(); }); });
    connect(mnDeleteCollection, &QAction::triggered, this, [this] { cmpPalette->DeleteSelected(); });
    // A double-click calls the handlers directly, not through the recorder path the menu uses. It
    // edits the selection, or adds a colour when nothing is selected.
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
    // A colour taken from the image arrives as a packed value and is split into its channels. It
    // is added with an empty comment.
    connect(this, &TfrmMDIParent::ColorTaken, this,
            [this](TColorRef color) { AddCollectionColour(RedOf(color), GreenOf(color), BlueOf(color), QString()); });

    // Both hooks are members, so they can be replaced. By default the colour dialog runs modally,
    // and only Accept counts.
    RunColorDialog = [](TfrmColor& dialog) { return dialog.exec() == QDialog::Accepted; };
    // Returns the chosen path, or an empty string when the dialog is cancelled or yields no file;
    // every caller treats empty as cancel. Opening requires an existing file. Saving accepts any
    // name, and the dialog adds the col suffix when none is typed.
    AskCollectionFileName = [this](bool save) {
        QFileDialog dialog(this, T(save ? text::main_dialogs::SaveCollectionTitle : text::main_dialogs::OpenCollectionTitle),
                           PaletteDirectory);
        dialog.setNameFilters(platform::FileDialogFilters(T(text::main_dialogs::CollectionFilter)));
        dialog.setDefaultSuffix(QStringLiteral("col"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        platform::FitFileDialogColumns(dialog);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                         : QString();
    };
}

void TfrmMDIParent::ShowCollectionError() {
    // The strip's last error code is looked up in the table of collection errors. A code with no
    // entry still shows an error box, with empty text.
    for (const TCodeText& entry : text::common::CollectionErrorTexts)
        if (entry.Code == cmpPalette->Colors().ErrorCode) {
            ShowErrorBox(T(entry.Text));
            return;
        }
    ShowErrorBox(QString());
}

void TfrmMDIParent::OpenCollectionFile(const QString& fileName) {
    // The name and tooltip are taken before loading, and the name is cleared again on failure.
    // After a failed open the strip has no file name, so the auto-save in
    // SaveCollectionBeforeLeaving does not run.
    PaletteFileName = fileName;
    cmpPalette->setToolTip(QFileInfo(fileName).fileName());
    // An empty name skips loading, but the steps after the block still run.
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
    // Whatever the outcome, the strip is reset, marked unmodified, and the labels are refreshed
    // for the new selection.
    cmpPalette->Reset();
    cmpPalette->SetModified(false);
    cmpPaletteColorChanged();
}

bool TfrmMDIParent::SaveCollectionFile(const QString& fileName) {
    TPaletteList& colors = cmpPalette->Colors();
    // On failure the old file name and the modified flag stay, so callers can still tell that
    // changes are unsaved.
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
    // Color2 starts equal to Color; an edit later replaces only Color.
    entry.Color = RGBColor(red, green, blue);
    entry.Color2 = entry.Color;
    entry.Comment = comment.toStdString();
    cmpPalette->AddColor(entry);
}

bool TfrmMDIParent::SaveCollectionBeforeLeaving() {
    // Returns true when leaving may go on. With save-on-close set and a file known, the collection
    // is written without asking.
    if (ConfigSettings.SaveCollectionOnClose && !PaletteFileName.isEmpty()) {
        // A failed save of a collection without changes loses nothing; one
        // with changes must not be left behind.
        return SaveCollectionFile(PaletteFileName) || !cmpPalette->Modified();
    }
    // Otherwise a changed collection prompts. Answering No discards the changes, and a cancelled
    // or failed Save As stops the leaving.
    if (cmpPalette->Modified() && AskYesNo(T(text::common::AskSaveCollection)))
        return mnSavePaletteAsClick();
    return true;
}

void TfrmMDIParent::mnOpenPaletteClick() {
    // The current collection stays when its changes could not be saved.
    if (cmpPalette->Modified() && AskYesNo(T(text::common::AskSaveCollection)) && !mnSavePaletteAsClick())
        return;
    // Also reached when the user chose not to save, so opening a new file drops the unsaved
    // changes.
    const QString fileName = AskCollectionFileName(false);
    if (fileName.isEmpty())
        return;
    // The folder is remembered for the next collection dialog, even if the open then fails.
    PaletteDirectory = QFileInfo(fileName).absolutePath();
    OpenCollectionFile(fileName);
}

bool TfrmMDIParent::mnSavePaletteAsClick() {
    const QString fileName = AskCollectionFileName(true);
    if (fileName.isEmpty())
        return false;
    // The folder is remembered even if the save then fails.
    PaletteDirectory = QFileInfo(fileName).absolutePath();
    return SaveCollectionFile(fileName);
}

void TfrmMDIParent::mnAddCollectionClick() {
    // The dialog starts at the last colour selected in the strip, which cmpPaletteColorChanged
    // keeps in ConfigSettings.PaletteColor.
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
    // Only Color and the comment are replaced; Color2 keeps its earlier value.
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
    // The selected colour becomes the starting colour of the next Add dialog.
    ConfigSettings.PaletteColor[0] = r;
    ConfigSettings.PaletteColor[1] = g;
    ConfigSettings.PaletteColor[2] = b;
    lbRGB->setText(QStringLiteral("R:%1, G:%2, B:%3").arg(r).arg(g).arg(b));
    QString comment = QString::fromStdString(entry.Comment);
    // Only the first line of the comment is shown, cut to 19 characters. "Light grey paper"
    // followed by a line break and "matte" shows as "Light grey paper", and a 25-character line
    // keeps its first 19 characters.
    const qsizetype lineBreak = comment.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineBreak >= 0)
        comment.truncate(lineBreak);
    if (comment.size() >= 20)
        comment.truncate(19);
    lbComment->setText(comment);
}

void TfrmMDIParent::FromImageClick() {
    // The button is unchecked at once, so it never stays pressed.
    btFromImage->setChecked(false);
    TfrmMDIChild* child = ActiveImageWindow();
    if (!child)
        return;
    // The active region is measured, or the first region when none is active. With no regions,
    // nothing is added.
    const TRefRegion* region = child->Regions.GetActive();
    if (!region && child->Regions.Count() > 0)
        region = child->Regions[0];
    if (!region)
        return;
    const TRect rect = region->Rect();
    TColorTriple color;
    // The region's mean colour is added with an empty comment.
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
    // 190 by 150 is also the smallest size edtGammaClickEdit gives the panel before it is shown.
    panelGammas->resize(190, 150);
    // The panel floats over the main window and stays hidden until the gamma edit is clicked.
    panelGammas->hide();
    // Filled once from Gammas. The list's current contents are read back through GammaListValues.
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
    // Size and place are set only when the panel is about to be shown; a visible panel is simply
    // hidden.
    if (!panelGammas->isVisible()) {
        // Room for the heading and the buttons in the language's words.
        panelGammas->resize(panelGammas->minimumSizeHint().expandedTo(QSize(190, 150)));
        // Just above the lower panel, at the left edge of the gamma group.
        const QPoint panelTop = BottomPanel->mapTo(this, QPoint(0, 0));
        const QPoint groupLeft = ColCorParamPanel->mapTo(this, QPoint(0, 0));
        // The panel's bottom edge meets the top of the lower panel: with that top at 600 and a
        // panel height of 150, the panel's y is 450.
        panelGammas->move(groupLeft.x(), panelTop.y() - panelGammas->height());
        // raise keeps the panel above the sibling widgets it overlaps.
        panelGammas->raise();
    }
    panelGammas->setVisible(!panelGammas->isVisible());
}

void TfrmMDIParent::lstGammasClick() {
    const QListWidgetItem* item = lstGammas->currentItem();
    long double value;
    // A single click applies the gamma and leaves the panel open. A text that does not parse is
    // ignored.
    if (item && TRealEdit::Parse(item->text(), value))
        SetGamma(value);
}

void TfrmMDIParent::lstGammasDblClick() {
    const QListWidgetItem* item = lstGammas->currentItem();
    long double value;
    if (!item || !TRealEdit::Parse(item->text(), value))
        return; // an entry that is not a number is ignored
    SetGamma(value);
    // A double-click applies the gamma and also closes the panel.
    panelGammas->hide();
}

// There is no duplicate check, so the same value can be added twice. The list's sorting puts the
// new entry in place.
void TfrmMDIParent::btAddGammaClick() { lstGammas->addItem(GammaText(edtGamma->GetValue())); }

void TfrmMDIParent::btDeleteGammaClick() {
    const int row = lstGammas->currentRow();
    // Deleting needs a current item that is also selected, so a current but deselected row is left
    // alone.
    if (row < 0 || !lstGammas->currentItem()->isSelected())
        return;
    delete lstGammas->takeItem(row);
    // Afterwards the first row becomes current, or none when the list is empty.
    lstGammas->setCurrentRow(lstGammas->count() > 0 ? 0 : -1);
}

TGammaValues TfrmMDIParent::GammaListValues() const {
    TGammaValues values;
    // Values come in the list's sorted order. Entries that do not parse are skipped instead of
    // failing the whole list.
    for (int i = 0; i < lstGammas->count(); ++i) {
        long double value;
        if (TRealEdit::Parse(lstGammas->item(i)->text(), value))
            values.push_back(value);
    }
    return values;
}
