// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/Options.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "mainwin/IntEdit.h"
#include "mainwin/Settings.h"
#include "platform/Help.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every caption, label and button text of the dialog is fetched through this from the loaded
// language.
QString T(const TTextId& id) { return Language().GetText(id); }

// The topic the Help button passes to platform::ShowHelpTopic.
constexpr int HelpTopicOptions = 3;

} // namespace

// The controls start from the current settings. Apart from the progress delay, nothing is written
// back until accept, so Cancel leaves the settings as they were.
TOptionsForm::TOptionsForm(TConfigSettings& config, TLocalSettings& local, const QString& languageFolder,
                           QWidget* parent)
    : QDialog(parent), Config(config), Local(local), LanguageFolder(languageFolder) {
    using namespace text::options;
    setWindowTitle(T(Caption));
    auto* layout = new QVBoxLayout(this);
    // Each box is appended to the vertical layout, so the order of the calls below is the order on
    // screen. A stored byte counts as checked when it is non-zero.
    auto check = [this, layout](const TTextId& id, uint8_t value) {
        auto* box = new QCheckBox(T(id), this);
        box->setChecked(value != 0);
        layout->addWidget(box);
        return box;
    };
    chbPromtToSave = check(PromptToSave, Config.PromptToSave);
    chbSaveCollection = check(SaveCollection, Config.SaveCollectionOnClose);
    chbAdjustSize = check(AdjustSize, Config.AdjustWindowSize);
    chbDisplayTips = check(DisplayTips, Local.ShowTechniques);
    chbDisplayJPEGOptions = check(DisplayJPEGOptions, Local.ShowJPEGOptions);
    chbDisplayTIFFOptions = check(DisplayTIFFOptions, Local.ShowTIFFOptions);
    chbDisplayPNGOptions = check(DisplayPNGOptions, Local.ShowPNGOptions);

    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(new QLabel(T(ProgressDelay), this));
    edtProgressDelay = new TIntEdit(this);
    // The edit allows whole values from 0 to 59.
    edtProgressDelay->SetMin(0);
    edtProgressDelay->SetMax(59);
    // Set before the connect below, so the starting value never passes through the handler.
    edtProgressDelay->SetValue(Config.ProgressDelay);
    edtProgressDelay->setMinimumWidth(56);
    delayRow->addWidget(edtProgressDelay);
    delayRow->addStretch(1);
    layout->addLayout(delayRow);
    // The delay is a live setting: it changes with every edit, OK or not.
    connect(edtProgressDelay, &TNumericEdit::OnValueChanged, this,
            [this] { Config.ProgressDelay = edtProgressDelay->GetValue(); });

    auto* languageGroup = new QGroupBox(T(LanguageGroup), this);
    auto* grid = new QGridLayout(languageGroup);
    grid->addWidget(new QLabel(T(LanguageFile), languageGroup), 0, 0);
    cmbLanguageFiles = new QComboBox(languageGroup);
    grid->addWidget(cmbLanguageFiles, 0, 1);
    lbLanguage = new QLabel(languageGroup);
    grid->addWidget(lbLanguage, 0, 2);
    auto* note = new QLabel(T(LanguageNote) + QLatin1Char('\n') + T(LanguageWarning), languageGroup);
    note->setWordWrap(true);
    grid->addWidget(note, 1, 0, 1, 3);
    layout->addWidget(languageGroup);

    // QDir::Name sorts case-sensitively, which puts "French.ini" before "english.ini". The second
    // sort orders them ignoring case instead: "english.ini" first.
    QStringList files = QDir(LanguageFolder).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    files.sort(Qt::CaseInsensitive);
    cmbLanguageFiles->addItems(files);
    // When the store has no entry, the default language file name is used, and it is matched like
    // any other name.
    const QString stored = platform::ReadRegString(QString(SettingsNames::DirSection),
                                                   QString(SettingsNames::LanguageFileName),
                                                   QString(SettingsNames::DefaultLanguageFileName));
    // Only an exact match is selected; a stored name that is not among the
    // files (a deleted file, another letter case) leaves nothing selected.
    cmbLanguageFiles->setCurrentIndex(int(files.indexOf(stored)));
    // Connected after the index is set, so the call just below fills the label once for the
    // starting selection.
    connect(cmbLanguageFiles, &QComboBox::currentIndexChanged, this, &TOptionsForm::cmbLanguageFilesChange);
    cmbLanguageFilesChange();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(T(text::common::Cancel));
    buttons->button(QDialogButtonBox::Help)->setText(T(text::common::Help));
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptionsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TOptionsForm::reject);
    // A failure to show help is ignored; the dialog stays open as it was.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { (void)platform::ShowHelpTopic(HelpTopicOptions); });
    layout->addWidget(buttons);
}

// With nothing selected, currentText is empty and the label is cleared. Otherwise it shows the
// language name read from the chosen file in LanguageFolder.
void TOptionsForm::cmbLanguageFilesChange() {
    const QString file = cmbLanguageFiles->currentText();
    lbLanguage->setText(file.isEmpty() ? QString()
                                       : TLanguage::ReadLanguageName(QDir(LanguageFolder).filePath(file)));
}

// Check states go back as 0 or 1, the same way the constructor reads them.
void TOptionsForm::accept() {
    Config.PromptToSave = chbPromtToSave->isChecked() ? 1 : 0;
    Config.SaveCollectionOnClose = chbSaveCollection->isChecked() ? 1 : 0;
    Config.AdjustWindowSize = chbAdjustSize->isChecked() ? 1 : 0;
    Local.ShowTechniques = chbDisplayTips->isChecked() ? 1 : 0;
    Local.ShowJPEGOptions = chbDisplayJPEGOptions->isChecked() ? 1 : 0;
    Local.ShowTIFFOptions = chbDisplayTIFFOptions->isChecked() ? 1 : 0;
    Local.ShowPNGOptions = chbDisplayPNGOptions->isChecked() ? 1 : 0;
    // With nothing selected, the stored file name is left as it is rather than overwritten with an
    // empty name.
    if (cmbLanguageFiles->currentIndex() >= 0)
        (void)platform::WriteRegString(QString(SettingsNames::DirSection), QString(SettingsNames::LanguageFileName),
                                       cmbLanguageFiles->currentText());
    // Called last, so the dialog reports Accepted only after every setting has been stored.
    QDialog::accept();
}
