// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/TranslateExampleUnit.h"

#include "SandboxedTestMain.h"
#include "examples/ExampleText.h"
#include "examples/ShowCom.h"
#include "lang/MessageBoxes.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Lets TYesNoCancel be a column in QTest data and be read with QFETCH.
Q_DECLARE_METATYPE(TYesNoCancel)

namespace {

// The exact question asked when a modified example is closed, compared literally.
const QString AskSave = QStringLiteral("Example was modified. Save it?");

// Gives one answer to every three-way question and keeps every text shown.
class TAnsweringBoxes : public TMessageBoxHandler {
public:
    // Records the text of every plain box and answers true to each.
    bool Answer(TMessageBoxKind, const QString&, const QString& text) override {
        Texts.append(text);
        return true;
    }
    // Records both caption and text, so the tests can count how often the question was asked.
    TYesNoCancel AnswerYesNoCancel(const QString& caption, const QString& text) override {
        Captions.append(caption);
        Texts.append(text);
        return Reply;
    }
    TYesNoCancel Reply = TYesNoCancel::Yes;
    QStringList Captions;
    QStringList Texts;
};

// TShowList takes paths as std::string, so the QString is converted with Qt's local 8-bit
// file-name encoding.
std::string FileNameOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Two English notes around a mouse command, and a German language whose
// notes are not written yet.
void WriteTour(const QString& path) {
    // Commands: note 0, mouse 1, note 2 (appended at Count), delay 3. "Deutsch" is added last, so
    // every note gets an empty second item.
    TShowList show;
    show.AddLanguage("English");
    show.SelectLanguage(0);
    show.InsertNote("Click Open", 1500, 0);
    TShowCmdMouse mouse;
    mouse.MouseEvent = MouseLButtonClick;
    mouse.ControlId = snOpen;
    show.AddMouseCommand(mouse);
    show.InsertNote("Pick a photo", 2500, show.Count());
    show.AddDelay(1000);
    show.AddLanguage("Deutsch");
    QVERIFY(show.SaveToFile(FileNameOf(path)));
}

// The text and time of a note command in a language, read from a file.
std::pair<QString, int> NoteInFile(const QString& path, int command, int language) {
    // Loads a fresh copy of the file. A failed load, a failed selection or a null command from At
    // gives ("(unreadable)", -1), which no real note equals.
    TShowList show;
    if (!show.LoadFromFile(FileNameOf(path)) || !show.SelectLanguage(language) || show.At(command) == nullptr)
        return {QStringLiteral("(unreadable)"), -1};
    const TNoteItem item = show.GetNote(*show[command]);
    // DecodeExampleText turns the stored bytes back into the text that was typed, so the
    // comparisons cover the code page and characters outside it.
    return {DecodeExampleText(item.Text), item.Time};
}

QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines.append(list->item(i)->text());
    return lines;
}

QStringList Choices(const QComboBox* box) {
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names.append(box->itemText(i));
    return names;
}

// Returns an empty array if the file cannot be opened.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test builds a fresh temporary tree: Images stands for the installed examples and Own for
// the user's folder. The message handler is installed for the whole test.
class TTranslateExampleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> Folder;
    QString Installed; // the examples beside the program
    QString Own;       // the user's folder for them
    std::unique_ptr<TAnsweringBoxes> Boxes;
    std::unique_ptr<TScopedMessageBoxHandler> BoxHandler;
    std::unique_ptr<TTranslateExampleForm> Form;
    // The start folders the file dialog was asked for, "open:" or "save:" first.
    QStringList Asked;
    QString FileToGive;

    // writable is the folder that saves go to. The file dialog is replaced by a lambda that
    // records which kind of dialog was asked for and from which folder, and returns FileToGive.
    void MakeForm(const QString& writable) {
        Form = std::make_unique<TTranslateExampleForm>(nullptr, Installed, writable);
        Form->AskFileName = [this](bool save, const QString& startFolder) {
            Asked.append((save ? QStringLiteral("save:") : QStringLiteral("open:")) + startFolder);
            return FileToGive;
        };
    }

    // Opens the window as the program does, which asks for a file at once.
    void OpenWith(const QString& path, const QString& writable) {
        MakeForm(writable);
        FileToGive = path;
        Form->show();
        QTRY_COMPARE(Asked.size(), 1);
    }

