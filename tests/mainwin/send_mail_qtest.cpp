// SPDX-License-Identifier: GPL-3.0-or-later
// "Send image to..." through the main window, with a stand-in for the
// desktop's xdg-email first on the search path: what is refused, what is
// handed over, and what a failure shows.

#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/MDIParent.h"
#include "platform/Email.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "RecordingBoxes.h"
#include "SandboxedTestMain.h"

class SendMailTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Folder;
    QByteArray OriginalPath;

    QString Recorded() const { return Folder.filePath(QStringLiteral("arguments")); }

    // xdg-email's stand-in: writes its arguments, one per line, and exits
    // with the given status.
    void InstallStandIn(int status) {
        const QString script = Folder.filePath(QStringLiteral("bin/xdg-email"));
        QDir().mkpath(Folder.filePath(QStringLiteral("bin")));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("#!/bin/sh\n: > '%1'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\nexit %2\n")
                       .arg(Recorded())
                       .arg(status)
                       .toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        OriginalPath = qgetenv("PATH");
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_DATA_DIR));
        QImage picture(8, 8, QImage::Format_RGB888);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(Folder.filePath(QStringLiteral("garden photo.bmp")), "BMP"));
    }

    void cleanupTestCase() { qputenv("PATH", OriginalPath); }

    void sendChecksAndHandsOverTheFile() {
        // Only the stand-in's folder is searched; the stand-in needs nothing
        // but the shell's own commands.
        qputenv("PATH", QFile::encodeName(Folder.filePath(QStringLiteral("bin"))));
        InstallStandIn(0);
        TRecordingBoxes boxes;
        TMessageBoxHandler* previous = SetMessageBoxHandler(&boxes);
        auto window = std::make_unique<TfrmMDIParent>();
        window->ShowTechniquesAtStart = false;
        QVERIFY(window->Initialise());
        window->show();
        const QString picture = Folder.filePath(QStringLiteral("garden photo.bmp"));
        QVERIFY(window->PlaybackOpenImageFile(picture));
        TfrmMDIChild* child = window->ActiveImageWindow();
        QVERIFY(child);

        window->mnSendToClick();
        QVERIFY2(boxes.Texts.isEmpty(), qPrintable(boxes.Texts.join('\n')));
        QFile arguments(Recorded());
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(arguments.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("--utf8"), QStringLiteral("--attach"), picture}));
        arguments.close();
        QVERIFY(window->Email->Attachment.isEmpty());

        // A changed image must be saved first; nothing is handed over.
        QFile::remove(Recorded());
        child->Changed();
        window->mnSendToClick();
        QCOMPARE(boxes.Texts, QStringList({Language().GetText(text::common::InfoSaveBeforeSending)}));
        QVERIFY(!QFileInfo::exists(Recorded()));
        child->MarkSaved();

        // The mail program's failure is reported.
        boxes.Texts.clear();
        InstallStandIn(4);
        window->mnSendToClick();
        QCOMPARE(boxes.Texts, QStringList({Language().GetText(text::common::ErrorSendMail)}));

        // Without xdg-email the command only says so.
        boxes.Texts.clear();
        QVERIFY(QFile::remove(Folder.filePath(QStringLiteral("bin/xdg-email"))));
        window->Email->Recheck();
        window->mnSendToClick();
        QCOMPARE(boxes.Texts, QStringList({Language().GetText(text::common::InfoNoMail)}));

        child->Saved = true;
        window->close();
        SetMessageBoxHandler(previous);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(SendMailTest)
#include "send_mail_qtest.moc"
