// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/TranslateExampleUnit.h"

#include "examples/ExampleText.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "platform/FileDialogFilter.h"
#include "platform/FileDialogView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Base window title; SetCaption appends the open file's name to it, giving for example "Translate
// Example: demo.shw".
const QString Caption = QStringLiteral("Translate Example");
// Upper bound of the second language's display time box, in milliseconds as its label says; the
// arrows move the value by DisplayTimeStep, so 0, 500, 1000 and so on.
constexpr int MaximumDisplayTime = 100000;
constexpr int DisplayTimeStep = 500;
constexpr int MaximumLanguageNameLength = 50;

// Paths kept in the example are std::string in the local 8-bit file name encoding; this and
// EncodeFileName convert between that form and QString and must be used as a pair so that a name
// round-trips.
QString DecodeFileName(const std::string& fileName) {
    return QFile::decodeName(QByteArray::fromStdString(fileName));
}

std::string EncodeFileName(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

// Canonical paths resolve links and exist only for folders that exist, so they are compared when
// both are present; otherwise cleaned absolute paths are compared, so that "x/./Images" and
// "x/Images" still match.
bool SameFolder(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// A text-only tool button owned by parent, so Qt deletes it with the window.
QToolButton* NewToolButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

// An empty writable folder falls back to the installed one; the two then compare equal in
// FolderIsReadOnly, which leaves only the permission bits to decide.
TTranslateExampleForm::TTranslateExampleForm(QWidget* parent, const QString& examplesFolder,
                                             const QString& writableExamplesFolder)
    : QDialog(parent), ExamplesFolder(examplesFolder),
      WritableExamplesFolder(writableExamplesFolder.isEmpty() ? examplesFolder : writableExamplesFolder) {
    setObjectName(QStringLiteral("TranslateExampleForm"));
    setWindowTitle(Caption);
    setModal(true);

    auto* layout = new QVBoxLayout(this);

    auto* tools = new QHBoxLayout;
    tbOpen = NewToolButton(QStringLiteral("Open"), this);
    tbSave = NewToolButton(QStringLiteral("Save"), this);
    tbSaveAs = NewToolButton(QStringLiteral("Save as"), this);
    tbHelp = NewToolButton(QStringLiteral("Help"), this);
    for (QToolButton* button : {tbOpen, tbSave, tbSaveAs, tbHelp})
        tools->addWidget(button);
    tools->addStretch();
    layout->addLayout(tools);

    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);

    auto* notesColumn = new QVBoxLayout;
    notesColumn->addWidget(new QLabel(QStringLiteral("List of notes"), this));
    lstNotes = new QListWidget(this);
    // One note at a time: currentRow is the note number, an index into Notes, not a command
    // position.
    lstNotes->setSelectionMode(QAbstractItemView::SingleSelection);
    lstNotes->setMinimumSize(300, 300);
    notesColumn->addWidget(lstNotes, 1);
    columns->addLayout(notesColumn, 1);

    auto* side = new QVBoxLayout;
    columns->addLayout(side, 1);

    auto* grbFirst = new QGroupBox(QStringLiteral("First language"), this);
    auto* firstLayout = new QVBoxLayout(grbFirst);
    cmbFirstLanguage = new QComboBox(grbFirst);
    lbDisplayTime1 = new QLabel(grbFirst);
    memFirstNote = new QPlainTextEdit(grbFirst);
    // The first language is for reading only; edits are made in the second language's box and
    // stored by Modify.
    memFirstNote->setReadOnly(true);
    firstLayout->addWidget(cmbFirstLanguage);
    firstLayout->addWidget(lbDisplayTime1);
    firstLayout->addWidget(memFirstNote, 1);
    side->addWidget(grbFirst, 1);

    auto* grbSecond = new QGroupBox(QStringLiteral("Second language"), this);
    auto* secondLayout = new QGridLayout(grbSecond);
    cmbSecondLanguage = new QComboBox(grbSecond);
    memSecondNote = new QPlainTextEdit(grbSecond);
    // Tab moves on to the display time box instead of typing a tab character into the translation.
    memSecondNote->setTabChangesFocus(true);
    edtDisplayTime2 = new QSpinBox(grbSecond);
    edtDisplayTime2->setRange(0, MaximumDisplayTime);
    edtDisplayTime2->setSingleStep(DisplayTimeStep);
    btModify = new QPushButton(QStringLiteral("Modify"), grbSecond);
    secondLayout->addWidget(cmbSecondLanguage, 0, 0, 1, 3);
    secondLayout->addWidget(memSecondNote, 1, 0, 1, 3);
    secondLayout->addWidget(new QLabel(QStringLiteral("Display time, ms"), grbSecond), 2, 0);
    secondLayout->addWidget(edtDisplayTime2, 2, 1);
    secondLayout->addWidget(btModify, 2, 2);
    secondLayout->setRowStretch(1, 1);
    side->addWidget(grbSecond, 1);

    auto* bottom = new QHBoxLayout;
    auto* grbLanguage = new QGroupBox(QStringLiteral("Language"), this);
    auto* languageLayout = new QGridLayout(grbLanguage);
    edtLanguage = new QLineEdit(grbLanguage);
    edtLanguage->setMaxLength(MaximumLanguageNameLength);
    btAddLanguage = new QPushButton(QStringLiteral("Add"), grbLanguage);
    lstLanguage = new QListWidget(grbLanguage);
    lstLanguage->setSelectionMode(QAbstractItemView::SingleSelection);
    lstLanguage->setMaximumHeight(100);
    btRenameLanguage = new QPushButton(QStringLiteral("Rename"), grbLanguage);
    btDeleteLanguage = new QPushButton(QStringLiteral("Delete"), grbLanguage);
    languageLayout->addWidget(edtLanguage, 0, 0);
    languageLayout->addWidget(btAddLanguage, 0, 1);
    languageLayout->addWidget(lstLanguage, 1, 0, 3, 1);
    languageLayout->addWidget(btRenameLanguage, 1, 1);
    languageLayout->addWidget(btDeleteLanguage, 2, 1);
    bottom->addWidget(grbLanguage, 1);
    btExit = new QPushButton(QStringLiteral("Exit"), this);
    // Exit must not become the default button, or Enter anywhere in the dialog would try to close
    // it.
    btExit->setAutoDefault(false);
    bottom->addWidget(btExit, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    // Enter in the name box or the note must not close the window.
    for (QPushButton* button : {btModify, btAddLanguage, btRenameLanguage, btDeleteLanguage})
        button->setAutoDefault(false);

    connect(tbOpen, &QToolButton::clicked, this, &TTranslateExampleForm::Open);
    // The result of Save is not needed here; it matters only to MayDropChanges.
    connect(tbSave, &QToolButton::clicked, this, [this] { (void)Save(); });
    connect(tbSaveAs, &QToolButton::clicked, this, [this] { (void)SaveAs(); });
    // Clearing and refilling the list emit currentRowChanged; the Ready test keeps these handlers
    // still until the window is consistent.
    connect(lstNotes, &QListWidget::currentRowChanged, this, [this] {
        if (!Ready)
            return;
        ShowSelectedNote();
        UpdateButtons();
    });
    // Only the first language's side: a translation typed but not yet
    // stored stays while the translator looks at the note in another
    // language.
    connect(cmbFirstLanguage, &QComboBox::currentIndexChanged, this, [this] {
        if (Ready)
            ShowFirstLanguage();
    });
    connect(cmbSecondLanguage, &QComboBox::currentIndexChanged, this, [this] {
        if (!Ready)
            return;
        ShowSelectedNote();
        UpdateButtons();
    });
    connect(btModify, &QPushButton::clicked, this, &TTranslateExampleForm::btModifyClick);
    // Add and Rename depend on the name box, so they are re-enabled on every keystroke.
    connect(edtLanguage, &QLineEdit::textChanged, this, &TTranslateExampleForm::UpdateButtons);
    connect(btAddLanguage, &QPushButton::clicked, this, &TTranslateExampleForm::btAddLanguageClick);
    connect(btRenameLanguage, &QPushButton::clicked, this, &TTranslateExampleForm::btRenameLanguageClick);
    connect(btDeleteLanguage, &QPushButton::clicked, this, &TTranslateExampleForm::btDeleteLanguageClick);
    // Picking a language in the list rewrites every note line in that language and puts its name
    // in the name box.
    connect(lstLanguage, &QListWidget::currentRowChanged, this,
            &TTranslateExampleForm::lstLanguageRowChanged);
    // Exit goes through reject, so unsaved changes are offered for saving as with Escape.
    connect(btExit, &QPushButton::clicked, this, &TTranslateExampleForm::reject);

    // The default way of asking for a file; AskFileName is public, so a caller may put another
    // function in its place.
    AskFileName = [this](bool save, const QString& startFolder) {
        QFileDialog dialog(this, save ? QStringLiteral("Save Example") : QStringLiteral("Open Example"),
                           startFolder);
        dialog.setNameFilters(platform::FileDialogFilters(QStringLiteral("Example (*.shw)|*.shw")));
        dialog.setDefaultSuffix(QStringLiteral("shw"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Saving proposes the current file's own name in the start folder.
        if (save && !Show.FileName.empty())
            dialog.selectFile(QFileInfo(DecodeFileName(Show.FileName)).fileName());
        platform::FitFileDialogColumns(dialog);
        // An empty string means cancelled; Open and SaveAs both stop on it.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    };

    // UpdateButtons does nothing while Ready is false, so Ready must be set before it is called.
    ClearView();
    Ready = true;
    UpdateButtons();
}

void TTranslateExampleForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // std::exchange sets Opened and returns its old value, so only the first show that was not
    // caused by the window system can open a file; Opened is set on that show even when
    // OpenAtStart is off.
    if (event->spontaneous() || std::exchange(Opened, true) || !OpenAtStart)
        return;
    // Queued, so that the window stands behind the file dialog rather than
    // appearing only after it.
    QMetaObject::invokeMethod(this, &TTranslateExampleForm::Open, Qt::QueuedConnection);
}

// Each button follows the state: Save only with changes, Modify only with a note and a valid
// second language selected, and Delete only when at least two languages exist, so the example
// never loses its last one.
void TTranslateExampleForm::UpdateButtons() {
    if (!Ready)
        return;
    const int languages = int(Show.Languages.size());
    const int second = cmbSecondLanguage->currentIndex();
    const bool nameGiven = !edtLanguage->text().isEmpty();
    const bool languageSelected = lstLanguage->currentRow() >= 0;
    tbSave->setEnabled(Modified);
    btModify->setEnabled(lstNotes->currentRow() >= 0 && second >= 0 && second < languages);
    btAddLanguage->setEnabled(nameGiven);
    btRenameLanguage->setEnabled(nameGiven && languageSelected);
    btDeleteLanguage->setEnabled(languages >= 2 && languageSelected);
}

void TTranslateExampleForm::SetCaption() {
    setWindowTitle(Show.FileName.empty() ? Caption
                                         : QStringLiteral("%1: %2").arg(
                                               Caption, QFileInfo(DecodeFileName(Show.FileName)).fileName()));
}

// Empties every control but leaves Show and Modified alone. Ready is restored to its earlier value
// rather than set, so this works both in the constructor, where it is still false, and later.
void TTranslateExampleForm::ClearView() {
    const bool wasReady = std::exchange(Ready, false);
    Notes.clear();
    lstNotes->clear();
    lstLanguage->clear();
    cmbFirstLanguage->clear();
    cmbSecondLanguage->clear();
    memFirstNote->clear();
    memSecondNote->clear();
    lbDisplayTime1->clear();
    edtDisplayTime2->setValue(0);
    Ready = wasReady;
}

// ---------------------------------------------------------------------------
// Files

void TTranslateExampleForm::Open() {
    // Opening another file would drop the translation made so far.
    if (!MayDropChanges())
        return;
    // Once the user has saved examples of the installed set in a folder of
    // their own, those are what they come back to.
    const bool ownExamples =
        !QDir(WritableExamplesFolder).entryList({QStringLiteral("*.shw")}, QDir::Files).isEmpty();
    // Without AskFileName no file is asked for and Open does nothing.
    const QString fileName =
        AskFileName ? AskFileName(false, ownExamples ? WritableExamplesFolder : ExamplesFolder) : QString();
    if (fileName.isEmpty())
        return;
    LoadFile(fileName);
}

void TTranslateExampleForm::LoadFile(const QString& fileName) {
    // Nothing of the previous file may stay on view: every control below
    // addresses the example by position.
    ClearView();
    // The old changes were already offered for saving, so they count as gone even if loading
    // fails.
    Modified = false;
    // Only a file that could not be opened gets a message here; other failures just leave an
    // empty, untitled view.
    if (!Show.LoadFromFile(EncodeFileName(fileName))) {
        if (Show.LastLoadResult() == TShowLoadResult::OpenFailed)
            ShowErrorBox(FormatText(Language().GetText(text::common::ErrorLoadExample),
                                    QDir::toNativeSeparators(fileName)));
        SetCaption();
        UpdateButtons();
        return;
    }
    // Notes maps note numbers to command positions: commands 0 to 4 with notes at 1 and 3 give
    // Notes {1, 3}, so note number 0 is command 1.
    for (int i = 0; i < Show.Count(); ++i)
        if (Show[i]->Note() != nullptr)
            Notes.push_back(i);
    if (Notes.empty())
        ShowWarningBox(QStringLiteral("Example has no notes."));

    // Filling the combo boxes and lists emits their change signals; with Ready off, no handler
    // acts on a half-filled window.
    const bool wasReady = std::exchange(Ready, false);
    for (const std::string& name : Show.Languages) {
        const QString text = DecodeExampleText(name);
        lstLanguage->addItem(text);
        cmbFirstLanguage->addItem(text);
        cmbSecondLanguage->addItem(text);
    }
    Show.SelectLanguage(0);
    lstLanguage->setCurrentRow(0);
    // WriteNoteLines reads the language from lstLanguage's current row, so row 0 must be selected
    // first.
    WriteNoteLines();
    // An example without languages leaves both choices at -1.
    cmbFirstLanguage->setCurrentIndex(cmbFirstLanguage->count() > 0 ? 0 : -1);
    cmbSecondLanguage->setCurrentIndex(cmbSecondLanguage->count() > 0 ? 0 : -1);
    lstNotes->setCurrentRow(Notes.empty() ? -1 : 0);
    Ready = wasReady;

    // The change signals were muted while filling, so the selected note is shown once here.
    ShowSelectedNote();
    SetCaption();
    UpdateButtons();
}

// With installed folder /opt/app/Images and writable folder ~/examples, any file in
// /opt/app/Images counts as read-only; when the two folders are the same, only isWritable decides.
bool TTranslateExampleForm::FolderIsReadOnly(const QString& folder) const {
    // The caller names another folder when it found the installed one
    // closed to writing. The permission bits alone would not tell: a user
    // allowed to write everywhere passes them.
    if (!SameFolder(ExamplesFolder, WritableExamplesFolder) && SameFolder(folder, ExamplesFolder))
        return true;
    return !QFileInfo(folder).isWritable();
}

// An untitled example has nowhere to go, so the user is asked for a name.
bool TTranslateExampleForm::Save() {
    if (Show.FileName.empty())
        return SaveAs();
    const QFileInfo file(DecodeFileName(Show.FileName));
    // An example of an installation the user cannot write to is kept under
    // its own name in the user's folder, and is that file from then on.
    if (FolderIsReadOnly(file.absolutePath()))
        return SaveTo(QDir(WritableExamplesFolder).filePath(file.fileName()));
    return SaveTo(file.filePath());
}

bool TTranslateExampleForm::SaveAs() {
    // Save as always starts in the writable folder, never in the installed one when the two
    // differ.
    const QString fileName = AskFileName ? AskFileName(true, WritableExamplesFolder) : QString();
    return !fileName.isEmpty() && SaveTo(fileName);
}

bool TTranslateExampleForm::SaveTo(const QString& fileName) {
    // A failed save has shown its message and leaves the example without a
    // file; the changes are still unsaved.
    const bool saved = Show.SaveToFile(EncodeFileName(fileName));
    if (saved)
        Modified = false;
    // The caption and buttons are refreshed whether or not the save worked, since the example's
    // file name may be different afterwards.
    SetCaption();
    UpdateButtons();
    return saved;
}

bool TTranslateExampleForm::MayDropChanges() {
    if (!Modified)
        return true;
    switch (AskYesNoCancel(QStringLiteral("Example was modified. Save it?"))) {
    case TYesNoCancel::Yes:
        // Answering Yes counts only if the save happened; a cancelled save dialog keeps the window
        // and the changes.
        return Save();
    case TYesNoCancel::No:
        return true;
    case TYesNoCancel::Cancel:
        break;
    }
    return false;
}

void TTranslateExampleForm::reject() {
    if (MayDropChanges())
        QDialog::reject();
}

// ---------------------------------------------------------------------------
// Notes

TNoteItem TTranslateExampleForm::NoteIn(int noteNumber, int language) {
    // With three notes, note number 3 or a language of -1 gives an empty item, whose time is 0.
    if (noteNumber < 0 || noteNumber >= int(Notes.size()) || language < 0 ||
        language >= int(Show.Languages.size()))
        return {};
    // Selects the language in the example itself, so each call leaves that language selected for
    // later calls on Show.
    Show.SelectLanguage(language);
    return Show.GetNote(*Show[Notes[std::size_t(noteNumber)]]);
}

void TTranslateExampleForm::WriteNoteLines() {
    const int language = lstLanguage->currentRow();
    // The list is rebuilt only when its length no longer matches, for example after loading;
    // otherwise texts change in place, so the selection and scroll position stay.
    const bool rebuild = lstNotes->count() != int(Notes.size());
    const bool wasReady = std::exchange(Ready, false);
    if (rebuild)
        lstNotes->clear();
    for (int i = 0; i < int(Notes.size()); ++i) {
        const TNoteItem item = NoteIn(i, language);
        const QString line =
            QStringLiteral("%1) %2 ms, %3").arg(i + 1).arg(item.Time).arg(DecodeExampleText(item.Text));
        if (rebuild)
            lstNotes->addItem(line);
        else
            lstNotes->item(i)->setText(line);
    }
    Ready = wasReady;
}

void TTranslateExampleForm::ShowSelectedNote() {
    const TNoteItem first = ShowFirstLanguage();
    const int note = lstNotes->currentRow();
    if (note < 0 || note >= int(Notes.size())) {
        memSecondNote->clear();
        edtDisplayTime2->setValue(0);
        return;
    }
    // The second language's text replaces whatever is in the box, so showing a note drops an edit
    // that was not yet stored.
    const TNoteItem second = NoteIn(note, cmbSecondLanguage->currentIndex());
    memSecondNote->setPlainText(DecodeExampleText(second.Text));
    // A note not yet translated offers the time the original stays on screen.
    edtDisplayTime2->setValue(second.Time != 0 ? second.Time : first.Time);
}

TNoteItem TTranslateExampleForm::ShowFirstLanguage() {
    const int note = lstNotes->currentRow();
    if (note < 0 || note >= int(Notes.size())) {
        memFirstNote->clear();
        lbDisplayTime1->clear();
        return {};
    }
    const TNoteItem first = NoteIn(note, cmbFirstLanguage->currentIndex());
    memFirstNote->setPlainText(DecodeExampleText(first.Text));
    lbDisplayTime1->setText(QStringLiteral("Display time: %1 ms").arg(first.Time));
    return first;
}

void TTranslateExampleForm::btModifyClick() {
    const int note = lstNotes->currentRow();
    const int language = cmbSecondLanguage->currentIndex();
    if (note < 0 || note >= int(Notes.size()) || language < 0 || language >= int(Show.Languages.size()))
        return;
    Show.SelectLanguage(language);
    // Stores the display time and text for the note's command in the second language, which NoteIn
    // and SelectLanguage use from now on.
    Show.SetNote(*Show[Notes[std::size_t(note)]], edtDisplayTime2->value(),
                 EncodeExampleText(memSecondNote->toPlainText()));
    // The note lines show lstLanguage's language, which may be the one just written.
    WriteNoteLines();
    // The first language may be the same one.
    ShowFirstLanguage();
    Modified = true;
    UpdateButtons();
}

// ---------------------------------------------------------------------------
// Languages

void TTranslateExampleForm::RefillLanguageChoices(int languageCountBefore) {
    const bool countChanged = lstLanguage->count() != languageCountBefore;
    bool languageGone = false;
    const bool wasReady = std::exchange(Ready, false);
    for (QComboBox* choice : {cmbFirstLanguage, cmbSecondLanguage}) {
        const int oldIndex = choice->currentIndex();
        const QString oldName = choice->currentText();
        choice->clear();
        for (int i = 0; i < lstLanguage->count(); ++i)
            choice->addItem(lstLanguage->item(i)->text());
        int index = oldIndex;
        if (countChanged) {
            // With languages A, B and C and a choice on C, deleting B finds "C" at index 1;
            // deleting C finds nothing and falls back to index 0.
            index = choice->findText(oldName, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index < 0) {
                index = 0;
                languageGone = true;
            }
        }
        // The clamp keeps a kept index inside the new list; an empty list gives -1.
        choice->setCurrentIndex(choice->count() == 0 ? -1 : std::clamp(index, 0, choice->count() - 1));
    }
    Ready = wasReady;
    // Only a choice that now names another language shows the note anew, so
    // that a translation typed but not yet stored stays in its box.
    if (languageGone)
        ShowSelectedNote();
}

void TTranslateExampleForm::btAddLanguageClick() {
    const QString name = edtLanguage->text();
    const int before = lstLanguage->count();
    // The count is taken before adding, because a refused name leaves the example's language list
    // the same size.
    const std::size_t languagesBefore = Show.Languages.size();
    Show.AddLanguage(EncodeExampleText(name));
    // The example refuses a name it has already, whatever the letter case.
    if (Show.Languages.size() > languagesBefore)
        lstLanguage->addItem(name);
    // Clearing the name box fires textChanged, which disables Add and Rename until a new name is
    // typed.
    edtLanguage->clear();
    RefillLanguageChoices(before);
    Modified = true;
    UpdateButtons();
}

void TTranslateExampleForm::btRenameLanguageClick() {
    const int row = lstLanguage->currentRow();
    if (row < 0)
        return;
    const QString name = edtLanguage->text();
    // Two languages of one name could not be told apart when the example is
    // played, and adding refuses such a name for the same reason.
    bool taken = false;
    for (int i = 0; i < lstLanguage->count(); ++i)
        if (i != row && lstLanguage->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            taken = true;
    if (!taken) {
        Show.RenameLanguage(row, EncodeExampleText(name));
        lstLanguage->item(row)->setText(name);
    }
    edtLanguage->clear();
    // The count passed is the current one, so both choices keep their indexes and only their texts
    // change.
    RefillLanguageChoices(lstLanguage->count());
    Modified = true;
    UpdateButtons();
}

void TTranslateExampleForm::btDeleteLanguageClick() {
    const int row = lstLanguage->currentRow();
    const int before = lstLanguage->count();
    // The same condition as the one that enables Delete, checked again in case the handler runs
    // while the button is disabled.
    if (row < 0 || before < 2)
        return;
    Show.DeleteLanguage(row);
    // A remaining language is selected, so that the note lines never show
    // the texts of the language just deleted.
    const int next = std::min(row, before - 2);
    {
        // The blocker mutes currentRowChanged while the item is removed; the handler is then
        // called once, after the item is gone and the new row is current.
        const QSignalBlocker blocker(lstLanguage);
        // takeItem gives up ownership of the item, so it is deleted here.
        delete lstLanguage->takeItem(row);
        lstLanguage->setCurrentRow(next);
    }
    lstLanguageRowChanged(next);
    RefillLanguageChoices(before);
    Modified = true;
    UpdateButtons();
}

void TTranslateExampleForm::lstLanguageRowChanged(int row) {
    // Row -1 comes when the list is cleared or emptied; there is then no language to show.
    if (!Ready || row < 0)
        return;
    WriteNoteLines();
    // The selected name goes into the name box so that Rename starts from it; this also fires
    // textChanged.
    edtLanguage->setText(lstLanguage->item(row)->text());
    UpdateButtons();
}
