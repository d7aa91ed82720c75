// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/QtTranslations.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks two things about the translation layer: which locale a language file maps to, and that
// Qt's own dialog texts and the default locale follow the language that was installed.
class TQtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    // After each test an empty locale is passed and the default locale goes back to the system
    // one, so the German or English of one row does not carry into the next row or test.
    void cleanup() {
        (void)InstallQtTranslations(QString());
        QLocale::setDefault(QLocale::system());
    }

    // The rows show the order of the lookup: a Locale entry in the file wins over the file name,
    // while an entry naming nothing known, an unreadable file or a non-text file falls back to the
    // name; a native or English language name or a locale code as the name each give a locale.
    void localeOfALanguageFile_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("text"); // empty: no such file
        QTest::addColumn<QString>("locale");
        QTest::newRow("own entry") << "Deutsch.ini" << QByteArray("[Language]\nLanguage=Deutsch\nLocale=de\n")
                                   << "de";
        QTest::newRow("entry over name") << "Mine.ini" << QByteArray("[Language]\nLocale=fr_CA\n") << "fr_CA";
        QTest::newRow("native name") << "Deutsch.ini" << QByteArray("[Language]\nLanguage=Deutsch\n") << "de";
        QTest::newRow("English name") << "german.ini" << QByteArray("[Common]\nA=b\n") << "de";
        QTest::newRow("English") << "English.ini" << QByteArray("[Language]\nLanguage=English\n") << "en";
        QTest::newRow("locale as name") << "de_AT.ini" << QByteArray("[Common]\nA=b\n") << "de_AT";
        QTest::newRow("entry names nothing")
            << "Deutsch.ini" << QByteArray("[Language]\nLocale=xx\n") << "de";
        QTest::newRow("unreadable file") << "Deutsch.ini" << QByteArray() << "de";
        // The explicit length 22 keeps the trailing NUL byte: 11 bytes of section line, 10 of
        // entry, plus the NUL. The file then holds a Locale entry but is not plain text, so the
        // locale comes from the name.
        QTest::newRow("not a text file")
            << "Deutsch.ini" << QByteArray("[Language]\nLocale=fr\n\0", 22) << "de";
        // A language name the lookup does not know, in a file whose name is neither a language nor
        // a locale, leaves the result empty.
        QTest::newRow("nothing says") << "Klingon.ini" << QByteArray("[Language]\nLanguage=tlhIngan\n") << "";
    }

    void localeOfALanguageFile() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, text);
        QFETCH(QString, locale);
        // Each row gets its own temporary folder, so a file written by an earlier row never sits
        // at the path.
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        if (!text.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        QCOMPARE(LanguageFileLocale(path), locale);
    }

    // Qt's translations come from a package of their own; the test setup
    // installs it, so a missing file is a fault here rather than a reason to
    // skip.
    void qtTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QChar>("decimalPoint");
        QTest::newRow("German") << "de" << true << QStringLiteral("Abbrechen") << QStringLiteral("&Ja")
                                << QChar(u',');
        QTest::newRow("English") << "en" << true << QStringLiteral("Cancel") << QStringLiteral("&Yes")
                                 << QChar(u'.');
        QTest::newRow("unknown") << "xx" << false << QStringLiteral("Cancel") << QStringLiteral("&Yes")
                                 << QChar(u'.');
    }

    void qtTextsFollowTheLanguage() {
        QFETCH(QString, locale);
        QFETCH(bool, installed);
        QFETCH(QString, cancel);
        QFETCH(QString, yes);
        QFETCH(QChar, decimalPoint);
        // German first, so that every row also shows what replaces it.
        QVERIFY2(InstallQtTranslations(QStringLiteral("de")),
                 qPrintable(QStringLiteral("no qtbase_de.qm in %1 (Debian package qt6-translations-l10n)")
                                .arg(QLibraryInfo::path(QLibraryInfo::TranslationsPath))));
        // The unknown row expects the English texts afterwards, so a failed install must not leave
        // the German from the step before in place.
        QCOMPARE(InstallQtTranslations(locale), installed);

        // Fresh boxes take their standard button texts from the translation in force when they are
        // built.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), yes);
        // The decimal point is checked only for installed rows; after a failed install the default
        // locale is left unchecked.
        if (installed)
            QCOMPARE(QLocale().decimalPoint(), QString(decimalPoint));
    }
};

} // namespace

QTEST_MAIN(TQtTranslationsTest)
#include "qt_translations_qtest.moc"
