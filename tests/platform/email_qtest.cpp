// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Email.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "SandboxedTestMain.h"

using namespace platform;

namespace {

// Stands in for xdg-email on the search path: records its arguments, each
// ended by a NUL so that line breaks inside them survive, and exits with the
// status it was given. It uses shell built-ins only, so the search path may
// hold nothing but its folder.
class TStandIn {
public:
    // Builds three folders under the temporary root. bin holds the script and becomes the whole
    // search path. empty is a search path with no xdg-email in it. files/sub lets a "sub/../"
    // attachment path resolve, and lets a folder be offered as an attachment.
    TStandIn() {
        QDir(Root.path()).mkpath(QStringLiteral("bin"));
        QDir(Root.path()).mkpath(QStringLiteral("empty"));
        QDir(Root.path()).mkpath(QStringLiteral("files/sub"));
    }

    QString BinFolder() const { return Root.filePath(QStringLiteral("bin")); }
    QString EmptyFolder() const { return Root.filePath(QStringLiteral("empty")); }
    QString FilesFolder() const { return Root.filePath(QStringLiteral("files")); }
    QString ScriptPath() const { return Root.filePath(QStringLiteral("bin/xdg-email")); }
    // The script can be made to wait until this file exists, so a test can hold a send open while
    // it checks what happens in the meantime.
    QString GatePath() const { return Root.filePath(QStringLiteral("gate")); }

    // beforeExit runs after the arguments are recorded.
    void Install(int status, const QString& beforeExit = {}) const {
        // Truncate makes a second Install replace the script rather than append to it. For
        // example, Install(2) writes a script that records its arguments, runs nothing extra and
        // ends with "exit 2".
        QFile script(ScriptPath());
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1'\n%2\nexit %3\n")
                         .arg(RecordPath(), beforeExit, QString::number(status))
                         .toUtf8());
        script.close();
        // The script is executable by its owner only. Tests that want it unrunnable clear ExeOwner
        // again after this.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Waits, up to ten seconds, until the gate file appears.
    QString WaitForGate(const QString& sleepProgram) const {
        // Makes at most 500 rounds of 0.02 seconds, which gives the ten seconds. sleep is named by
        // its full path because the search path holds only the bin folder, which has no sleep in
        // it.
        return QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 500 ]; do '%2' 0.02; i=$((i+1)); done")
            .arg(GatePath(), sleepProgram);
    }
    // Creating the file is enough to release a waiting script. QFile closes it when it leaves
    // scope, and the file stays empty.
    void OpenGate() const {
        QFile gate(GatePath());
        QVERIFY(gate.open(QIODevice::WriteOnly));
    }

