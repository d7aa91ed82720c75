// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/MasterEditUnit.h"

#include "SandboxedTestMain.h"
#include "engine/Stream.h"
#include "examples/ExampleText.h"
#include "examples/ShowCom.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// One command of every kind, two of them delays so that a delay can be
// compared with another.
void FillExample(TShowList& example) {
    // A language is added and selected before any command, so the note gets its text in language
    // 0.
    example.AddLanguage("English");
    example.SelectLanguage(0);
    TShowCmdMouse mouse;
    mouse.MouseEvent = MouseLButtonClick;
    mouse.ControlId = snOpen;
    example.AddMouseCommand(mouse);
    // Inserting at Count() appends, so the commands land in rows 0 to 4 in the order of
    // ExampleLines. 1500 is the note time in milliseconds.
    example.InsertNote("Hello", 1500, example.Count());
    example.AddDelay(2000);
    example.AddOpenFile("/home/user/pictures/photo.jpg");
    example.AddDelay(500);
}

// The lines the editor is expected to show for FillExample. The open-file line shows only the file
// name, photo.jpg, not its folder.
const QStringList ExampleLines{
    QStringLiteral("Mouse: LBUTTONCLICK, snOpen"), QStringLiteral("Note: 1500 ms, Hello"),
    QStringLiteral("Delay: 2000 ms"),              QStringLiteral("Open file: photo.jpg"),
    QStringLiteral("Delay: 500 ms"),
};
// Row indices into ExampleLines and the command list for the single note and the first delay.
constexpr int NoteRow = 1;
constexpr int DelayRow = 2;

// Serialises the example into memory so that two states can be compared byte for byte. Returns an
// empty vector when SaveToStream fails.
std::vector<uint8_t> Saved(TShowList& example) {
    TMemoryStream stream;
    if (!example.SaveToStream(stream))
        return {};
    return stream.Data();
}

// The texts of the list's items, top to bottom.
QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines.append(list->item(i)->text());
    return lines;
}

// Selected rows in ascending order, so they compare equal to a sorted QList.
QList<int> SelectedRows(const QListWidget* list) {
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows.append(i);
    return rows;
}

// Clears first, so the selection afterwards is exactly the given rows. The checks that follow rely
// on the form reacting to these selection changes by updating its fields and buttons.
void SelectRows(QListWidget* list, const QList<int>& rows) {
    list->clearSelection();
    for (const int row : rows)
        list->item(row)->setSelected(true);
}

// The lines the editor would show for the working copy as it is, so that
// every check also proves the list and the example agree.
QStringList ModelLines(TMasterEditForm& form) {
    // Copy() is the working copy the form edits. CommandLine renders each of its commands the way
    // the list shows them.
    QStringList lines;
    for (int i = 0; i < form.Copy().Count(); ++i)
        lines.append(form.CommandLine(*form.Copy()[i]));
    return lines;
}

// Shared is declared before Form, so it is built first and destroyed after the form that holds a
// reference to it.
struct TEditor {
    TShowList Shared;
    std::unique_ptr<TMasterEditForm> Form;

    TEditor() {
        FillExample(Shared);
        // The form works on its own copy. Shared changes only when OK is pressed, as
        // cancelLeavesSharedUnchanged and freshExampleGetsEnglishAndOkStoresIt check.
        Form = std::make_unique<TMasterEditForm>(nullptr, Shared);
    }
};

} // namespace

// Each private slot is one QtTest test function. A slot ending in _data supplies the rows that the
// slot of the same name without the suffix fetches with QFETCH.
class TMasterEditTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithEveryKindOfLine() {
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Edit Example"));
        QCOMPARE(Lines(form.lstCommands), ExampleLines);
        // Extended selection is what lets the delete tests select several rows at once.
        QCOMPARE(form.lstCommands->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(form.lstLanguage->count(), 1);
        QCOMPARE(form.lstLanguage->currentRow(), 0);
        QCOMPARE(form.Copy().CurrentLanguage(), 0);
        // Nothing selected and nothing typed: only what needs neither is on.
        const QList<QAbstractButton*> buttons{
            form.btAddNote,        form.btInsertNote, form.btModifyNote, form.btAddDelay,
            form.btInsertDelay,    form.btModifyDelay, form.btDeleteCommands, form.btMoveUp,
            form.btMoveDown,       form.btAddLanguage, form.btRenameLanguage, form.btDeleteLanguage};
        // The failure message joins text and tool tip, so a failing button can be identified even
        // if it shows only one of them.
        for (QAbstractButton* button : buttons)
            QVERIFY2(!button->isEnabled(), qPrintable(button->text() + button->toolTip()));
    }

