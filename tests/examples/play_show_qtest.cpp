// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/PlayShow.h"

#include "RecordingBoxes.h"
#include "SandboxedTestMain.h"
#include "examples/Glide.h"
#include "examples/ShowCom.h"
#include "lang/LanguageUnit.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

namespace {

// What the main window hands the dialog, with the open dialog and the start
// of playback replaced: the user's choice of files is given beforehand, and
// "playing" records which file the shared example held when it started.
struct TPlayer {
    // Collects the text of each message box the dialog raises, in order; tests count these texts
    // and check that each one names the refused file.
    TRecordingBoxes Boxes;
    // Takes Boxes by reference, so it must be declared after Boxes. Members are destroyed in
    // reverse order, so the handler goes before the boxes it writes to.
    TScopedMessageBoxHandler BoxHandler{Boxes};
    TShowList Example;
    int Speed = DefaultPlaybackSpeed;
    // Members are built in declaration order, and the dialog is handed Example and Speed, so it
    // must come after both. The tests later change Speed and read Example to see what the dialog
    // did.
    TPlayShowDlg Dialog{nullptr, Example, Speed};
    QStringList Chosen;
    // One bare file name for each playback the dialog started, in start order. A name repeats when
    // a cyclic run comes round again.
    QStringList Played;
    // The bare name of a file whose playback the user declines.
    QString Declined;

    TPlayer() {
        // Keeps the pause between files in Play All at 1, so the QTRY waits in playAll see each
        // next file start soon.
        Dialog.PauseBetweenFiles = 1;
        // The dialog asks for files only through this hook, so Open fills Chosen before clicking
        // the button.
        Dialog.AskFileNames = [this] { return Chosen; };
        // Returning false stands for the user refusing to play that file.
        // fileThatFailsPlaysNothing expects no message box in that case.
        Dialog.OnPlay = [this] {
            const QString name =
                QFileInfo(QFile::decodeName(QByteArray::fromStdString(Example.FileName))).fileName();
            if (name == Declined)
                return false;
            // Playback needs the commands, not only the header the list was built from.
            Played.append(Example.Count() > 0 ? name : name + QStringLiteral(" (header only)"));
            return true;
        };
    }
};

} // namespace

