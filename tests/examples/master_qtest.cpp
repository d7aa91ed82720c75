// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/MasterUnit.h"

#include "SandboxedTestMain.h"
#include "examples/ShowCom.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <string>

namespace {

// The few language texts the window and the example file show.
const QString AskSave = QStringLiteral("Save the example?");
// The %s in these texts stands for the file path. The checks replace it with the real path before
// comparing.
const QString NotExample = QStringLiteral("%s is not an example");
const QString CannotSave = QStringLiteral("Cannot save %s");
const QString CannotLoad = QStringLiteral("Cannot load %s");
// The question expected when playback started from the recorder is broken off part way.
const QString AskCut = QStringLiteral("Remove all commands after this point and continue recording?");

// Answers questions from a script, Yes once it runs out, and keeps every text.
class TScriptedBoxes : public TMessageBoxHandler {
public:
    // Every shown text is kept in order. A box that is not a question returns false. A question
    // takes the next scripted answer, or Yes when the script is empty.
    bool Answer(TMessageBoxKind kind, const QString&, const QString& text) override {
        Texts.append(text);
        if (kind != TMessageBoxKind::Question)
            return false;
        return Answers.isEmpty() || Answers.takeFirst();
    }
    QList<bool> Answers;
    QStringList Texts;
};

// The recorder window with the main window's side played by the test: each
// notification is written down, a new recording empties the example as the
// main window does, and the file dialog and the editor answer as set.
struct TRecorder {
    TScriptedBoxes Boxes;
    // Declared after Boxes, so Boxes exists before the handler that refers to it and outlives it.
    TScopedMessageBoxHandler BoxHandler{Boxes};
    TShowList Example;
    // Example is declared before Form, because the form keeps a reference to it.
    TMasterForm Form{nullptr, Example};
    QStringList Calls;
    QString FileToGive;
    // Set by a test to make a new recording or a playback fail to start, or the editor cancel.
    bool RecordingStarts = true;
    bool PlaybackStarts = true;
    bool EditorAccepts = true;
    // What the editor does to the example before it closes.
    std::function<void()> EditorChange;

    TRecorder() {
        // Continuing keeps the example. A new recording either empties the example, or stops the
        // form again when it cannot start.
        Form.OnStartRecording = [this](bool continuing) {
            Calls.append(continuing ? QStringLiteral("continue") : QStringLiteral("record"));
            if (continuing)
                return;
            if (RecordingStarts)
                Example.ClearShow();
            else
                Form.StopClick(); // image windows stayed open
        };
        Form.OnPauseRecording = [this](bool pause) { Calls.append(pause ? "pause" : "resume"); };
        Form.OnStopRecording = [this] { Calls.append(QStringLiteral("stop")); };
        // The sender tells apart playback started by this window from playback started by any
        // other widget.
        Form.OnStartPlayback = [this](QWidget* sender) {
            Calls.append(sender == &Form ? QStringLiteral("play") : QStringLiteral("play by another"));
            return PlaybackStarts;
        };
        // An empty FileToGive plays a cancelled file dialog.
        Form.AskFileName = [this](bool save) {
            Calls.append(save ? QStringLiteral("ask save") : QStringLiteral("ask open"));
            return FileToGive;
        };
        Form.RunEditor = [this] {
            Calls.append(QStringLiteral("edit"));
            if (EditorChange)
                EditorChange();
            return EditorAccepts;
        };
    }

