// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/LanguageUnit.h"
#include "mainwin/About.h"
#include "platform/Shell.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Checks the About box: translated texts from a language file, links handed to the shell handler
// rather than opened by Qt, and OK closing the box while it is centred.
class AboutTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Dir;

    // The address a link line hands on when clicked, as its text says.
    static QString LinkOf(const QLabel* label) {
        // The first href value in the label's rich text, or an empty string when it holds no link.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(label->text());
        return match.hasMatch() ? match.captured(1) : QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(Dir.isValid());
        QFile file(Dir.filePath(QStringLiteral("Test.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The %s in the Version entry is filled in with the program's version, which the next test
        // expects as 3.89.
        file.write(
            "[About]\nCaption=About it\nVersion=Release %s of the program\nDescription=Fixes colours\n");
        file.close();
        QVERIFY(Language().LoadLanguageFile(file.fileName()));
    }

    void showsTheTranslatedTexts() {
        TAboutForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("About it"));
        QStringList texts;
        for (const QLabel* label : form.findChildren<QLabel*>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Release 3.89 of the program")), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("Fixes colours")));
        QVERIFY(form.isModal());
    }

    void linksGoToTheShell_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QUrl>("address");
        QTest::newRow("web page") << "lbWebPage" << QUrl(QStringLiteral("https://huebrook.quillfen.org"));
        QTest::newRow("mail") << "lbMail" << QUrl(QStringLiteral("mailto:huebrook@quillfen.org"));
    }

    void linksGoToTheShell() {
        QFETCH(QString, label);
        QFETCH(QUrl, address);
        QList<QUrl> opened;
        // While the handler lives, every address the program opens is recorded and reported as
        // opened, so no outside program starts.
        const platform::TScopedShellHandler handler([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        TAboutForm form;
        auto* line = form.findChild<QLabel*>(label);
        QVERIFY(line != nullptr);
        // With external links on, Qt would open the address itself and the handler would see
        // nothing.
        QVERIFY(!line->openExternalLinks());
        // Emitting the signal stands in for a click on the link.
        emit line->linkActivated(LinkOf(line));
        QCOMPARE(opened, QList<QUrl>{address});
    }

    void okClosesTheCentredBox() {
        TAboutForm form;
        QRect shownAt;
        // A zero timer fires once exec has shown the box and runs its loop, so the geometry is
        // taken while it is visible; clicking OK then ends exec.
        QTimer::singleShot(0, &form, [&form, &shownAt] {
            shownAt = form.frameGeometry();
            form.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        });
        QCOMPARE(form.exec(), int(QDialog::Accepted));
        const QPoint screenCentre = form.screen()->availableGeometry().center();
        // Allows two pixels of rounding between the frame's centre and the screen's.
        QVERIFY2((shownAt.center() - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(shownAt.center().x()).arg(shownAt.center().y())));
    }
};

QTEST_MAIN(AboutTest)
#include "about_qtest.moc"