    QString File(const QString& name) const { return QDir(FilesFolder()).filePath(name); }
    void CreateFile(const QString& name) const {
        QFile file(File(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two bytes, so each attachment is a regular file that exists and can be read.
        file.write("BM");
    }

    // The record file is written as the script's first step, so it exists only once xdg-email has
    // actually been started.
    bool Ran() const { return QFile::exists(RecordPath()); }
    // Returns an empty list when the script never ran. The final NUL is chopped so that split adds
    // no empty last entry: "a\0b\0" becomes "a\0b", which gives ["a", "b"].
    QStringList Arguments() const {
        QFile record(RecordPath());
        if (!record.open(QIODevice::ReadOnly))
            return {};
        QByteArray data = record.readAll();
        if (data.endsWith('\0'))
            data.chop(1);
        QStringList arguments;
        for (const QByteArray& argument : data.split('\0'))
            arguments << QString::fromUtf8(argument);
        return arguments;
    }

private:
    QString RecordPath() const { return Root.filePath(QStringLiteral("arguments")); }

    QTemporaryDir Root;
};

// A name with spaces, which must reach xdg-email as one argument.
const QString HolidayPhoto = QStringLiteral("holiday photo 2001.bmp");
// Non-ASCII letters, to check that paths reach the script as UTF-8 unchanged.
const QString LakePhoto = QStringLiteral("Straße über Ærø.jpg");
// Stands for the folder of the attachments in expected command lines.
const QString FilesMark = QStringLiteral("<files>");

} // namespace

class EmailTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once per test object. The real search path is saved before init narrows it. sleep is
    // looked up now, while it can still be found.
    void initTestCase() {
        SavedPath = qgetenv("PATH");
        SleepProgram = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!SleepProgram.isEmpty());
    }

    void init() {
        StandIn = std::make_unique<TStandIn>();
        StandIn->CreateFile(HolidayPhoto);
        StandIn->CreateFile(LakePhoto);
        qputenv("PATH", QFile::encodeName(StandIn->BinFolder()));
    }

    void cleanup() {
        qputenv("PATH", SavedPath);
        StandIn.reset();
    }

    void commandLine_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("cc");
        QTest::addColumn<QStringList>("bcc");
        QTest::addColumn<QStringList>("recipients");
        QTest::addColumn<QStringList>("attachments");
        QTest::addColumn<QStringList>("expected");

        const QString files = FilesMark + QLatin1Char('/');
        // Empty subject, body and address lists add no options. Only --utf8 and the attachment
        // remain.
        QTest::newRow("one attachment, as the program sends")
            << QString() << QString() << QStringList() << QStringList() << QStringList()
            << QStringList{HolidayPhoto} << QStringList{"--utf8", "--attach", files + HolidayPhoto};
        // The expected order is --utf8, subject, body, each cc, each bcc, each attachment, and the
        // plain recipients last. A line break inside the body stays part of a single argument.
        const QStringList everyField{"--utf8",
                                     "--subject",
                                     "Lake Constance, 2001",
                                     "--body",
                                     "Two pictures\nfrom the lake.",
                                     "--cc",
                                     "anna@example.org",
                                     "--cc",
                                     "ben@example.org",
                                     "--bcc",
                                     "archive@example.org",
                                     "--attach",
                                     files + HolidayPhoto,
                                     "--attach",
                                     files + LakePhoto,
                                     "carla@example.org",
                                     "dirk@example.net"};
        QTest::newRow("every field") << "Lake Constance, 2001"
                                     << "Two pictures\nfrom the lake."
                                     << QStringList{"anna@example.org", "ben@example.org"}
                                     << QStringList{"archive@example.org"}
                                     << QStringList{"carla@example.org", "dirk@example.net"}
                                     << QStringList{HolidayPhoto, LakePhoto} << everyField;
        // The cut may not split the sun in two halves of a surrogate pair.
        const QString sunrise = QStringLiteral("\U0001F305");
        // 254 letters plus the sun make 255 characters but 256 UTF-16 units. The expected subject
        // keeps the whole sun and drops "tail", so the limit counts characters rather than code
        // units.
        QTest::newRow("subject cut to 255 characters")
            << QString(254, QLatin1Char('s')) + sunrise + QStringLiteral("tail") << QString() << QStringList()
            << QStringList() << QStringList() << QStringList()
            << QStringList{"--utf8", "--subject", QString(254, QLatin1Char('s')) + sunrise};
        // The attachment is expected as the cleaned absolute path, with "sub/.." folded away.
        QTest::newRow("attachment path made full")
            << QString() << QString() << QStringList() << QStringList() << QStringList()
            << QStringList{"sub/../" + LakePhoto} << QStringList{"--utf8", "--attach", files + LakePhoto};
    }

    void commandLine() {
        QFETCH(QString, subject);
        QFETCH(QString, text);
        QFETCH(QStringList, cc);
        QFETCH(QStringList, bcc);
        QFETCH(QStringList, recipients);
        QFETCH(QStringList, attachments);
        QFETCH(QStringList, expected);
        // Exit status 0, so only the command line is under test here.
        StandIn->Install(0);

        TEmail email;
        // Availability is settled when the email is created, and the script is on the search path
        // at that moment.
        QVERIFY(email.MapiAvail());
        email.Subject = subject;
        email.Text = text;
        email.CC = cc;
        email.Bcc = bcc;
        email.Recipient = recipients;
        for (const QString& name : attachments)
            email.Attachment << StandIn->File(name);
        // Send returns only after the script has finished, so Sending is false once it returns.
        QCOMPARE(email.Send(), MapiSuccess);
        QVERIFY(!email.Sending());

        // The expected lists use the <files> mark because the temporary folder differs on every
        // run.
        expected.replaceInStrings(FilesMark, StandIn->FilesFolder());
        QCOMPARE(StandIn->Arguments(), expected);
    }

    // Maps the script's exit status to a result. Status 2 gives AttachmentNotFound and status 5
    // gives AttachmentOpenFailure. Every other status shown, including the undocumented 9, gives
    // Failure.
    void exitStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("beforeExit");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<int>("expected");

        QTest::newRow("0 success") << 0 << QString() << true << MapiSuccess;
        QTest::newRow("1 syntax error") << 1 << QString() << true << MapiFailure;
        QTest::newRow("2 file missing") << 2 << QString() << true << MapiAttachmentNotFound;
        QTest::newRow("3 tool missing") << 3 << QString() << true << MapiFailure;
        QTest::newRow("4 action failed") << 4 << QString() << true << MapiFailure;
        QTest::newRow("5 file unreadable") << 5 << QString() << true << MapiAttachmentOpenFailure;
        QTest::newRow("undocumented status") << 9 << QString() << true << MapiFailure;
        // The script records its arguments and then kills itself, so its "exit 0" is never
        // reached. A process ended by a signal must count as a failure even though no error status
        // was returned.
        QTest::newRow("killed") << 0 << QStringLiteral("kill -9 $$") << true << MapiFailure;
        QTest::newRow("no longer executable") << 0 << QString() << false << MapiFailure;
    }

    void exitStatus() {
        QFETCH(int, status);
        QFETCH(QString, beforeExit);
        QFETCH(bool, executable);
        QFETCH(int, expected);
        StandIn->Install(status, beforeExit);

        TEmail email;
        // Availability is checked while the script can still run, so the "no longer executable"
        // row tests Send itself rather than the availability check.
        QVERIFY(email.MapiAvail());
        if (!executable)
            QVERIFY(QFile::setPermissions(StandIn->ScriptPath(), QFile::ReadOwner | QFile::WriteOwner));
        email.Attachment << StandIn->File(HolidayPhoto);
        QCOMPARE(email.Send(), expected);
        // A script that cannot be run has recorded nothing, so Ran must match executable.
        QCOMPARE(StandIn->Ran(), executable);
        QVERIFY(!email.Sending());
    }

    // Messages that cannot go are refused before xdg-email runs.
    void refusedBeforeStart_data() {
        QTest::addColumn<QStringList>("attachments");
        QTest::addColumn<QStringList>("recipients");
        QTest::addColumn<QStringList>("cc");
        QTest::addColumn<QStringList>("bcc");
        QTest::addColumn<int>("expected");

        // One good attachment does not save the message: a single missing file refuses the whole
        // send.
        QTest::newRow("missing attachment after a present one")
            << QStringList{HolidayPhoto, "gone.bmp"} << QStringList() << QStringList() << QStringList()
            << MapiAttachmentNotFound;
        QTest::newRow("folder as attachment") << QStringList{"sub"} << QStringList() << QStringList()
                                              << QStringList() << MapiAttachmentNotFound;
        // An address starting with "--" would be read as an option by xdg-email, so it is refused
        // as an unknown recipient.
        QTest::newRow("recipient that reads as an option")
            << QStringList{HolidayPhoto} << QStringList{"--attach", "/etc/passwd"} << QStringList()
            << QStringList() << MapiUnknownRecipient;
        // A whole mailto address could carry its own parameters, so it is refused rather than
        // passed on.
        QTest::newRow("recipient that is a whole mailto address")
            << QStringList{HolidayPhoto} << QStringList{"mailto:anna@example.org?attach=/etc/passwd"}
            << QStringList() << QStringList() << MapiUnknownRecipient;
        QTest::newRow("recipient without host") << QStringList{HolidayPhoto} << QStringList{"anna"}
                                                << QStringList() << QStringList() << MapiUnknownRecipient;
        QTest::newRow("empty copy address") << QStringList{HolidayPhoto} << QStringList() << QStringList{""}
                                            << QStringList() << MapiUnknownRecipient;
        // A line break in an address could add header lines to the mail, so the address is
        // refused.
        QTest::newRow("line break in blind copy address")
            << QStringList{HolidayPhoto} << QStringList() << QStringList()
            << QStringList{"anna@example.org\nBcc: ben@example.org"} << MapiUnknownRecipient;
    }

    void refusedBeforeStart() {
        QFETCH(QStringList, attachments);
        QFETCH(QStringList, recipients);
        QFETCH(QStringList, cc);
        QFETCH(QStringList, bcc);
        QFETCH(int, expected);
        StandIn->Install(0);

        TEmail email;
        for (const QString& name : attachments)
            email.Attachment << StandIn->File(name);
        email.Recipient = recipients;
        email.CC = cc;
        email.Bcc = bcc;
        QCOMPARE(email.Send(), expected);
        // The script never recorded anything, which shows that the refusal came before any process
        // was started.
        QVERIFY(!StandIn->Ran());
    }

    // Availability does not follow later changes to the search path until Recheck is called.
    void availabilityIsDecidedAtCreationAndOnRecheck() {
        StandIn->Install(0);
        TEmail email;
        email.Attachment << StandIn->File(HolidayPhoto);
        QVERIFY(email.MapiAvail());

        // The search path now points at a folder without xdg-email, yet the answer cached at
        // creation stands.
        qputenv("PATH", QFile::encodeName(StandIn->EmptyFolder()));
        QVERIFY(email.MapiAvail());
        email.Recheck();
        QVERIFY(!email.MapiAvail());
        // Once the email knows xdg-email is gone, Send fails without starting anything.
        QCOMPARE(email.Send(), MapiFailure);
        QVERIFY(!StandIn->Ran());

        // A file of that name that cannot be run does not count.
        qputenv("PATH", QFile::encodeName(StandIn->BinFolder()));
        QVERIFY(QFile::setPermissions(StandIn->ScriptPath(), QFile::ReadOwner | QFile::WriteOwner));
        // A fresh email looks again and finds a script it cannot run.
        QVERIFY(!TEmail().MapiAvail());
    }

    // The script waits on the gate, which only the timer opens. The timer can fire only if Send
    // keeps handling events while it waits. Otherwise the script would give up after ten seconds,
    // and ticked would still be false when checked.
    void sendKeepsEventsFlowingAndRefusesASecondSend() {
        StandIn->Install(0, StandIn->WaitForGate(SleepProgram));
        TEmail email;
        email.Attachment << StandIn->File(HolidayPhoto);
        bool ticked = false;
        bool sendingMeanwhile = false;
        int secondResult = -1;
        // Using &email as context ties the lambda to the email, so it is dropped if the email is
        // destroyed first.
        QTimer::singleShot(0, &email, [&] {
            ticked = true;
            sendingMeanwhile = email.Sending();
            // A second Send while the first is still running must be refused at once with
            // MapiFailure.
            secondResult = email.Send();
            StandIn->OpenGate();
        });
        QCOMPARE(email.Send(), MapiSuccess);
        QVERIFY(ticked);
        QVERIFY(sendingMeanwhile);
        QCOMPARE(secondResult, MapiFailure);
        QVERIFY(!email.Sending());
        QCOMPARE(StandIn->Arguments(), (QStringList{"--utf8", "--attach", StandIn->File(HolidayPhoto)}));
    }

    // SendAsync returns before the result is known. Destroying the email while the script waits on
    // the gate reports MapiUserAbort exactly once. The gate is never opened.
    void destroyingGivesUpAWaitingSend() {
        StandIn->Install(0, StandIn->WaitForGate(SleepProgram));
        auto email = std::make_unique<TEmail>();
        email->Attachment << StandIn->File(HolidayPhoto);
        QList<int> results;
        email->SendAsync([&results](int result) { results << result; });
        QVERIFY(results.isEmpty());
        // Waits until the script has started and recorded its arguments, so the email is destroyed
        // during a real send.
        QTRY_VERIFY(StandIn->Ran());
        email.reset();
        QCOMPARE(results, QList<int>{MapiUserAbort});
        // A pause with events flowing, to catch a second, later result reaching the callback.
        QTest::qWait(50);
        QCOMPARE(results, QList<int>{MapiUserAbort});
    }

    // Clear empties the addresses, attachments, subject and text, and resets Acknowledge. Profile
    // is a setting and keeps its value.
    void clearKeepsTheSettings() {
        TEmail email;
        email.Recipient << "anna@example.org";
        email.CC << "ben@example.org";
        email.Bcc << "carla@example.org";
        email.Attachment << StandIn->File(HolidayPhoto);
        email.Subject = "Subject";
        email.Text = "Text";
        email.Acknowledge = true;
        email.TruncAttFN = false;
        email.Profile = "Profile";
        email.Clear();
        QVERIFY(email.Recipient.isEmpty() && email.CC.isEmpty() && email.Bcc.isEmpty());
        QVERIFY(email.Attachment.isEmpty());
        QVERIFY(email.Subject.isEmpty() && email.Text.isEmpty());
        QVERIFY(!email.Acknowledge);
        QVERIFY(!email.TruncAttFN);
        QCOMPARE(email.Profile, QStringLiteral("Profile"));
    }

    void displayName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QString>("expected");

        // The eight characters before the dot, "oto 2001", plus ".bmp" give twelve characters.
        QTest::newRow("eight before the dot, then the extension")
            << "/home/anna/holiday photo 2001.bmp" << true << "oto 2001.bmp";
        QTest::newRow("not shortened when not asked")
            << "/home/anna/holiday photo 2001.bmp" << false << "holiday photo 2001.bmp";
        // Names of twelve characters or fewer are never shortened.
        QTest::newRow("twelve characters unchanged") << "/tmp/twelve_c.bmp" << true << "twelve_c.bmp";
        QTest::newRow("short name with a leading dot unchanged")
            << "/tmp/.hidden.bmp" << true << ".hidden.bmp";
        QTest::newRow("dot at the ninth character: last twelve")
            << "/tmp/abcdefgh.backup.bmp" << true << "h.backup.bmp";
        QTest::newRow("no dot: last twelve") << "/tmp/abcdefghijklmnop" << true << "efghijklmnop";
        // The last twelve characters are ".verylongext". The leading dot is dropped, which leaves
        // eleven.
        QTest::newRow("long extension: last twelve without the leading dot")
            << "/tmp/abcdefghi.verylongext" << true << "verylongext";
        // "oto " and four suns are eight characters, although the suns take eight UTF-16 units.
        QTest::newRow("characters beyond 16 bits count once")
            << QStringLiteral("/tmp/Urlaubsfoto \U0001F305\U0001F305\U0001F305\U0001F305.png") << true
            << QStringLiteral("oto \U0001F305\U0001F305\U0001F305\U0001F305.png");
        QTest::newRow("nothing but dots left: whole name")
            << "/tmp/a............." << true << "a.............";
    }

    void displayName() {
        QFETCH(QString, path);
        QFETCH(bool, truncate);
        QFETCH(QString, expected);
        QCOMPARE(TEmail::AttachmentDisplayName(path, truncate), expected);
    }

private:
    // The search path as the test process found it, put back after every test.
    QByteArray SavedPath;
    QString SleepProgram;
    std::unique_ptr<TStandIn> StandIn;
};

HUEBROOK_SANDBOXED_TEST_MAIN(EmailTest)
#include "email_qtest.moc"