    // A fresh example with no languages. The form is expected to offer English while the shared
    // example stays without languages until OK.
    void freshExampleGetsEnglishAndOkStoresIt() {
        TShowList shared;
        shared.FileName = "/examples/kept.shw";
        TMasterEditForm form(nullptr, shared);
        QCOMPARE(form.lstLanguage->count(), 1);
        QCOMPARE(form.lstLanguage->item(0)->text(), QStringLiteral("English"));
        QVERIFY(shared.Languages.empty());

        form.memNote->setPlainText(QStringLiteral("First"));
        form.edtNoteTime->setValue(1000);
        QVERIFY(form.btAddNote->isEnabled());
        form.btAddNote->click();
        form.btOK->click();

        // OK accepts the dialog, copies the working copy's language and note into shared, and
        // keeps the shared file name.
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(shared.Languages, std::vector<std::string>{"English"});
        QCOMPARE(shared.Count(), 1);
        QCOMPARE(shared.GetNote(*shared[0]).Text, std::string("First"));
        QCOMPARE(shared.FileName, std::string("/examples/kept.shw"));
    }

    void cancelLeavesSharedUnchanged() {
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        // The whole example is serialised before any edit, so the comparison after Cancel covers
        // commands, languages and note texts alike.
        const std::vector<uint8_t> before = Saved(editor.Shared);

        SelectRows(form.lstCommands, {0, 3});
        form.btDeleteCommands->click();
        form.edtLanguage->setText(QStringLiteral("Deutsch"));
        form.btAddLanguage->click();
        form.edtDelay->setValue(700);
        form.btAddDelay->click();
        // Proves the edits reached the working copy, so the equality after Cancel shows that
        // Cancel discarded them.
        QVERIFY(form.Copy().Count() != editor.Shared.Count());
        form.btCancel->click();

        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(Saved(editor.Shared), before);
    }