// init gives each test a fresh temporary folder of sample files and a fresh player. cleanup tears
// both down and checks that no window is left behind.
class TPlayShowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> Folder;
    std::unique_ptr<TPlayer> Player;

    // Every name the tests use resolves inside the per-test temporary folder.
    QString PathOf(const QString& name) const { return Folder->filePath(name); }

    // Writes a loadable example with one language and a single 100 delay command. That command is
    // why a loaded example reports Count() 1. An empty title makes the list show the bare file
    // name.
    void WriteExample(const QString& name, const std::string& title) {
        TShowList show;
        show.Header.SetTitle(title);
        show.AddLanguage("English");
        show.AddDelay(100);
        // QVERIFY in a helper records the failure and returns only from the helper; the calling
        // test carries on.
        QVERIFY(show.SaveToFile(QFile::encodeName(PathOf(name)).toStdString()));
    }

    // Writes raw bytes, replacing anything already there. It is used for files that carry the
    // example extension but are not valid examples.
    void WriteBytes(const QString& name, const QByteArray& bytes) {
        QFile file(PathOf(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Chooses the files in the open dialog and confirms.
    void Open(const QStringList& names) {
        // Cleared first so names from an earlier choice never carry over into this one.
        Player->Chosen.clear();
        for (const QString& name : names)
            Player->Chosen.append(PathOf(name));
        // The click reads Chosen and rebuilds the list before it returns, so callers check the
        // results right away.
        Player->Dialog.btOpen->click();
    }

    // The end of a playback the main window started on its own, not through
    // the dialog: it must neither empty the example nor start a file.
    void CheckForeignEndIgnored() {
        // Loads harbour.shw first so the example holds one command. The check can then tell
        // whether the dialog emptied it.
        TPlayer& player = *Player;
        const bool wasVisible = player.Dialog.isVisible();
        const QStringList played = player.Played;
        QVERIFY(player.Example.LoadFromFile(
            QFile::encodeName(PathOf(QStringLiteral("harbour.shw"))).toStdString()));
        // Callers reach this only when the dialog has no playback of its own running. Nothing it
        // started is waiting for this end.
        player.Dialog.PlaybackEnded(false);
        // Gives any queued start of a next file time to fire before the checks.
        QTest::qWait(30);
        QCOMPARE(player.Played, played);
        QCOMPARE(player.Example.Count(), 1);
        QCOMPARE(player.Dialog.isVisible(), wasVisible);
    }

private slots:
    void initTestCase() {
        // Loaded once for the whole run; the English window title compared below comes from this
        // file.
        QVERIFY(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
    }

    void init() {
        // A new folder per test keeps files a test removes or overwrites from reaching the next
        // test.
        Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(Folder->isValid());
        WriteExample(QStringLiteral("sunset.shw"), "Sunset over the lake");
        WriteExample(QStringLiteral("plain.shw"), "");
        WriteExample(QStringLiteral("harbour.shw"), "Harbour");
        // The open dialog offers every *.shw, examples or not.
        WriteBytes(QStringLiteral("notes.shw"), "shopping list: bread, milk\n");
        QFile sunset(PathOf(QStringLiteral("sunset.shw")));
        QVERIFY(sunset.open(QIODevice::ReadOnly));
        // cut.shw is the first 40 bytes of a valid example, a damaged file that still begins like
        // one.
        WriteBytes(QStringLiteral("cut.shw"), sunset.read(40));
        Player = std::make_unique<TPlayer>();
    }

    void cleanup() {
        // The player goes first so the dialog is destroyed before the files it listed. Any window
        // a test left open then fails the check below.
        Player.reset();
        Folder.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // Checks the tool window's title and flags. Wherever the window was last moved, showing it
    // again centres it on the primary screen.
    void toolWindowCentredOnScreen() {
        TPlayShowDlg& dialog = Player->Dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Play Example"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Wherever it was left, it comes up in the middle.
        dialog.move(0, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Centred give or take the frame the window system adds around it.
        const QPoint offset =
            dialog.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // The window system's decoration. For example, a frame 2 wide and 30 high allows the
        // centre to be off by up to 3 and 31.
        const QSize frame = dialog.frameGeometry().size() - dialog.size();
        QVERIFY2(qAbs(offset.x()) <= frame.width() + 1 && qAbs(offset.y()) <= frame.height() + 1,
                 qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
    }

    void listsTheChosenExamples_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("lines");
        // The files an error box was shown for; they are left out of the list.
        QTest::addColumn<QStringList>("refused");

        // A titled example is listed as "name - title"; an untitled one by its name alone.
        const QString sunset = QStringLiteral("sunset.shw - Sunset over the lake");
        QTest::newRow("titled and untitled")
            << QStringList{"sunset.shw", "plain.shw"} << QStringList{sunset, "plain.shw"} << QStringList{};
        QTest::newRow("not an example between two")
            << QStringList{"sunset.shw", "notes.shw", "harbour.shw"}
            << QStringList{sunset, "harbour.shw - Harbour"} << QStringList{"notes.shw"};
        QTest::newRow("damaged") << QStringList{"cut.shw", "plain.shw"} << QStringList{"plain.shw"}
                                 << QStringList{"cut.shw"};
        // gone.shw is never written, so this row covers a file that is missing when the list is
        // read.
        QTest::newRow("gone before it was read")
            << QStringList{"gone.shw", "plain.shw"} << QStringList{"plain.shw"} << QStringList{"gone.shw"};
        QTest::newRow("nothing usable")
            << QStringList{"notes.shw"} << QStringList{} << QStringList{"notes.shw"};
    }

    void listsTheChosenExamples() {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, refused);
        TPlayer& player = *Player;
        TPlayShowDlg& dialog = player.Dialog;
        dialog.show();
        // A second choice replaces the first list entirely.
        Open({QStringLiteral("harbour.shw")});
        QCOMPARE(dialog.lstFileNames->count(), 1);
        Open(chosen);

        QStringList shown;
        for (int row = 0; row < dialog.lstFileNames->count(); ++row)
            shown.append(dialog.lstFileNames->item(row)->text());
        QCOMPARE(shown, lines);
        QStringList kept;
        for (const QString& name : chosen)
            if (!refused.contains(name))
                kept.append(PathOf(name));
        // FileNames keeps full paths in chosen order, leaving out refused files; the list lines
        // match it row for row.
        QCOMPARE(dialog.FileNames, kept);
        // The first line is selected after listing; with nothing listed, no row is selected.
        QCOMPARE(dialog.lstFileNames->currentRow(), lines.isEmpty() ? -1 : 0);
        QCOMPARE(dialog.btPlayOne->isEnabled(), !lines.isEmpty());
        QCOMPARE(dialog.btPlayAll->isEnabled(), !lines.isEmpty());

        // One box per refused file, in the order chosen, each naming its file.
        QCOMPARE(player.Boxes.Texts.size(), refused.size());
        for (qsizetype i = 0; i < refused.size(); ++i)
            QVERIFY2(player.Boxes.Texts[i].contains(refused[i]), qPrintable(player.Boxes.Texts[i]));
    }

    void cancelledOpenKeepsTheList() {
        TPlayShowDlg& dialog = Player->Dialog;
        Open({QStringLiteral("sunset.shw"), QStringLiteral("plain.shw")});
        dialog.lstFileNames->setCurrentRow(1);
        // An empty choice must keep the two files and the second-row selection made above.
        Open({});
        QCOMPARE(dialog.lstFileNames->count(), 2);
        QCOMPARE(dialog.FileNames.size(), 2);
        QCOMPARE(dialog.lstFileNames->currentRow(), 1);
    }

    void playButtonsNeedASelectedFile() {
        TPlayShowDlg& dialog = Player->Dialog;
        dialog.show();
        QVERIFY(!dialog.btPlayOne->isEnabled());
        QVERIFY(!dialog.btPlayAll->isEnabled());
        // With an empty list, Play All does nothing: the dialog stays up and no Play All run
        // begins.
        dialog.btPlayAll->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.PlayAllMode);

        Open({QStringLiteral("sunset.shw")});
        QVERIFY(dialog.btPlayOne->isEnabled());
        QVERIFY(dialog.btPlayAll->isEnabled());
        // Losing the selection disables both play buttons again.
        dialog.lstFileNames->setCurrentRow(-1);
        QVERIFY(!dialog.btPlayOne->isEnabled());
        QVERIFY(!dialog.btPlayAll->isEnabled());
    }

    void speedBoxWritesAndShowsTheSetting() {
        TPlayer& player = *Player;
        TPlayShowDlg& dialog = player.Dialog;
        player.Speed = 7;
        dialog.show();
        QCOMPARE(dialog.edtSpeed->value(), 7);
        dialog.edtSpeed->setValue(12);
        QCOMPARE(player.Speed, 12);
        // Values past either end of the box reach the setting as MaxPlaybackSpeed or
        // MinPlaybackSpeed.
        dialog.edtSpeed->setValue(25);
        QCOMPARE(player.Speed, MaxPlaybackSpeed);
        dialog.edtSpeed->setValue(0);
        QCOMPARE(player.Speed, MinPlaybackSpeed);

        // Page Up and Page Down change the speed while the dialog is hidden.
        dialog.hide();
        // The setting changes while the dialog is hidden. Showing the dialog must load 15 into the
        // box without writing a different value back.
        player.Speed = 15;
        dialog.show();
        QCOMPARE(dialog.edtSpeed->value(), 15);
        QCOMPARE(player.Speed, 15);
    }

    void playOneThenBack_data() {
        QTest::addColumn<bool>("aborted");
        QTest::newRow("played to the end") << false;
        QTest::newRow("stopped by the user") << true;
    }

    // Plays the selected middle file alone. It checks that the dialog hides while playing and
    // comes back with an empty example whether the playback ran out or was stopped.
    void playOneThenBack() {
        QFETCH(bool, aborted);
        TPlayer& player = *Player;
        TPlayShowDlg& dialog = player.Dialog;
        Open({QStringLiteral("sunset.shw"), QStringLiteral("plain.shw"), QStringLiteral("harbour.shw")});
        dialog.show();
        dialog.lstFileNames->setCurrentRow(1);
        dialog.btPlayOne->click();
        QCOMPARE(player.Played, QStringList{"plain.shw"});
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.StartedHere);
        QVERIFY(!dialog.PlayAllMode);

        // Stands in for the end of the playback this dialog started; StartedHere is what lets it
        // act on the end.
        dialog.PlaybackEnded(aborted);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.StartedHere);
        QCOMPARE(player.Example.Count(), 0);
        QVERIFY(player.Example.Header.TitleText().empty());
        // Waits long enough for a wrongly queued next file to start; Play One must start nothing
        // more.
        QTest::qWait(30);
        QCOMPARE(player.Played, QStringList{"plain.shw"});
        CheckForeignEndIgnored();
    }

    void playAll_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("cyclic");
        // Removed after the list was built, before "Play All".
        QTest::addColumn<QString>("vanished");
        QTest::addColumn<QString>("declined");
        // How each playback ends, in order: true when the user stopped it.
        QTest::addColumn<QList<bool>>("ends");
        QTest::addColumn<QStringList>("played");

        const QStringList three{"sunset.shw", "plain.shw", "harbour.shw"};
        QTest::newRow("each once") << three << false << QString() << QString()
                                   << QList<bool>{false, false, false} << three;
        QTest::newRow("not an example skipped")
            << QStringList{"sunset.shw", "notes.shw", "harbour.shw"} << false << QString() << QString()
            << QList<bool>{false, false} << QStringList{"sunset.shw", "harbour.shw"};
        QTest::newRow("stopped by the user")
            << three << false << QString() << QString() << QList<bool>{false, true}
            << QStringList{"sunset.shw", "plain.shw"};
        QTest::newRow("cyclic until stopped")
            << QStringList{"sunset.shw", "plain.shw"} << true << QString() << QString()
            << QList<bool>{false, false, false, false, true}
            << QStringList{"sunset.shw", "plain.shw", "sunset.shw", "plain.shw", "sunset.shw"};
        QTest::newRow("cyclic over one file")
            << QStringList{"plain.shw"} << true << QString() << QString() << QList<bool>{false, false, true}
            << QStringList{"plain.shw", "plain.shw", "plain.shw"};
        QTest::newRow("cyclic stopped on the last file")
            << three << true << QString() << QString() << QList<bool>{false, false, true} << three;
        // plain.shw vanishes after listing: sunset.shw plays, then a box names plain.shw and the
        // run stops without reaching harbour.shw.
        QTest::newRow("file gone on the way") << three << false << QStringLiteral("plain.shw") << QString()
                                              << QList<bool>{false} << QStringList{"sunset.shw"};
        // Even a cyclic run stops at the first file the user declines.
        QTest::newRow("declined on the way") << three << true << QString() << QStringLiteral("plain.shw")
                                             << QList<bool>{false} << QStringList{"sunset.shw"};
    }

    void playAll() {
        QFETCH(QStringList, chosen);
        QFETCH(bool, cyclic);
        QFETCH(QString, vanished);
        QFETCH(QString, declined);
        QFETCH(QList<bool>, ends);
        QFETCH(QStringList, played);
        TPlayer& player = *Player;
        TPlayShowDlg& dialog = player.Dialog;
        Open(chosen);
        // Boxes shown while listing, such as the one for notes.shw, are counted here so only boxes
        // raised during playback are compared at the end.
        const qsizetype boxesWhileListing = player.Boxes.Texts.size();
        if (!vanished.isEmpty())
            QVERIFY(QFile::remove(PathOf(vanished)));
        player.Declined = declined;
        dialog.chbCyclic->setChecked(cyclic);
        dialog.show();
        // Play All starts at the first file whichever line is selected.
        dialog.lstFileNames->setCurrentRow(dialog.lstFileNames->count() - 1);
        dialog.btPlayAll->click();

        for (qsizetype i = 0; i < ends.size(); ++i) {
            // The next file starts after the pause between files, so the test waits for the start
            // count to grow instead of checking at once.
            QTRY_COMPARE(player.Played.size(), i + 1);
            QVERIFY(!dialog.isVisible());
            dialog.PlaybackEnded(ends[i]);
        }
        // Nothing playing any more must never leave the dialog hidden.
        QTRY_VERIFY(dialog.isVisible());
        QTest::qWait(30);
        QCOMPARE(player.Played, played);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.PlayAllMode);
        QVERIFY(!dialog.StartedHere);
        // A vanished file adds exactly one box, naming it; every other row adds none.
        QCOMPARE(player.Boxes.Texts.size(), boxesWhileListing + (vanished.isEmpty() ? 0 : 1));
        if (!vanished.isEmpty())
            QVERIFY2(player.Boxes.Texts.last().contains(vanished), qPrintable(player.Boxes.Texts.last()));
        CheckForeignEndIgnored();
    }

    void fileThatFailsPlaysNothing_data() {
        QTest::addColumn<bool>("playAll");
        QTest::addColumn<QString>("failure");
        // Six rows: each failure once for each button, such as "Play All, declined".
        for (bool playAll : {false, true}) {
            const char* button = playAll ? "Play All" : "Play One";
            QTest::addRow("%s, file gone", button) << playAll << QStringLiteral("gone");
            QTest::addRow("%s, no longer an example", button) << playAll << QStringLiteral("replaced");
            QTest::addRow("%s, declined", button) << playAll << QStringLiteral("declined");
        }
    }

    void fileThatFailsPlaysNothing() {
        QFETCH(bool, playAll);
        QFETCH(QString, failure);
        TPlayer& player = *Player;
        TPlayShowDlg& dialog = player.Dialog;
        const QString first = QStringLiteral("sunset.shw");
        // sunset.shw is on the first line, selected after listing, so both buttons try it first.
        Open({first, QStringLiteral("plain.shw")});
        if (failure == QLatin1String("gone"))
            QVERIFY(QFile::remove(PathOf(first)));
        else if (failure == QLatin1String("replaced"))
            WriteBytes(first, "shopping list: bread, milk\n");
        else
            player.Declined = first;
        dialog.show();
        (playAll ? dialog.btPlayAll : dialog.btPlayOne)->click();

        // A failing first file ends Play All as well: plain.shw is never tried.
        QVERIFY(player.Played.isEmpty());
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.StartedHere);
        QVERIFY(!dialog.PlayAllMode);
        // Declining is the user's own choice and raises no box. A missing or replaced file raises
        // one box naming it.
        if (failure == QLatin1String("declined")) {
            QVERIFY(player.Boxes.Texts.isEmpty());
        } else {
            QCOMPARE(player.Boxes.Texts.size(), 1);
            QVERIFY2(player.Boxes.Texts[0].contains(first), qPrintable(player.Boxes.Texts[0]));
        }
        CheckForeignEndIgnored();
    }

    void endOfAnotherPlaybackIsIgnored() {
        // The end of another playback is checked with the dialog hidden and again with it shown.
        Open({QStringLiteral("sunset.shw")});
        CheckForeignEndIgnored();
        Player->Dialog.show();
        CheckForeignEndIgnored();
    }
};

// Q_OBJECT in a .cpp file needs the moc output included on the line after this.
HUEBROOK_SANDBOXED_TEST_MAIN(TPlayShowTest)
#include "play_show_qtest.moc"