    // Records commands as the main window would while "Record" is down.
    void Record(int commands) {
        Form.btRecord->click();
        for (int i = 0; i < commands; ++i)
            Example.AddDelay(1000 + i);
        Form.btStop->click();
        Calls.clear();
    }
};

// The buttons that can be pressed, in window order.
QString Enabled(const TMasterForm& form) {
    QStringList names;
    for (const QToolButton* button : {form.btRecord, form.btStop, form.btContinue, form.btPlay, form.btEdit,
                                      form.btOpen, form.btSave, form.btSaveAs})
        if (button->isEnabled())
            names.append(button->text());
    return names.join(QLatin1Char(' '));
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    // Empty when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TMasterTest : public QObject {
    Q_OBJECT

    QTemporaryDir LanguageFolder;
    // Rebuilt in init for every test function, so each test starts with an empty folder and a
    // fresh window and example.
    std::unique_ptr<QTemporaryDir> Folder;
    std::unique_ptr<TRecorder> Recorder;

    QString PathOf(const QString& name) const { return Folder->filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(LanguageFolder.isValid());
        // Text0 to Text47 are written, with - for every id except the four whose texts the checks
        // compare. The file is loaded once for the whole run.
        const QMap<int, QString> texts{{31, CannotLoad}, {41, NotExample}, {44, CannotSave}, {45, AskSave}};
        QByteArray ini = "[Common]\n";
        for (int i = 0; i < 48; ++i)
            ini += QStringLiteral("Text%1=%2\n").arg(i).arg(texts.value(i, QStringLiteral("-"))).toUtf8();
        QFile file(LanguageFolder.filePath(QStringLiteral("Test.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        QVERIFY(Language().LoadLanguageFile(file.fileName()));
    }

    void init() {
        Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(Folder->isValid());
        Recorder = std::make_unique<TRecorder>();
    }

    void cleanup() {
        // The recorder goes before the folder it may have written into. Afterwards no top-level
        // widget may remain, neither the form nor a message box.
        Recorder.reset();
        Folder.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void oneRowEndingAtSaveAs() {
        TMasterForm& form = Recorder->Form;
        QVERIFY(form.windowFlags().testFlag(Qt::Tool));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        int left = 0;
        for (const QToolButton* button : {form.btRecord, form.btStop, form.btContinue, form.btPlay,
                                          form.btEdit, form.btOpen, form.btSave, form.btSaveAs}) {
            // Every button sits on the recorder's row, left to right, no narrower than its size
            // hint. right() is inclusive, hence the + 1 when the last button must reach the
            // window's right edge.
            QCOMPARE(button->y(), form.btRecord->y());
            QVERIFY2(button->x() >= left, qPrintable(button->text()));
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            left = button->geometry().right();
        }
        QCOMPARE(form.btSaveAs->geometry().right() + 1, form.width());
    }

    // The whole life of a recording, checked at every step: which buttons
    // can be pressed, the caption, and what the main window was told.
    void buttonsFollowTheRecording() {
        TRecorder& recorder = *Recorder;
        TMasterForm& form = recorder.Form;
        form.show();
        // Before anything is recorded, only Record and Open can be pressed.
        QCOMPARE(Enabled(form), QStringLiteral("Record Open..."));
        QCOMPARE(form.windowTitle(), QStringLiteral("Example Master"));

        form.btRecord->click();
        QVERIFY(form.btRecord->isChecked());
        QVERIFY(form.RecorderActive);
        QCOMPARE(Enabled(form), QStringLiteral("Record Stop Edit..."));
        recorder.Example.AddDelay(1000);

        form.btStop->click();
        QVERIFY(!form.btRecord->isChecked());
        QVERIFY(!form.RecorderActive);
        QVERIFY(form.Modified);
        // Stopping with a command recorded marks the example modified. Save turns on, and the
        // caption shows Untitled.
        QCOMPARE(Enabled(form), QStringLiteral("Record Continue Play Edit... Open... Save Save as..."));
        QCOMPARE(form.windowTitle(), QStringLiteral("Example Master: Untitled"));

        recorder.FileToGive = PathOf(QStringLiteral("take.shw"));
        // The first Save asks for a name and writes the file. Modified is cleared and the caption
        // takes the file name.
        form.btSave->click();
        QVERIFY(QFile::exists(recorder.FileToGive));
        QVERIFY(!form.Modified);
        QCOMPARE(Enabled(form), QStringLiteral("Record Continue Play Edit... Open... Save as..."));
        QCOMPARE(form.windowTitle(), QStringLiteral("Example Master: take.shw"));

        form.btContinue->click();
        QVERIFY(form.btRecord->isChecked());
        QVERIFY(form.RecorderActive);
        QCOMPARE(Enabled(form), QStringLiteral("Record Stop Edit..."));
        recorder.Example.AddDelay(500);
        form.btStop->click();
        QVERIFY(form.Modified);
        QVERIFY(form.btSave->isEnabled());

        // "Save" now writes to the same file without asking for a name.
        form.btSave->click();
        QVERIFY(!form.Modified);
        TShowList saved;
        QVERIFY(saved.LoadFromFile(QFile::encodeName(recorder.FileToGive).toStdString()));
        QCOMPARE(saved.Count(), 2);

        // Only the first save asked for a name, and no message box appeared during the whole
        // sequence.
        QCOMPARE(recorder.Calls, (QStringList{"record", "stop", "ask save", "continue", "stop"}));
        QVERIFY(recorder.Boxes.Texts.isEmpty());
    }

    void recordingThatCannotStartIsStopped() {
        TRecorder& recorder = *Recorder;
        TMasterForm& form = recorder.Form;
        recorder.Record(2);
        recorder.FileToGive = PathOf(QStringLiteral("kept.shw"));
        form.btSaveAs->click();
        recorder.Calls.clear();

        // OnStartRecording then calls StopClick, as a main window that cannot start does. The stop
        // is seen as a second notification.
        recorder.RecordingStarts = false;
        form.btRecord->click();
        QCOMPARE(recorder.Calls, (QStringList{"record", "stop"}));
        QVERIFY(!form.btRecord->isChecked());
        QVERIFY(!form.RecorderActive);
        // The old commands are still there, but no longer the saved file's.
        QCOMPARE(recorder.Example.Count(), 2);
        QVERIFY(recorder.Example.FileName.empty());
        QVERIFY(form.Modified);
        QCOMPARE(Enabled(form), QStringLiteral("Record Continue Play Edit... Open... Save Save as..."));
    }

    void editPausesRecordingAndDecidesModified_data() {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("modifiedBefore");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("deleteAll");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("modified");

        // Each row gives the calls expected and the modified state after editing. Recording is
        // paused around the editor. After OK, modified is true unless every command was deleted.
        // After Cancel, the earlier state is kept: false when saved, true when unsaved.
        QTest::newRow("while recording")
            << true << true << true << false << QStringList{"pause", "edit", "resume"} << true;
        QTest::newRow("saved, OK") << false << false << true << false << QStringList{"edit"} << true;
        QTest::newRow("saved, Cancel") << false << false << false << false << QStringList{"edit"} << false;
        QTest::newRow("unsaved, Cancel") << false << true << false << false << QStringList{"edit"} << true;
        QTest::newRow("OK with every command deleted")
            << false << true << true << true << QStringList{"edit"} << false;
    }

    void editPausesRecordingAndDecidesModified() {
        QFETCH(bool, recording);
        QFETCH(bool, modifiedBefore);
        QFETCH(bool, accepted);
        QFETCH(bool, deleteAll);
        QFETCH(QStringList, calls);
        QFETCH(bool, modified);
        TRecorder& recorder = *Recorder;
        TMasterForm& form = recorder.Form;
        recorder.Record(3);
        if (!modifiedBefore) {
            recorder.FileToGive = PathOf(QStringLiteral("edited.shw"));
            form.btSaveAs->click();
        }
        if (recording)
            form.btContinue->click();
        recorder.Calls.clear();
        recorder.EditorAccepts = accepted;
        if (deleteAll)
            recorder.EditorChange = [&recorder] { recorder.Example.Clear(); };

        QVERIFY(form.btEdit->isEnabled());
        form.btEdit->click();
        QCOMPARE(recorder.Calls, calls);
        QCOMPARE(form.Modified, modified);
        // Editing does not end a recording that was running.
        QCOMPARE(form.RecorderActive, recording);
    }

    void openReplacesTheExampleOnlyWhenLoaded_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("commands");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("message");

        // A valid example replaces the four recorded commands and clears modified. A file that is
        // not an example, or is missing, leaves them, keeps modified and shows a message with the
        // path.
        QTest::newRow("example") << "other.shw" << 1 << false << QString();
        QTest::newRow("not an example") << "notes.shw" << 4 << true << NotExample;
        QTest::newRow("missing") << "gone.shw" << 4 << true << CannotLoad;
    }

    void openReplacesTheExampleOnlyWhenLoaded() {
        QFETCH(QString, file);
        QFETCH(int, commands);
        QFETCH(bool, modified);
        QFETCH(QString, message);
        TShowList other;
        other.AddDelay(100);
        QVERIFY(other.SaveToFile(QFile::encodeName(PathOf(QStringLiteral("other.shw"))).toStdString()));
        QFile notes(PathOf(QStringLiteral("notes.shw")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("bread, milk\n");
        notes.close();

        TRecorder& recorder = *Recorder;
        TMasterForm& form = recorder.Form;
        recorder.Record(4);
        // Asked to save the recording first, the user declines.
        recorder.Boxes.Answers = {false};
        recorder.FileToGive = PathOf(file);
        // Only the open dialog is called, because the declined save never asks for a name.
        form.btOpen->click();

        QCOMPARE(recorder.Calls, QStringList{"ask open"});
        QCOMPARE(recorder.Example.Count(), commands);
        QCOMPARE(form.Modified, modified);
        QCOMPARE(recorder.Boxes.Texts.value(0), AskSave);
        if (message.isEmpty()) {
            QCOMPARE(recorder.Boxes.Texts.size(), 1);
            QCOMPARE(form.windowTitle(), QStringLiteral("Example Master: other.shw"));
        } else {
            QCOMPARE(recorder.Boxes.Texts.size(), 2);
            QCOMPARE(recorder.Boxes.Texts[1], QString(message).replace(QStringLiteral("%s"), PathOf(file)));
            QCOMPARE(form.windowTitle(), QStringLiteral("Example Master: Untitled"));
        }
    }

    void openAfterYesSavesFirstAndStopsWhenThatFails() {
        TRecorder& recorder = *Recorder;
        TMasterForm& form = recorder.Form;
        // No scripted answers, so the save question gets Yes. The given path lies in a folder that
        // does not exist, so the save fails.
        recorder.Record(2);
        recorder.FileToGive = PathOf(QStringLiteral("no such folder/take.shw"));
        form.btOpen->click();
        // The save failed, so the open dialog never came and nothing was lost.
        QCOMPARE(recorder.Calls, QStringList{"ask save"});
        QCOMPARE(
            recorder.Boxes.Texts,
            (QStringList{AskSave, QString(CannotSave).replace(QStringLiteral("%s"), recorder.FileToGive)}));
        QCOMPARE(recorder.Example.Count(), 2);
        QVERIFY(form.Modified);
    }

    void closeStopsAsksAndClears_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("closed");

        // Closing while recording first stops, then asks to save. The close succeeds only if the
        // save writes the file. A failed write or a cancelled dialog keeps the window open.
        QTest::newRow("saved") << "closing.shw" << true;
        QTest::newRow("cannot be written") << "no such folder/closing.shw" << false;
        QTest::newRow("save dialog cancelled") << QString() << false;
    }

    void closeStopsAsksAndClears() {
        QFETCH(QString, file);
        QFETCH(bool, closed);
        TRecorder& recorder = *Recorder;
        TMasterForm& form = recorder.Form;
        form.show();
        form.btRecord->click();
        recorder.Example.AddDelay(700);
        recorder.Calls.clear();
        recorder.FileToGive = file.isEmpty() ? QString() : PathOf(file);

        QCOMPARE(form.close(), closed);
        QCOMPARE(recorder.Calls, (QStringList{"stop", "ask save"}));
        QCOMPARE(recorder.Boxes.Texts.value(0), AskSave);
        QVERIFY(!form.RecorderActive);
        QVERIFY(!form.btRecord->isChecked());
        QCOMPARE(form.isVisible(), !closed);
        if (closed) {
            // A successful close leaves an empty, unnamed, unmodified example, and the saved file
            // holds the one recorded command.
            QCOMPARE(recorder.Example.Count(), 0);
            QVERIFY(recorder.Example.FileName.empty());
            QVERIFY(!form.Modified);
            TShowList saved;
            QVERIFY(saved.LoadFromFile(QFile::encodeName(recorder.FileToGive).toStdString()));
            QCOMPARE(saved.Count(), 1);
        } else {
            // Neither saved nor given up: the recording stays to be saved elsewhere.
            QCOMPARE(recorder.Example.Count(), 1);
            QVERIFY(form.Modified);
            QVERIFY(form.btSaveAs->isEnabled());
        }
    }

    void closeWithoutChangesAsksNothing() {
        TRecorder& recorder = *Recorder;
        TMasterForm& form = recorder.Form;
        recorder.Record(1);
        recorder.FileToGive = PathOf(QStringLiteral("quiet.shw"));
        // Saved straight after recording, so nothing is modified when the window closes.
        form.btSaveAs->click();
        const QByteArray before = FileBytes(recorder.FileToGive);
        form.show();
        QVERIFY(form.close());
        // No question is asked and the file is left untouched, yet the example is still emptied.
        QVERIFY(recorder.Boxes.Texts.isEmpty());
        QCOMPARE(recorder.Example.Count(), 0);
        QCOMPARE(FileBytes(recorder.FileToGive), before);
    }

    void playbackEnds_data() {
        QTest::addColumn<bool>("playbackStarts");
        QTest::addColumn<bool>("aborted");
        QTest::addColumn<int>("lastCommand");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("commands");
        QTest::addColumn<bool>("recording");

        // A lastCommand of -1 means no break point. A break with Yes cuts the example to
        // lastCommand commands and continues recording, so a break at 2 leaves 2 and a break at 0
        // leaves none. No keeps all 5. Refused playback never hides the window.
        QTest::newRow("played to the end") << true << false << -1 << QList<bool>{} << 5 << false;
        QTest::newRow("stopped with Escape") << true << true << -1 << QList<bool>{} << 5 << false;
        QTest::newRow("break, cut and record on") << true << true << 2 << QList<bool>{true} << 2 << true;
        QTest::newRow("break, keep everything") << true << true << 2 << QList<bool>{false} << 5 << false;
        QTest::newRow("break at the first command") << true << true << 0 << QList<bool>{true} << 0 << true;
        QTest::newRow("playback refused") << false << false << -1 << QList<bool>{} << 5 << false;
    }

    void playbackEnds() {
        QFETCH(bool, playbackStarts);
        QFETCH(bool, aborted);
        QFETCH(int, lastCommand);
        QFETCH(QList<bool>, answers);
        QFETCH(int, commands);
        QFETCH(bool, recording);
        TRecorder& recorder = *Recorder;
        TMasterForm& form = recorder.Form;
        recorder.Record(5);
        recorder.FileToGive = PathOf(QStringLiteral("played.shw"));
        form.btSaveAs->click();
        form.show();
        recorder.Calls.clear();
        recorder.PlaybackStarts = playbackStarts;

        form.btPlay->click();
        QCOMPARE(recorder.Calls, QStringList{"play"});
        if (playbackStarts) {
            // While its own playback runs, the window is hidden and PlayFromRecorder is set.
            QVERIFY(!form.isVisible());
            QVERIFY(form.PlayFromRecorder);
            recorder.Boxes.Answers = answers;
            // Plays the main window reporting that playback ended, with the scripted answer to the
            // cut question ready.
            form.PlaybackEnded(aborted, lastCommand);
        }

        // Whatever happened, the window is back and knows the example.
        QVERIFY(form.isVisible());
        QVERIFY(!form.PlayFromRecorder);
        QCOMPARE(recorder.Boxes.Texts, answers.isEmpty() ? QStringList{} : QStringList{AskCut});
        QCOMPARE(recorder.Example.Count(), commands);
        QCOMPARE(form.btRecord->isChecked(), recording);
        QCOMPARE(form.RecorderActive, recording);
        QCOMPARE(recorder.Calls, recording ? (QStringList{"play", "continue"}) : QStringList{"play"});
        // Only a cut that leaves commands marks the example modified. Cutting to none leaves
        // nothing to save.
        QCOMPARE(form.Modified, recording && commands > 0);
        QCOMPARE(form.btStop->isEnabled(), recording);
        // Play is on only when not recording and there is something to play.
        QCOMPARE(form.btPlay->isEnabled(), !recording && commands > 0);
    }

    void playbackOfAnotherWindowIsNotOurs() {
        TRecorder& recorder = *Recorder;
        TMasterForm& form = recorder.Form;
        recorder.Record(3);
        // PlayFromRecorder was never set, so this end of playback is ignored. The window is not
        // shown, nothing is asked and the example is kept.
        form.PlaybackEnded(true, 1);
        QVERIFY(!form.isVisible());
        QVERIFY(recorder.Boxes.Texts.isEmpty());
        QCOMPARE(recorder.Example.Count(), 3);
    }

    void showBesideTheMainWindow() {
        TMasterForm& form = Recorder->Form;
        form.ShowBeside(100, 800, 700);
        QVERIFY(form.isVisible());
        const QRect frame = form.frameGeometry();
        // The frame is placed with left = 100 + 800 - width + 2 and top = 700 - 2 - height. For a
        // frame 400 by 60, that gives left 502 and top 638.
        QCOMPARE(frame.left(), 100 + 800 - frame.width() + 2);
        QCOMPARE(frame.top(), 700 - 2 - frame.height());
        // Already visible: it stays where the user may have moved it.
        form.move(10, 10);
        // ShowBeside on an already visible window does not move it.
        form.ShowBeside(100, 800, 700);
        QCOMPARE(form.pos(), QPoint(10, 10));
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(TMasterTest)
#include "master_qtest.moc"
