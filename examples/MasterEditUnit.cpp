// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/MasterEditUnit.h"

#include "examples/ExampleText.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int MaximumMilliseconds = 99999;
// The spin buttons and arrow keys move by half a second, e.g. from 1200 to 1700. A typed value
// need not be a multiple of the step.
constexpr int MillisecondsStep = 500;
// Counted in characters of the typed text. The stored bytes can be more when EncodeExampleText
// falls back to UTF-8.
constexpr int MaximumLanguageNameLength = 50;

// Used for both the delay and the note's display time, so the two boxes share the same range and
// step.
QSpinBox* NewMillisecondsBox(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, MaximumMilliseconds);
    box->setSingleStep(MillisecondsStep);
    return box;
}

// Checkable, so one button both starts and stops its stopwatch. Its toggled signal passes the new
// state to TimerToggled, which also swaps the caption.
QPushButton* NewTimerButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Start Timer"), parent);
    button->setCheckable(true);
    return button;
}

// Reads each byte as the character of the same value, so a byte name becomes a QString of the same
// length.
QString Latin(std::string_view name) {
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

// Builds the dialog and copies Shared into WorkingCopy. Every edit touches only the copy, and only
// btOKClick writes it back, so Cancel drops all changes.
TMasterEditForm::TMasterEditForm(QWidget* parent, TShowList& shared) : QDialog(parent), Shared(shared) {
    setObjectName(QStringLiteral("MasterEditForm"));
    setWindowTitle(QStringLiteral("Edit Example"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);

    // Extended selection lets Delete remove several commands and Insert go before the first
    // selected one. Move and the Modify buttons need exactly one selected command.
    lstCommands = new QListWidget(this);
    lstCommands->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstCommands->setMinimumSize(320, 300);
    columns->addWidget(lstCommands, 1);

    auto* moveColumn = new QVBoxLayout;
    btMoveUp = new QToolButton(this);
    btMoveUp->setArrowType(Qt::UpArrow);
    btMoveUp->setToolTip(QStringLiteral("Move command up"));
    btMoveDown = new QToolButton(this);
    btMoveDown->setArrowType(Qt::DownArrow);
    btMoveDown->setToolTip(QStringLiteral("Move command down"));
    moveColumn->addStretch();
    moveColumn->addWidget(btMoveUp);
    moveColumn->addWidget(btMoveDown);
    moveColumn->addStretch();
    columns->addLayout(moveColumn);

    auto* side = new QVBoxLayout;
    columns->addLayout(side);

    auto* grbDelay = new QGroupBox(QStringLiteral("Delay, ms"), this);
    auto* delayLayout = new QGridLayout(grbDelay);
    edtDelay = NewMillisecondsBox(grbDelay);
    btDelayTimer = NewTimerButton(grbDelay);
    btAddDelay = new QPushButton(QStringLiteral("Add"), grbDelay);
    btInsertDelay = new QPushButton(QStringLiteral("Insert"), grbDelay);
    btModifyDelay = new QPushButton(QStringLiteral("Modify delay"), grbDelay);
    delayLayout->addWidget(edtDelay, 0, 0);
    delayLayout->addWidget(btDelayTimer, 0, 1);
    delayLayout->addWidget(btAddDelay, 1, 0);
    delayLayout->addWidget(btInsertDelay, 1, 1);
    delayLayout->addWidget(btModifyDelay, 2, 0, 1, 2);
    side->addWidget(grbDelay);

    auto* grbNote = new QGroupBox(QStringLiteral("Note"), this);
    auto* noteLayout = new QGridLayout(grbNote);
    memNote = new QPlainTextEdit(grbNote);
    // Tab leaves the note instead of typing a tab character into its text.
    memNote->setTabChangesFocus(true);
    edtNoteTime = NewMillisecondsBox(grbNote);
    btNoteTimer = NewTimerButton(grbNote);
    btAddNote = new QPushButton(QStringLiteral("Add"), grbNote);
    btInsertNote = new QPushButton(QStringLiteral("Insert"), grbNote);
    btModifyNote = new QPushButton(QStringLiteral("Modify note"), grbNote);
    noteLayout->addWidget(memNote, 0, 0, 1, 2);
    noteLayout->addWidget(new QLabel(QStringLiteral("Display time, ms"), grbNote), 1, 0, 1, 2);
    noteLayout->addWidget(edtNoteTime, 2, 0);
    noteLayout->addWidget(btNoteTimer, 2, 1);
    noteLayout->addWidget(btAddNote, 3, 0);
    noteLayout->addWidget(btInsertNote, 3, 1);
    noteLayout->addWidget(btModifyNote, 4, 0, 1, 2);
    side->addWidget(grbNote);

    btDeleteCommands = new QPushButton(QStringLiteral("Delete command(s)"), this);
    side->addWidget(btDeleteCommands);

    auto* grbLanguage = new QGroupBox(QStringLiteral("Language"), this);
    auto* languageLayout = new QGridLayout(grbLanguage);
    edtLanguage = new QLineEdit(grbLanguage);
    edtLanguage->setMaxLength(MaximumLanguageNameLength);
    btAddLanguage = new QPushButton(QStringLiteral("Add"), grbLanguage);
    lstLanguage = new QListWidget(grbLanguage);
    lstLanguage->setSelectionMode(QAbstractItemView::SingleSelection);
    btRenameLanguage = new QPushButton(QStringLiteral("Rename"), grbLanguage);
    btDeleteLanguage = new QPushButton(QStringLiteral("Delete"), grbLanguage);
    languageLayout->addWidget(edtLanguage, 0, 0);
    languageLayout->addWidget(btAddLanguage, 0, 1);
    languageLayout->addWidget(lstLanguage, 1, 0, 2, 1);
    languageLayout->addWidget(btRenameLanguage, 1, 1);
    languageLayout->addWidget(btDeleteLanguage, 2, 1);
    side->addWidget(grbLanguage);
    side->addStretch();

    auto* buttons = new QHBoxLayout;
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // The lists are filled before any connect, so no handler runs for these first rows.
    WorkingCopy.AssignShow(Shared);
    // Notes need a current language to be written at all.
    if (WorkingCopy.CurrentLanguage() < 0)
        WorkingCopy.AddLanguage("English");
    for (const std::string& name : WorkingCopy.Languages)
        lstLanguage->addItem(DecodeExampleText(name));
    // The copy and the list both point at row 0, so the notes are shown in the first language and
    // the list row matches the example's language index.
    WorkingCopy.SelectLanguage(0);
    lstLanguage->setCurrentRow(0);
    FillCommands();

    connect(lstCommands, &QListWidget::itemSelectionChanged, this, &TMasterEditForm::lstCommandsSelectionChanged);
    connect(btMoveUp, &QToolButton::clicked, this, [this] { MoveCommand(-1); });
    connect(btMoveDown, &QToolButton::clicked, this, [this] { MoveCommand(1); });
    connect(edtDelay, &QSpinBox::valueChanged, this, &TMasterEditForm::UpdateButtons);
    connect(btDelayTimer, &QPushButton::toggled, this,
            [this](bool running) { TimerToggled(btDelayTimer, edtDelay, DelayStopwatch, running); });
    connect(btAddDelay, &QPushButton::clicked, this, [this] { btAddDelayClick(false); });
    connect(btInsertDelay, &QPushButton::clicked, this, [this] { btAddDelayClick(true); });
    connect(btModifyDelay, &QPushButton::clicked, this, &TMasterEditForm::btModifyDelayClick);
    // FillFromSelectedCommand clears Ready while it loads a note, so only the user's typing marks
    // the note as edited.
    connect(memNote, &QPlainTextEdit::textChanged, this, [this] {
        if (!Ready)
            return;
        NoteEdited = true;
        UpdateButtons();
    });
    connect(edtNoteTime, &QSpinBox::valueChanged, this, &TMasterEditForm::UpdateButtons);
    connect(btNoteTimer, &QPushButton::toggled, this,
            [this](bool running) { TimerToggled(btNoteTimer, edtNoteTime, NoteStopwatch, running); });
    connect(btAddNote, &QPushButton::clicked, this, [this] { btAddNoteClick(false); });
    connect(btInsertNote, &QPushButton::clicked, this, [this] { btAddNoteClick(true); });
    connect(btModifyNote, &QPushButton::clicked, this, &TMasterEditForm::btModifyNoteClick);
    connect(btDeleteCommands, &QPushButton::clicked, this, &TMasterEditForm::btDeleteCommandsClick);
    connect(edtLanguage, &QLineEdit::textChanged, this, &TMasterEditForm::UpdateButtons);
    connect(btAddLanguage, &QPushButton::clicked, this, &TMasterEditForm::btAddLanguageClick);
    connect(lstLanguage, &QListWidget::currentRowChanged, this, &TMasterEditForm::lstLanguageRowChanged);
    connect(btRenameLanguage, &QPushButton::clicked, this, &TMasterEditForm::btRenameLanguageClick);
    connect(btDeleteLanguage, &QPushButton::clicked, this, &TMasterEditForm::btDeleteLanguageClick);
    connect(btOK, &QPushButton::clicked, this, &TMasterEditForm::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Handlers that test Ready return early until every widget is built, filled and connected.
    Ready = true;
    UpdateButtons();
}

// The command's kind is tried in order: mouse, note, delay, open file. A note shows its text in
// the current language. An open file shows only its name without the folder, decoded with QFile's
// local file-name encoding. Any other kind gives an empty line.
QString TMasterEditForm::CommandLine(const TShowCommand& command) const {
    if (const TShowCmdMouse* mouse = command.Mouse())
        return QStringLiteral("Mouse: %1, %2")
            .arg(Latin(MouseEventName(mouse->MouseEvent)), Latin(ControlIdName(mouse->ControlId)));
    if (command.Note() != nullptr) {
        const TNoteItem item = WorkingCopy.GetNote(command);
        return QStringLiteral("Note: %1 ms, %2").arg(item.Time).arg(DecodeExampleText(item.Text));
    }
    if (const TShowCmdDelay* delay = command.Delay())
        return QStringLiteral("Delay: %1 ms").arg(delay->Delay);
    if (const TShowCmdOpenFile* open = command.OpenFile())
        return QStringLiteral("Open file: %1")
            .arg(QFileInfo(QFile::decodeName(QByteArray::fromStdString(open->FileName))).fileName());
    return QString();
}

// Recomputes every button from the selection and the editors. It is skipped while Ready is false,
// so the half-done states of a bulk list change never reach the buttons.
void TMasterEditForm::UpdateButtons() {
    if (!Ready)
        return;
    const int selected = SingleSelectedCommand();
    const bool anySelected = !lstCommands->selectedItems().isEmpty();
    const TShowCommand* command = WorkingCopy.At(selected);
    const bool languageSelected = lstLanguage->currentRow() >= 0 && WorkingCopy.CurrentLanguage() >= 0;

    // A note needs a current language and some text. Insert also needs a selection, since it goes
    // before the first selected row.
    const bool canAddNote = languageSelected && !memNote->toPlainText().isEmpty();
    btAddNote->setEnabled(canAddNote);
    btInsertNote->setEnabled(canAddNote && anySelected);
    bool noteChanged = false;
    // Modify note is enabled only for one selected note whose text was touched or whose stored
    // time differs from the box, e.g. stored 2000 and box 2500.
    if (command != nullptr && command->Note() != nullptr && languageSelected)
        noteChanged = NoteEdited || WorkingCopy.GetNote(*command).Time != edtNoteTime->value();
    btModifyNote->setEnabled(noteChanged);

    const int delay = edtDelay->value();
    // A delay of 0 can be neither added nor inserted. Modify delay needs one selected delay whose
    // stored value differs from the box.
    btAddDelay->setEnabled(delay != 0);
    btInsertDelay->setEnabled(delay != 0 && anySelected);
    btModifyDelay->setEnabled(command != nullptr && command->Delay() != nullptr && command->Delay()->Delay != delay);

    btDeleteCommands->setEnabled(anySelected);
    // Moving needs exactly one selected command. It cannot go up from row 0 or down from the last
    // row.
    btMoveUp->setEnabled(selected > 0);
    btMoveDown->setEnabled(selected >= 0 && selected < lstCommands->count() - 1);

    const bool nameGiven = !edtLanguage->text().isEmpty();
    btAddLanguage->setEnabled(nameGiven);
    btRenameLanguage->setEnabled(nameGiven && lstLanguage->currentRow() >= 0);
    // At least two languages are needed before one can be deleted, so the example always keeps
    // one.
    btDeleteLanguage->setEnabled(lstLanguage->count() >= 2 && lstLanguage->currentRow() >= 0);
}

// Returns -1 both when nothing is selected and when several commands are, so callers get a target
// only for a single selection.
int TMasterEditForm::SingleSelectedCommand() const {
    const QList<QListWidgetItem*> items = lstCommands->selectedItems();
    return items.size() == 1 ? lstCommands->row(items.front()) : -1;
}

// Takes the smallest row, since selectedItems need not come in row order. Returns -1 with no
// selection.
int TMasterEditForm::FirstSelectedCommand() const {
    int first = -1;
    for (QListWidgetItem* item : lstCommands->selectedItems()) {
        const int row = lstCommands->row(item);
        if (first < 0 || row < first)
            first = row;
    }
    return first;
}

void TMasterEditForm::SelectOnlyCommand(int row) {
    // ClearAndSelect drops every other selected row, so the new or moved command becomes the only
    // selection.
    lstCommands->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void TMasterEditForm::FillCommands() {
    // Rebuilds one line per command, so list row i always describes WorkingCopy[i].
    lstCommands->clear();
    for (int i = 0; i < WorkingCopy.Count(); ++i)
        lstCommands->addItem(CommandLine(*WorkingCopy[i]));
}

// After a language switch only the notes' texts change. Bounding by both counts keeps item(i)
// valid.
void TMasterEditForm::RewriteNoteLines() {
    for (int i = 0; i < WorkingCopy.Count() && i < lstCommands->count(); ++i)
        if (WorkingCopy[i]->Note() != nullptr)
            lstCommands->item(i)->setText(CommandLine(*WorkingCopy[i]));
}

// Loads the one selected note or delay into its editor. A time beyond the box is clamped, e.g.
// 120000 shows as 99999.
void TMasterEditForm::FillFromSelectedCommand() {
    const TShowCommand* command = WorkingCopy.At(SingleSelectedCommand());
    if (command == nullptr)
        return;
    if (command->Note() != nullptr) {
        const TNoteItem item = WorkingCopy.GetNote(*command);
        // Ready is off while the values are set, so textChanged and valueChanged neither mark the
        // note edited nor update the buttons halfway.
        const bool wasReady = std::exchange(Ready, false);
        memNote->setPlainText(DecodeExampleText(item.Text));
        edtNoteTime->setValue(std::clamp(int(item.Time), 0, MaximumMilliseconds));
        Ready = wasReady;
        // The editor now holds the stored text, so Modify note depends only on the time until the
        // user types.
        NoteEdited = false;
    } else if (const TShowCmdDelay* delay = command->Delay()) {
        const bool wasReady = std::exchange(Ready, false);
        edtDelay->setValue(std::clamp(int(delay->Delay), 0, MaximumMilliseconds));
        Ready = wasReady;
    }
}

void TMasterEditForm::lstCommandsSelectionChanged() {
    if (!Ready)
        return;
    FillFromSelectedCommand();
    UpdateButtons();
}

void TMasterEditForm::btAddNoteClick(bool insert) {
    // Add appends at the end. Insert goes before the first selected row and does nothing without a
    // selection.
    const int at = insert ? FirstSelectedCommand() : WorkingCopy.Count();
    if (insert && at < 0)
        return;
    const int row =
        WorkingCopy.InsertNote(EncodeExampleText(memNote->toPlainText()), edtNoteTime->value(), at);
    // A negative row means InsertNote added nothing, so the list is left as it was.
    if (row < 0)
        return;
    // The item goes in at the same row as the command, so list rows keep matching command indices.
    lstCommands->insertItem(row, CommandLine(*WorkingCopy[row]));
    SelectOnlyCommand(row);
    NoteEdited = false;
    UpdateButtons();
}

void TMasterEditForm::btModifyNoteClick() {
    const int row = SingleSelectedCommand();
    TShowCommand* command = WorkingCopy.At(row);
    if (command == nullptr || command->Note() == nullptr)
        return;
    // The text is encoded again, as code page 1252 when it fits and otherwise as UTF-8.
    WorkingCopy.SetNote(*command, edtNoteTime->value(), EncodeExampleText(memNote->toPlainText()));
    lstCommands->item(row)->setText(CommandLine(*command));
    NoteEdited = false;
    UpdateButtons();
}

void TMasterEditForm::btAddDelayClick(bool insert) {
    const int at = insert ? FirstSelectedCommand() : WorkingCopy.Count();
    if (insert && at < 0)
        return;
    // Placed like a note, but the returned row is used without a check.
    const int row = WorkingCopy.InsertDelay(edtDelay->value(), at);
    lstCommands->insertItem(row, CommandLine(*WorkingCopy[row]));
    SelectOnlyCommand(row);
    UpdateButtons();
}

void TMasterEditForm::btModifyDelayClick() {
    const int row = SingleSelectedCommand();
    TShowCommand* command = WorkingCopy.At(row);
    if (command == nullptr || command->Delay() == nullptr)
        return;
    // Written straight into the copy's command. The shared example changes only on OK.
    command->Delay()->Delay = edtDelay->value();
    lstCommands->item(row)->setText(CommandLine(*command));
    UpdateButtons();
}

void TMasterEditForm::btDeleteCommandsClick() {
    std::vector<int> rows;
    for (QListWidgetItem* item : lstCommands->selectedItems())
        rows.push_back(lstCommands->row(item));
    // From the bottom up, so that each deletion leaves the rows still to be
    // deleted where they were.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // Ready is off so that selection signals from takeItem do not reload the editors halfway. For
    // example, with rows 2 and 5 selected, row 5 goes first and row 2 stays where it was.
    const bool wasReady = std::exchange(Ready, false);
    for (const int row : rows) {
        WorkingCopy.Delete(row);
        delete lstCommands->takeItem(row);
    }
    lstCommands->clearSelection();
    Ready = wasReady;
    UpdateButtons();
}

// Swaps the single selected command with its neighbour: step -1 moves it up and +1 down. At either
// end nothing happens.
void TMasterEditForm::MoveCommand(int step) {
    const int row = SingleSelectedCommand();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= WorkingCopy.Count())
        return;
    WorkingCopy.Exchange(row, other);
    // takeItem and insertItem change the selection. With Ready off these changes are ignored, and
    // the moved row is selected again afterwards.
    const bool wasReady = std::exchange(Ready, false);
    QListWidgetItem* item = lstCommands->takeItem(row);
    lstCommands->insertItem(other, item);
    Ready = wasReady;
    SelectOnlyCommand(other);
    UpdateButtons();
}

// Starting records the moment. Stopping writes the elapsed time, capped at 99999, into its box,
// e.g. 3.4 s gives 3400. isValid skips the write when no start was recorded, and invalidate makes
// a second stop do nothing.
void TMasterEditForm::TimerToggled(QPushButton* button, QSpinBox* target, QElapsedTimer& stopwatch, bool running) {
    if (running) {
        button->setText(QStringLiteral("Stop Timer"));
        stopwatch.start();
        return;
    }
    button->setText(QStringLiteral("Start Timer"));
    if (stopwatch.isValid())
        target->setValue(int(std::min<qint64>(stopwatch.elapsed(), MaximumMilliseconds)));
    stopwatch.invalidate();
}

void TMasterEditForm::btAddLanguageClick() {
    const QString name = edtLanguage->text();
    const std::size_t before = WorkingCopy.Languages.size();
    WorkingCopy.AddLanguage(EncodeExampleText(name));
    // The example refuses a name it has already, whatever the letter case.
    if (WorkingCopy.Languages.size() > before)
        lstLanguage->addItem(name);
    edtLanguage->clear();
    UpdateButtons();
}

void TMasterEditForm::lstLanguageRowChanged(int row) {
    // Row -1 comes from an emptied list and is ignored, as are rows chosen before the constructor
    // has finished.
    if (!Ready || row < 0)
        return;
    WorkingCopy.SelectLanguage(row);
    RewriteNoteLines();
    FillFromSelectedCommand();
    // The field takes the current name, so a rename starts from it.
    edtLanguage->setText(lstLanguage->item(row)->text());
    UpdateButtons();
}

void TMasterEditForm::btRenameLanguageClick() {
    const int row = lstLanguage->currentRow();
    if (row < 0)
        return;
    const QString name = edtLanguage->text();
    // Two languages of one name could not be told apart when an example is
    // played, and adding refuses such a name for the same reason.
    bool taken = false;
    // Compares the displayed names without regard to case, skipping the renamed row, so a change
    // of case only is allowed, e.g. "english" to "English". A taken name changes nothing, and the
    // field is still cleared.
    for (int i = 0; i < lstLanguage->count(); ++i)
        if (i != row && lstLanguage->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            taken = true;
    if (!taken) {
        WorkingCopy.RenameLanguage(row, EncodeExampleText(name));
        lstLanguage->item(row)->setText(name);
    }
    edtLanguage->clear();
    UpdateButtons();
}

void TMasterEditForm::btDeleteLanguageClick() {
    const int row = lstLanguage->currentRow();
    if (row < 0 || lstLanguage->count() < 2)
        return;
    WorkingCopy.DeleteLanguage(row);
    {
        // Blocked so that takeItem's currentRowChanged cannot run lstLanguageRowChanged with a
        // passing row.
        const QSignalBlocker blocker(lstLanguage);
        delete lstLanguage->takeItem(row);
    }
    // Without this the example would keep an index past its languages, and
    // no note could be shown, added or changed.
    const int next = std::max(0, row - 1);
    {
        // For example, deleting row 0 moves to the new row 0, and deleting row 3 moves to row 2.
        const QSignalBlocker blocker(lstLanguage);
        lstLanguage->setCurrentRow(next);
    }
    // Called directly because the signal was blocked. It selects the language in the copy,
    // rewrites the note lines and reloads the editors.
    lstLanguageRowChanged(next);
}

void TMasterEditForm::btOKClick() {
    // The only place where the edits reach the shared example.
    Shared.AssignShow(WorkingCopy);
    accept();
}