private slots:
    // tour.shw is written into Installed before every test, so each test starts from the same
    // file.
    void init() {
        Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(Folder->isValid());
        const QDir root(Folder->path());
        QVERIFY(root.mkpath(QStringLiteral("Images")));
        QVERIFY(root.mkpath(QStringLiteral("Own")));
        Installed = root.filePath(QStringLiteral("Images"));
        Own = root.filePath(QStringLiteral("Own"));
        WriteTour(QDir(Installed).filePath(QStringLiteral("tour.shw")));
        Boxes = std::make_unique<TAnsweringBoxes>();
        BoxHandler = std::make_unique<TScopedMessageBoxHandler>(*Boxes);
        Asked.clear();
    }

    // Objects are destroyed in reverse order of creation, so the handler never outlives Boxes. The
    // final check fails if any window is left open.
    void cleanup() {
        Form.reset();
        BoxHandler.reset();
        Boxes.reset();
        Folder.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // NotePositions gives the command indices of the notes, 0 and 2. Each list line reads "n) time
    // ms, text". Both language choices start at 0, so the two note panes show the same text.
    void opensAtOnceAndShowsTheFirstNote() {
        const QString tour = QDir(Installed).filePath(QStringLiteral("tour.shw"));
        OpenWith(tour, Installed);
        TTranslateExampleForm& form = *Form;
        QCOMPARE(Asked, QStringList{"open:" + Installed});
        QCOMPARE(form.windowTitle(), QStringLiteral("Translate Example: tour.shw"));
        QCOMPARE(form.NotePositions(), (std::vector<int>{0, 2}));
        QCOMPARE(Lines(form.lstNotes), (QStringList{"1) 1500 ms, Click Open", "2) 2500 ms, Pick a photo"}));
        QCOMPARE(Lines(form.lstLanguage), (QStringList{"English", "Deutsch"}));
        QCOMPARE(form.lstLanguage->currentRow(), 0);
        QCOMPARE(Choices(form.cmbFirstLanguage), Lines(form.lstLanguage));
        QCOMPARE(Choices(form.cmbSecondLanguage), Lines(form.lstLanguage));
        QCOMPARE(form.cmbFirstLanguage->currentIndex(), 0);
        QCOMPARE(form.cmbSecondLanguage->currentIndex(), 0);
        QCOMPARE(form.lstNotes->currentRow(), 0);
        QCOMPARE(form.memFirstNote->toPlainText(), QStringLiteral("Click Open"));
        QVERIFY(form.memFirstNote->isReadOnly());
        QCOMPARE(form.lbDisplayTime1->text(), QStringLiteral("Display time: 1500 ms"));
        QCOMPARE(form.memSecondNote->toPlainText(), QStringLiteral("Click Open"));
        QVERIFY(!form.Modified);
        QVERIFY(!form.tbSave->isEnabled());
        QVERIFY(form.btModify->isEnabled());
        QVERIFY(!form.btAddLanguage->isEnabled());
        QVERIFY(!form.btRenameLanguage->isEnabled());
        QVERIFY(form.btDeleteLanguage->isEnabled());
        QVERIFY(Boxes->Texts.isEmpty());

        // A file that is no example leaves nothing of the last one on view.
        const QString notes = QDir(Installed).filePath(QStringLiteral("notes.shw"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bread, milk\n");
        file.close();
        FileToGive = notes;
        form.tbOpen->click();
        QCOMPARE(form.windowTitle(), QStringLiteral("Translate Example"));
        QCOMPARE(form.lstNotes->count(), 0);
        QCOMPARE(form.lstLanguage->count(), 0);
        QCOMPARE(form.cmbFirstLanguage->count(), 0);
        QCOMPARE(form.cmbSecondLanguage->count(), 0);
        QVERIFY(form.memFirstNote->toPlainText().isEmpty());
        QVERIFY(!form.btModify->isEnabled());
        QVERIFY(!form.btDeleteLanguage->isEnabled());
        QCOMPARE(Boxes->Texts.size(), 1); // the example's own error
    }

    // Texts the Western code page holds and texts it cannot hold both come
    // back from the file as typed, and only the second language changes.
    void modifyWritesTheSecondLanguageOnly() {
        const QString tour = QDir(Installed).filePath(QStringLiteral("tour.shw"));
        OpenWith(tour, Installed);
        TTranslateExampleForm& form = *Form;
        const QString german = QStringLiteral("Öffnen Sie das Bild – größer, bitte");
        const QString greek = QStringLiteral("Επιλέξτε μια φωτογραφία");

        // Language 1 starts empty in every note. The time set here applies only to the first note;
        // the second keeps 2500.
        form.cmbSecondLanguage->setCurrentIndex(1);
        QVERIFY(form.memSecondNote->toPlainText().isEmpty());
        form.memSecondNote->setPlainText(german);
        form.edtDisplayTime2->setValue(2000);
        form.btModify->click();
        form.lstNotes->setCurrentRow(1);
        form.memSecondNote->setPlainText(greek);
        form.btModify->click();
        QVERIFY(form.Modified);
        QVERIFY(form.tbSave->isEnabled());
        // The lines keep to the language chosen in the list.
        QCOMPARE(Lines(form.lstNotes), (QStringList{"1) 1500 ms, Click Open", "2) 2500 ms, Pick a photo"}));
        form.lstLanguage->setCurrentRow(1);
        // Only after lstLanguage switches to German do the lines show the German times and texts.
        QCOMPARE(Lines(form.lstNotes), (QStringList{"1) 2000 ms, " + german, "2) 2500 ms, " + greek}));
        QCOMPARE(form.edtLanguage->text(), QStringLiteral("Deutsch"));

        form.tbSave->click();
        QVERIFY(!form.Modified);
        QVERIFY(!form.tbSave->isEnabled());
        QCOMPARE(NoteInFile(tour, 0, 0), std::make_pair(QStringLiteral("Click Open"), 1500));
        QCOMPARE(NoteInFile(tour, 2, 0), std::make_pair(QStringLiteral("Pick a photo"), 2500));
        QCOMPARE(NoteInFile(tour, 0, 1), std::make_pair(german, 2000));
        QCOMPARE(NoteInFile(tour, 2, 1), std::make_pair(greek, 2500));
        // Saving over the opened file asks for no name, so the open request is still the only one.
        QCOMPARE(Asked, QStringList{"open:" + Installed});
    }

    void exampleWithoutNotesStillTakesLanguages() {
        const QString plain = QDir(Installed).filePath(QStringLiteral("plain.shw"));
        TShowList show;
        show.AddLanguage("English");
        show.AddDelay(500);
        QVERIFY(show.SaveToFile(FileNameOf(plain)));

        OpenWith(plain, Installed);
        TTranslateExampleForm& form = *Form;
        // A file without notes shows one box but still opens, so languages can be added to it.
        QCOMPARE(Boxes->Texts, QStringList{"Example has no notes."});
        QCOMPARE(form.lstNotes->count(), 0);
        QVERIFY(!form.btModify->isEnabled());

        form.edtLanguage->setText(QStringLiteral("Français"));
        QVERIFY(form.btAddLanguage->isEnabled());
        form.btAddLanguage->click();
        QVERIFY(form.edtLanguage->text().isEmpty());
        QCOMPARE(Lines(form.lstLanguage), (QStringList{"English", "Français"}));
        QCOMPARE(Choices(form.cmbSecondLanguage), (QStringList{"English", "Français"}));
        QVERIFY(form.tbSave->isEnabled());
        form.tbSave->click();
        TShowList saved;
        QVERIFY(saved.LoadFromFile(FileNameOf(plain)));
        QCOMPARE(saved.Languages.size(), std::size_t(2));
        QCOMPARE(DecodeExampleText(saved.Languages[1]), QStringLiteral("Français"));
        // The single delay command survives the save alongside the new language.
        QCOMPARE(saved.Count(), 1);
    }

    // After each change of languages the choices keep what they showed, by
    // position while the number stays, else by name, else the first.
    void languageChangesKeepTheChoices() {
        OpenWith(QDir(Installed).filePath(QStringLiteral("tour.shw")), Installed);
        TTranslateExampleForm& form = *Form;
        form.cmbFirstLanguage->setCurrentIndex(0);
        form.cmbSecondLanguage->setCurrentIndex(1);

        form.edtLanguage->setText(QStringLiteral("Suomi"));
        form.btAddLanguage->click();
        // Adding a language changes the count, so the second choice is kept by name and stays on
        // "Deutsch".
        QCOMPARE(Choices(form.cmbSecondLanguage), (QStringList{"English", "Deutsch", "Suomi"}));
        QCOMPARE(form.cmbSecondLanguage->currentText(), QStringLiteral("Deutsch"));
        QVERIFY(form.Modified);

        // A language just added is empty in every note and offers the time
        // of the first language.
        form.cmbSecondLanguage->setCurrentIndex(2);
        for (int note = 0; note < 2; ++note) {
            form.lstNotes->setCurrentRow(note);
            QVERIFY(form.memSecondNote->toPlainText().isEmpty());
            QCOMPARE(form.edtDisplayTime2->value(), note == 0 ? 1500 : 2500);
        }
        form.lstLanguage->setCurrentRow(2);
        // In the list, a new language's items show 0 ms and no text; the first language's time is
        // offered only in the edit field.
        QCOMPARE(Lines(form.lstNotes), (QStringList{"1) 0 ms, ", "2) 0 ms, "}));

        // A name another language has already is refused.
        form.edtLanguage->setText(QStringLiteral("english"));
        // "english" matches "English" without regard to case, so the rename is refused.
        form.btRenameLanguage->click();
        QCOMPARE(Lines(form.lstLanguage), (QStringList{"English", "Deutsch", "Suomi"}));
        form.edtLanguage->setText(QStringLiteral("Suomeksi"));
        // The count stays the same, so the second choice is kept by position and now shows the new
        // name.
        form.btRenameLanguage->click();
        QCOMPARE(Lines(form.lstLanguage), (QStringList{"English", "Deutsch", "Suomeksi"}));
        QCOMPARE(form.cmbSecondLanguage->currentText(), QStringLiteral("Suomeksi"));
        QVERIFY(form.edtLanguage->text().isEmpty());

        // Looking at the note in another language keeps what was typed.
        form.memSecondNote->setPlainText(QStringLiteral("Valitse kuva"));
        form.cmbFirstLanguage->setCurrentIndex(1);
        QCOMPARE(form.memSecondNote->toPlainText(), QStringLiteral("Valitse kuva"));

        form.lstLanguage->setCurrentRow(1);
        // Deleting "Deutsch", which the first choice showed, leaves no match by position or by
        // name, so the first choice falls back to "English". The note row is still 1 from the loop
        // above, so "Pick a photo" is shown. The typed "Valitse kuva" was never applied with
        // Modify, so the Suomeksi lines stay empty.
        form.btDeleteLanguage->click();
        QCOMPARE(Lines(form.lstLanguage), (QStringList{"English", "Suomeksi"}));
        QCOMPARE(form.Example().Languages.size(), std::size_t(2));
        QCOMPARE(form.cmbFirstLanguage->currentText(), QStringLiteral("English"));
        QCOMPARE(form.memFirstNote->toPlainText(), QStringLiteral("Pick a photo"));
        QCOMPARE(form.cmbSecondLanguage->currentText(), QStringLiteral("Suomeksi"));
        // The lines follow the language now selected, never the one deleted.
        QCOMPARE(form.lstLanguage->currentRow(), 1);
        QCOMPARE(Lines(form.lstNotes), (QStringList{"1) 0 ms, ", "2) 0 ms, "}));
    }

    // Yes saves and closes, No closes without saving, and Cancel keeps the window open with its
    // changes.
    void closingWithChanges_data() {
        QTest::addColumn<TYesNoCancel>("reply");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("savedText");

        QTest::newRow("Yes") << TYesNoCancel::Yes << true << QStringLiteral("Klicken");
        QTest::newRow("No") << TYesNoCancel::No << true << QString();
        QTest::newRow("Cancel") << TYesNoCancel::Cancel << false << QString();
    }

    // WriteTour leaves the German item empty, so the file holds "Klicken" only after a Yes reply.
    void closingWithChanges() {
        QFETCH(TYesNoCancel, reply);
        QFETCH(bool, closed);
        QFETCH(QString, savedText);
        const QString tour = QDir(Installed).filePath(QStringLiteral("tour.shw"));
        OpenWith(tour, Installed);
        TTranslateExampleForm& form = *Form;
        form.cmbSecondLanguage->setCurrentIndex(1);
        form.memSecondNote->setPlainText(QStringLiteral("Klicken"));
        form.btModify->click();
        Boxes->Reply = reply;

        form.btExit->click();
        QCOMPARE(Boxes->Texts, QStringList{AskSave});
        QCOMPARE(Boxes->Captions, QStringList{"Huebrook"});
        QCOMPARE(form.isVisible(), !closed);
        QCOMPARE(NoteInFile(tour, 0, 1).first, savedText);
        if (!closed) {
            QVERIFY(form.Modified);
            QCOMPARE(form.memSecondNote->toPlainText(), QStringLiteral("Klicken"));
            QCOMPARE(form.lstNotes->currentRow(), 0);
            // The window's own close button asks the same.
            QVERIFY(!form.close());
            QCOMPARE(Boxes->Texts.size(), 2);
        }
    }

    // An installation the user cannot write to: the example is saved under
    // its name in the user's folder, which the dialogs then start in.
    void readOnlyExamplesAreSavedToTheUsersFolder() {
        // Only the writable folder is Own; the first open dialog still starts in Installed, where
        // the file came from.
        const QString installedTour = QDir(Installed).filePath(QStringLiteral("tour.shw"));
        const QString ownTour = QDir(Own).filePath(QStringLiteral("tour.shw"));
        const QByteArray original = FileBytes(installedTour);
        OpenWith(installedTour, Own);
        TTranslateExampleForm& form = *Form;
        QCOMPARE(Asked, QStringList{"open:" + Installed});

        form.cmbSecondLanguage->setCurrentIndex(1);
        form.memSecondNote->setPlainText(QStringLiteral("Klicken Sie auf Öffnen"));
        form.btModify->click();
        form.tbSave->click();
        QVERIFY(!form.Modified);
        // The installed file keeps its bytes. The save goes under the same name into Own, and the
        // example's FileName follows it there.
        QCOMPARE(FileBytes(installedTour), original);
        QCOMPARE(NoteInFile(ownTour, 0, 1).first, QStringLiteral("Klicken Sie auf Öffnen"));
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(form.Example().FileName)), ownTour);
        QCOMPARE(form.windowTitle(), QStringLiteral("Translate Example: tour.shw"));

        // After saving to Own, both the open dialog and the save-as dialog start there.
        FileToGive.clear();
        form.tbOpen->click();
        form.tbSaveAs->click();
        QCOMPARE(Asked, (QStringList{"open:" + Installed, "open:" + Own, "save:" + Own}));
        QVERIFY(Boxes->Texts.isEmpty());
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(TTranslateExampleTest)
#include "translate_example_qtest.moc"