    void deleteSelectedCommands_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("remaining");
        // Rows 0, 2 and 4 are not adjacent, so deletion has to remove each one without shifting
        // onto the wrong row.
        QTest::newRow("three apart") << QList<int>{0, 2, 4}
                                     << QStringList{ExampleLines[1], ExampleLines[3]};
        QTest::newRow("one") << QList<int>{3} << QStringList{ExampleLines[0], ExampleLines[1], ExampleLines[2], ExampleLines[4]};
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4} << QStringList{};
    }
    void deleteSelectedCommands() {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, remaining);
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        SelectRows(form.lstCommands, selected);
        QVERIFY(form.btDeleteCommands->isEnabled());
        form.btDeleteCommands->click();
        QCOMPARE(Lines(form.lstCommands), remaining);
        QCOMPARE(ModelLines(form), remaining);
        // After deletion nothing is selected, so the delete button goes off again.
        QVERIFY(!form.btDeleteCommands->isEnabled());
    }

    void moveCommand_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("upEnabled");
        QTest::addColumn<bool>("downEnabled");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("movedTo");
        // Each row gives the selected row, the expected state of both move buttons, which button
        // to click and the row the command ends in. The first row cannot move up and the last
        // cannot move down.
        QTest::newRow("first down") << 0 << false << true << true << 1;
        QTest::newRow("middle up") << 2 << true << true << false << 1;
        QTest::newRow("last up") << 4 << true << false << false << 3;
    }
    void moveCommand() {
        QFETCH(int, row);
        QFETCH(bool, upEnabled);
        QFETCH(bool, downEnabled);
        QFETCH(bool, down);
        QFETCH(int, movedTo);
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        SelectRows(form.lstCommands, {row});
        QCOMPARE(form.btMoveUp->isEnabled(), upEnabled);
        QCOMPARE(form.btMoveDown->isEnabled(), downEnabled);

        (down ? form.btMoveDown : form.btMoveUp)->click();
        QStringList expected = ExampleLines;
        // A move swaps the command with its neighbour, so the expected list is ExampleLines with
        // the two rows swapped.
        expected.swapItemsAt(row, movedTo);
        QCOMPARE(Lines(form.lstCommands), expected);
        QCOMPARE(ModelLines(form), expected);
        // The selection follows the moved command to its new row.
        QCOMPARE(SelectedRows(form.lstCommands), QList<int>{movedTo});
    }

    void moveNeedsExactlyOneSelected() {
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        // With two rows selected, moving is off but deleting is not.
        SelectRows(form.lstCommands, {1, 2});
        QVERIFY(!form.btMoveUp->isEnabled());
        QVERIFY(!form.btMoveDown->isEnabled());
        QVERIFY(form.btDeleteCommands->isEnabled());
    }

    void addOrInsert_data() {
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("newRow");
        // Adding ignores the selection and appends at row 5. Inserting goes before the topmost
        // selected row, so {4, 2} inserts at row 2, whatever order the rows were selected in.
        QTest::newRow("note added at end") << true << false << QList<int>{0} << 5;
        QTest::newRow("note inserted before selected") << true << true << QList<int>{3} << 3;
        QTest::newRow("note inserted before topmost of several") << true << true << QList<int>{4, 2} << 2;
        QTest::newRow("delay added at end") << false << false << QList<int>{} << 5;
        QTest::newRow("delay inserted before selected") << false << true << QList<int>{0} << 0;
    }
    void addOrInsert() {
        QFETCH(bool, note);
        QFETCH(bool, insert);
        QFETCH(QList<int>, selected);
        QFETCH(int, newRow);
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        SelectRows(form.lstCommands, selected);
        QPushButton* button = note ? (insert ? form.btInsertNote : form.btAddNote)
                                   : (insert ? form.btInsertDelay : form.btAddDelay);
        // Add and insert stay off until something is typed. modifyDelay also shows that a delay of
        // 0 cannot be added.
        QVERIFY(!button->isEnabled());
        QString line;
        if (note) {
            form.memNote->setPlainText(QStringLiteral("New"));
            form.edtNoteTime->setValue(2500);
            line = QStringLiteral("Note: 2500 ms, New");
        } else {
            form.edtDelay->setValue(3500);
            line = QStringLiteral("Delay: 3500 ms");
        }
        QVERIFY(button->isEnabled());
        button->click();

        QStringList expected = ExampleLines;
        expected.insert(newRow, line);
        QCOMPARE(Lines(form.lstCommands), expected);
        QCOMPARE(ModelLines(form), expected);
        // The new command becomes the only selected row.
        QCOMPARE(SelectedRows(form.lstCommands), QList<int>{newRow});
        // The fields hold what the new command holds, so nothing is left to modify.
        QVERIFY(!form.btModifyNote->isEnabled());
        QVERIFY(!form.btModifyDelay->isEnabled());
    }

    // A note's time is compared with the stored value, so returning to 1500 turns Modify off
    // again. Any edit of the text turns Modify on, even one that ends at the old text.
    void modifyNote() {
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        SelectRows(form.lstCommands, {NoteRow});
        QCOMPARE(form.memNote->toPlainText(), QStringLiteral("Hello"));
        QCOMPARE(form.edtNoteTime->value(), 1500);
        QVERIFY(!form.btModifyNote->isEnabled());

        form.edtNoteTime->setValue(2000);
        QVERIFY(form.btModifyNote->isEnabled());
        form.edtNoteTime->setValue(1500);
        QVERIFY(!form.btModifyNote->isEnabled());
        form.memNote->setPlainText(QStringLiteral("Hello"));
        QVERIFY2(form.btModifyNote->isEnabled(), "an edit counts even when it ends at the old text");
        // Modify needs exactly one selected row, and it must be a note.
        SelectRows(form.lstCommands, {NoteRow, DelayRow});
        QVERIFY(!form.btModifyNote->isEnabled());
        SelectRows(form.lstCommands, {DelayRow});
        QVERIFY(!form.btModifyNote->isEnabled());

        SelectRows(form.lstCommands, {NoteRow});
        // Selecting the note again reloads its fields and forgets the earlier edit.
        QVERIFY(!form.btModifyNote->isEnabled());
        form.memNote->setPlainText(QStringLiteral("Goodbye"));
        form.edtNoteTime->setValue(4000);
        form.btModifyNote->click();
        QCOMPARE(form.lstCommands->item(NoteRow)->text(), QStringLiteral("Note: 4000 ms, Goodbye"));
        QCOMPARE(form.Copy().GetNote(*form.Copy()[NoteRow]).Text, std::string("Goodbye"));
        QVERIFY(!form.btModifyNote->isEnabled());
    }

    // The delay field is loaded from the selected delay. Modify turns on only when the value
    // differs from it.
    void modifyDelay() {
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        SelectRows(form.lstCommands, {DelayRow});
        QCOMPARE(form.edtDelay->value(), 2000);
        QVERIFY(!form.btModifyDelay->isEnabled());
        form.edtDelay->setValue(2500);
        QVERIFY(form.btModifyDelay->isEnabled());
        SelectRows(form.lstCommands, {NoteRow});
        QVERIFY(!form.btModifyDelay->isEnabled());

        SelectRows(form.lstCommands, {4});
        QCOMPARE(form.edtDelay->value(), 500);
        // A delay of 0 may replace an existing delay even though a new delay of 0 cannot be added.
        form.edtDelay->setValue(0);
        QVERIFY(form.btModifyDelay->isEnabled());
        QVERIFY(!form.btAddDelay->isEnabled());
        form.btModifyDelay->click();
        QCOMPARE(form.lstCommands->item(4)->text(), QStringLiteral("Delay: 0 ms"));
        QCOMPARE(form.Copy()[4]->Delay()->Delay, 0);
        QVERIFY(!form.btModifyDelay->isEnabled());
    }

    // A sixth command, a note with the text Second, is added before the new language so that two
    // notes need empty texts in it.
    void addedLanguageGivesEveryNoteAnEmptyText() {
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        form.memNote->setPlainText(QStringLiteral("Second"));
        form.btAddNote->click();

        form.edtLanguage->setText(QStringLiteral("deutsch"));
        form.btAddLanguage->click();
        QCOMPARE(form.lstLanguage->count(), 2);
        QVERIFY(form.edtLanguage->text().isEmpty());
        // Language names are compared without regard to case, so DEUTSCH is refused and the count
        // stays at 2.
        form.edtLanguage->setText(QStringLiteral("DEUTSCH"));
        form.btAddLanguage->click();
        QCOMPARE(form.lstLanguage->count(), 2);

        // Switching language puts its name in the field and re-renders every note. In deutsch both
        // notes show time 0 and empty text, so note times are kept per language.
        form.lstLanguage->setCurrentRow(1);
        QCOMPARE(form.Copy().CurrentLanguage(), 1);
        QCOMPARE(form.edtLanguage->text(), QStringLiteral("deutsch"));
        QCOMPARE(form.lstCommands->item(NoteRow)->text(), QStringLiteral("Note: 0 ms, "));
        QCOMPARE(form.lstCommands->item(5)->text(), QStringLiteral("Note: 0 ms, "));
        SelectRows(form.lstCommands, {NoteRow});
        QVERIFY(form.memNote->toPlainText().isEmpty());

        // Back in English, the original note text and time return in both the list and the field.
        form.lstLanguage->setCurrentRow(0);
        QCOMPARE(form.lstCommands->item(NoteRow)->text(), ExampleLines[NoteRow]);
        QCOMPARE(form.memNote->toPlainText(), QStringLiteral("Hello"));
    }

    void deleteLanguageSelectsAnother_data() {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QString>("noteLine");
        // The shared example holds English, Deutsch and Français, with Deutsch current. After
        // deleting row r, the selection is expected at r - 1, or 0 when r is 0. Deleting English
        // leaves Deutsch at row 0, deleting Deutsch selects English at 0, and deleting Français
        // selects Deutsch at 1.
        QTest::newRow("first") << 0 << 0 << QStringLiteral("Note: 100 ms, Deutsch");
        QTest::newRow("middle") << 1 << 0 << ExampleLines[NoteRow];
        QTest::newRow("last") << 2 << 1 << QStringLiteral("Note: 100 ms, Deutsch");
    }
    void deleteLanguageSelectsAnother() {
        QFETCH(int, deleted);
        QFETCH(int, selectedAfter);
        QFETCH(QString, noteLine);
        TShowList shared;
        FillExample(shared);
        shared.AddLanguage("Deutsch");
        shared.AddLanguage("Français");
        shared.SelectLanguage(1);
        // Only the Deutsch text of the note gets 100 ms, so each note line shows which language is
        // current.
        shared.SetNote(*shared[NoteRow], 100, "Deutsch");
        TMasterEditForm form(nullptr, shared);

        form.lstLanguage->setCurrentRow(deleted);
        QVERIFY(form.btDeleteLanguage->isEnabled());
        form.btDeleteLanguage->click();
        QCOMPARE(form.lstLanguage->count(), 2);
        QCOMPARE(form.Copy().Languages.size(), std::size_t(2));
        QCOMPARE(form.lstLanguage->currentRow(), selectedAfter);
        QCOMPARE(form.Copy().CurrentLanguage(), selectedAfter);
        QCOMPARE(form.lstCommands->item(NoteRow)->text(), noteLine);

        // The second click deletes whichever language was just selected. The last remaining one
        // cannot be deleted.
        form.btDeleteLanguage->click();
        QCOMPARE(form.lstLanguage->count(), 1);
        QCOMPARE(form.Copy().CurrentLanguage(), 0);
        QVERIFY2(!form.btDeleteLanguage->isEnabled(), "the last language must stay");
    }

    void renameLanguage() {
        TShowList shared;
        FillExample(shared);
        shared.AddLanguage("Deutsch");
        TMasterEditForm form(nullptr, shared);
        // Renaming applies to the selected language. Afterwards the field is cleared, which turns
        // Rename off.
        form.lstLanguage->setCurrentRow(1);
        form.edtLanguage->setText(QStringLiteral("Svenska"));
        form.btRenameLanguage->click();
        QCOMPARE(form.lstLanguage->item(1)->text(), QStringLiteral("Svenska"));
        QCOMPARE(form.Copy().Languages[1], std::string("Svenska"));
        QVERIFY(form.edtLanguage->text().isEmpty());
        QVERIFY(!form.btRenameLanguage->isEnabled());

        // A second "English" could not be told from the first.
        form.edtLanguage->setText(QStringLiteral("english"));
        form.btRenameLanguage->click();
        QCOMPARE(form.Copy().Languages, (std::vector<std::string>{"English", "Svenska"}));
        QCOMPARE(form.lstLanguage->item(1)->text(), QStringLiteral("Svenska"));
    }

    void germanNoteRoundTrips() {
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        const QString text = QStringLiteral("Die Farbe wird „wärmer“.\nSchön, ä Ö ß");
        form.memNote->setPlainText(text);
        form.edtNoteTime->setValue(500);
        form.btAddNote->click();
        const int row = form.Copy().Count() - 1;
        // The note is stored in the encoded form EncodeExampleText produces, while the list and
        // the note field show the decoded text, newline included.
        QCOMPARE(form.Copy().GetNote(*form.Copy()[row]).Text, EncodeExampleText(text));
        QCOMPARE(form.lstCommands->item(row)->text(), QStringLiteral("Note: 500 ms, ") + text);

        // Selecting another note and coming back shows that the stored bytes decode back to the
        // typed text. It also shows that Modify stays off after the reload.
        SelectRows(form.lstCommands, {NoteRow});
        QCOMPARE(form.memNote->toPlainText(), QStringLiteral("Hello"));
        SelectRows(form.lstCommands, {row});
        QCOMPARE(form.memNote->toPlainText(), text);
        QVERIFY(!form.btModifyNote->isEnabled());

        const QString name = QStringLiteral("Österreichisch");
        form.edtLanguage->setText(name);
        form.btAddLanguage->click();
        // Language names are stored encoded in the same way and shown decoded in the list.
        QCOMPARE(form.Copy().Languages.back(), EncodeExampleText(name));
        QCOMPARE(form.lstLanguage->item(1)->text(), name);
    }

    void stopwatchMeasures_data() {
        QTest::addColumn<bool>("note");
        QTest::newRow("delay") << false;
        QTest::newRow("note") << true;
    }
    void stopwatchMeasures() {
        QFETCH(bool, note);
        TEditor editor;
        TMasterEditForm& form = *editor.Form;
        // The two stopwatch buttons fill different spin boxes. Checking the other box proves each
        // button writes only its own.
        QPushButton* button = note ? form.btNoteTimer : form.btDelayTimer;
        QSpinBox* box = note ? form.edtNoteTime : form.edtDelay;
        QSpinBox* other = note ? form.edtDelay : form.edtNoteTime;
        // The button is checkable and toggles its caption between Start Timer and Stop Timer.
        QVERIFY(button->isCheckable());
        QCOMPARE(button->text(), QStringLiteral("Start Timer"));
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Stop Timer"));
        QTest::qWait(60);
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Start Timer"));
        // After a 60 ms wait the measured milliseconds must be at least 60. The upper bound of
        // 60000 only catches a wildly wrong unit or value.
        QVERIFY2(box->value() >= 60 && box->value() < 60000, qPrintable(QString::number(box->value())));
        QCOMPARE(other->value(), 0);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(TMasterEditTest)
#include "master_edit_qtest.moc"
