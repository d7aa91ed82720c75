// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/LanguageUnit.h"
#include "mainwin/IntEdit.h"
#include "mainwin/Options.h"
#include "mainwin/Settings.h"
#include "mainwin/TipUnit.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "SandboxedTestMain.h"

// Drives the options form and the tips box through their public widgets. The settings structs
// belong to the test, so their contents can be checked after a dialog is gone.
class OptionsTest : public QObject {
    Q_OBJECT

    const QString LanguageFolder = QStringLiteral(HUEBROOK_DATA_DIR "/Language");
    // The dialogs under test change these two structs in place. init resets them before each test.
    TConfigSettings Config = DefaultConfigSettings(TWindowPlacement{});
    TLocalSettings Local = DefaultLocalSettings();

private slots:
    void initTestCase() {
        // English is loaded once for the case. everyTechniqueFitsTheDialog loads other files and
        // loads English again at its end.
        QVERIFY(Language().LoadLanguageFile(LanguageFolder + QStringLiteral("/English.ini")));
    }

    // Also resets the stored language file name to English.ini. One test stores Deutsch.ini and
    // another stores a different spelling, so each test starts from the same value.
    void init() {
        Config = DefaultConfigSettings(TWindowPlacement{});
        Local = DefaultLocalSettings();
        (void)platform::WriteRegString(QStringLiteral("DirSection"), QStringLiteral("LanguageFileName"),
                                       QStringLiteral("English.ini"));
    }

    void okWritesTheChoicesCancelKeepsThem() {
        {
            // The inner block destroys the form before Config and Local are checked.
            TOptionsForm form(Config, Local, LanguageFolder);
            QCOMPARE(form.cmbLanguageFiles->currentText(), QStringLiteral("English.ini"));
            QCOMPARE(form.lbLanguage->text(), QStringLiteral("English"));
            form.chbPromtToSave->setChecked(false);
            form.chbDisplayPNGOptions->setChecked(false);
            form.edtProgressDelay->SetValue(7);
            // The delay edit writes Config at once. This is why the value 7 survives the reject
            // below.
            QCOMPARE(Config.ProgressDelay, 7); // live, before OK
            form.reject();
        }
        // The cleared check boxes were not written on reject, so both values are still 1.
        QCOMPARE(Config.PromptToSave, uint8_t(1));
        QCOMPARE(Local.ShowPNGOptions, uint8_t(1));
        QCOMPARE(Config.ProgressDelay, 7);

        TOptionsForm form(Config, Local, LanguageFolder);
        // A new form starts from the 7 that the first form left in Config.
        QCOMPARE(form.edtProgressDelay->GetValue(), 7);
        form.chbPromtToSave->setChecked(false);
        form.chbDisplayTips->setChecked(false);
        // Choosing Deutsch.ini updates the label at once, before accept.
        form.cmbLanguageFiles->setCurrentIndex(
            form.cmbLanguageFiles->findText(QStringLiteral("Deutsch.ini")));
        QCOMPARE(form.lbLanguage->text(), QStringLiteral("Deutsch"));
        form.accept();
        QCOMPARE(Config.PromptToSave, uint8_t(0));
        // Clearing chbDisplayTips shows up in Local.ShowTechniques after accept.
        QCOMPARE(Local.ShowTechniques, uint8_t(0));
        // Accept stores the chosen file name under DirSection, LanguageFileName.
        QCOMPARE(platform::ReadRegString(QStringLiteral("DirSection"), QStringLiteral("LanguageFileName"),
                                         QString()),
                 QStringLiteral("Deutsch.ini"));
    }

    // The stored name differs from English.ini only in case. The combo box matches none of its
    // items, so nothing is selected, the label stays empty, and accept leaves the stored string as
    // it was.
    void anUnknownStoredLanguageSelectsNothing() {
        (void)platform::WriteRegString(QStringLiteral("DirSection"), QStringLiteral("LanguageFileName"),
                                       QStringLiteral("english.INI"));
        TOptionsForm form(Config, Local, LanguageFolder);
        QCOMPARE(form.cmbLanguageFiles->currentIndex(), -1);
        QVERIFY(form.lbLanguage->text().isEmpty());
        form.accept();
        QCOMPARE(platform::ReadRegString(QStringLiteral("DirSection"), QStringLiteral("LanguageFileName"),
                                         QString()),
                 QStringLiteral("english.INI"));
    }

    // The tips box shows the technique held in Local.NextTechnique: with 1 the heading ends in "
    // 1".
    void techniquesCountOnAndWrap() {
        Local.NextTechnique = 1;
        {
            TTipBox box(Local);
            QVERIFY(box.lbHeading->text().endsWith(QStringLiteral(" 1")));
            QVERIFY(box.lbBody->text().contains(QStringLiteral("example 1")));
            box.btNo->click();
        }
        // Answering No still moves the stored next technique from 1 to 2.
        QCOMPARE(Local.NextTechnique, 2);

        // From 15, one Next shows 1, so the count wraps after 15. Two more presses reach 3.
        Local.NextTechnique = 15;
        {
            TTipBox box(Local);
            box.btNext->click();
            QCOMPARE(box.Technique(), 1);
            QVERIFY(box.lbHeading->text().endsWith(QStringLiteral(" 1")));
            box.btNext->click();
            box.btNext->click();
            QCOMPARE(box.Technique(), 3);
            box.btYes->click();
            QCOMPARE(box.result(), int(QDialog::Accepted));
        }
        // Accepting at technique 3 stores the one after it, 4.
        QCOMPARE(Local.NextTechnique, 4);
        // TechniqueToPlay steps one back from the stored value: 4 gives 3, and 1 wraps to 15.
        QCOMPARE(TTipBox::TechniqueToPlay(4), 3);
        QCOMPARE(TTipBox::TechniqueToPlay(1), 15);

        TTipBox box(Local);
        box.chbDisplayAgain->setChecked(false);
        QCOMPARE(Local.ShowTechniques, uint8_t(0)); // at once, not on close
    }

    // Each row runs the whole check with one language file.
    void everyTechniqueFitsTheDialog_data() {
        QTest::addColumn<QString>("languageFile");
        QTest::newRow("English") << QStringLiteral("English.ini");
        QTest::newRow("German") << QStringLiteral("Deutsch.ini");
    }

    void everyTechniqueFitsTheDialog() {
        // The question that Yes answers must stay in view after Next.
        QFETCH(QString, languageFile);
        QVERIFY(Language().LoadLanguageFile(LanguageFolder + QLatin1Char('/') + languageFile));
        Local.NextTechnique = 1;
        TTipBox box(Local);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Walks through all TechniqueCount techniques, starting from 1, by pressing Next.
        for (int technique = 1; technique <= TTipBox::TechniqueCount; ++technique) {
            // Lets the layout settle after each Next before the label is measured.
            QCoreApplication::processEvents();
            // The label must be at least as tall as its text needs at its current width, or the
            // last lines are cut off. A failure names the technique number.
            QVERIFY2(box.lbBody->height() >= box.lbBody->heightForWidth(box.lbBody->width()),
                     qPrintable(QString::number(technique)));
            box.btNext->click();
        }
        // Loads English again, whichever row ran, so the language of the case is back.
        QVERIFY(Language().LoadLanguageFile(LanguageFolder + QStringLiteral("/English.ini")));
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(OptionsTest)

#include "options_qtest.moc"
