// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/LanguageUnit.h"
#include "mainwin/BackgroundForm.h"
#include "mainwin/ColCorParam.h"
#include "mainwin/RealEdit.h"
#include "platform/Help.h"
#include "platform/Shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Builds a fresh record from the library defaults with an empty window placement, so each test
// starts from the same values and changes only the fields it is about.
TConfigSettings Defaults() {
    return DefaultConfigSettings(TWindowPlacement{});
}

bool SameRecord(const TConfigSettings& a, const TConfigSettings& b) {
    // Compares the whole object byte by byte, so a change to any field makes the records differ,
    // including a field the test never names; the check-box and preset tests rely on this to prove
    // nothing else was written.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Answers the background question as told and may change the coefficient
// meanwhile, as a user typing into the dialog would.
class TFakeQuestion : public TBackgroundQuestion {
public:
    // What AskBackground returns; Usual unless a test sets it.
    TBackgroundAnswer Reply = TBackgroundAnswer::Usual;
    // Written into the record before replying, the way a typed value reaches the record while the
    // dialog is still open.
    long double TypedCoefficient = 0; // 0: left as it was
    // Counts calls, so a test can tell that a weak background was never asked about.
    int Asked = 0;

    // Mimics the dialog in order: the typed coefficient goes into the settings first, then the
    // answer is returned.
    TBackgroundAnswer AskBackground(TConfigSettings& settings) override {
        ++Asked;
        if (TypedCoefficient != 0)
            settings.SetBackgroundValue(TypedCoefficient);
        return Reply;
    }
};

// The ramp the damping must follow, computed the slow and obvious way: the
// coefficient c bends the ramp to (i / top)^c for c <= 1, and to the mirror
// image 1 - (1 - i / top)^(1/c) for c above 1.
float ReferenceRamp(int i, int top, long double coefficient) {
    // At or above the top the ramp is saturated; the channel is left at full strength.
    if (i >= top)
        return 1.0f;
    const long double u = (long double)i / top;
    // Rounded to float like the RampGamma that DecideBackground returns, so the reference and the
    // real curve start from the same gamma and can agree to 1e-6.
    const float gamma = float(1.0L / coefficient);
    // Gamma >= 1 means coefficient <= 1. Example: i 20, top 250, coefficient 0.5 gives u 0.08,
    // gamma 2, and 0.08^0.5 = 0.283; with coefficient 3 the gamma is 0.333 and the result is 1 -
    // 0.92^0.333.
    return gamma >= 1.0f ? float(std::pow(u, 1.0L / gamma))
                         : float(1.0L - std::pow(1.0L - u, (long double)gamma));
}

} // namespace

// Lets TBackgroundAnswer be a column type for QTest::addColumn and QFETCH in the data-driven
// tests.
Q_DECLARE_METATYPE(TBackgroundAnswer)

class CorrectionParametersTest : public QObject {
    Q_OBJECT

private:
    // Holds the language file for the whole run; it must outlive every test, since the texts are
    // loaded from it once in initTestCase.
    QTemporaryDir Folder;

    // The text stored under [Common] as Text<position>, so comparing a control with Common(63)
    // proves the control reads common text 63.
    static QString Common(int position) { return QStringLiteral("Common text %1").arg(position); }

    // Looks a control up by object name and stops the whole run if it is absent, rather than
    // letting a null pointer crash a later click.
    template <typename Widget> static Widget* Find(QWidget& window, const char* name) {
        auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    // The data rows carry object names as QString; this converts them for Find.
    static QCheckBox* Box(TColCorParam& window, const QString& name) {
        return Find<QCheckBox>(window, name.toLatin1().constData());
    }

    // Selecting all first makes the typed text replace the shown value instead of being inserted
    // into it; keyClicks sends real key events, so the edit's own change handling runs.
    static void Type(TRealEdit& edit, const QString& text) {
        edit.Edit()->selectAll();
        QTest::keyClicks(edit.Edit(), text);
    }

    // Runs the dialog and lets press act on it once it is up. A check that
    // fails inside press leaves the dialog open; it is closed then, so that
    // the failure is reported instead of the test hanging.
    static TBackgroundAnswer AskWith(TBackgroundForm& form, const std::function<void()>& press) {
        // A zero timer fires only once the event loop runs, which is inside the modal loop started
        // by form.Ask(), so press sees the dialog already shown; with the form as context the
        // timer is dropped if the form goes away.
        QTimer::singleShot(0, &form, [&form, press] {
            press();
            // A failed QVERIFY or QCOMPARE returns from press early, before any button is pressed.
            if (form.isVisible())
                form.done(QDialog::Rejected);
        });
        // Returns only after the dialog ends, with the answer of the button or key pressed.
        return form.Ask();
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        QFile file(Folder.filePath(QStringLiteral("Test.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray content = "[Common]\n";
        // Text0 to Text82; texts() needs entries 63 and 64 to exist.
        for (int i = 0; i < 83; ++i)
            content += "Text" + QByteArray::number(i) + "=" + Common(i).toUtf8() + "\n";
        // L0 to L4 give the level combos their five items, from none (index 0) to deep (index 4).
        content += "[Color correction parameters]\nCaption=Params\nLevel=Level\nWhiteHues=whites\n"
                   "BlackHues=blacks\nIncreaseContrast=Contrast\nGet=Get\nWhiteSheet=sheet\n"
                   "BlackPaint=paint\nPhoto=Photo\nPhotoHint=For photographs\nL0=none\nL1=supersoft\n"
                   "L2=soft\nL3=mean\nL4=deep\n"
                   "[Background Box]\nMessage=Great background\nCoefficient=Suppression\n"
                   "Special=Special\nUsual=Usual\n";
        file.write(content);
        file.close();
        // If loading fails every text comparison below would be meaningless, so the run stops
        // here.
        QVERIFY(Language().LoadLanguageFile(file.fileName()));
    }

    // Drops the loaded texts after the last test.
    void cleanupTestCase() { Language().Clear(); }

    void cleanup() {
        // Windows live on the stack of their test; one still here has leaked.
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void texts() {
        TConfigSettings settings = Defaults();
        QWidget owner;
        TColCorParam window(settings, &owner);
        // Each comparison below checks that a control takes its text from the key written in
        // initTestCase.
        QCOMPARE(window.windowTitle(), QStringLiteral("Params"));
        QCOMPARE(window.grbContrast->title(), QStringLiteral("Contrast"));
        QCOMPARE(window.chbBlackPaint->text(), QStringLiteral("paint"));
        QCOMPARE(window.btPhoto->toolTip(), QStringLiteral("For photographs"));
        QCOMPARE(window.btHelp->text(), Common(63));
        QCOMPARE(window.cmbBlackLevel->count(), 5);
        QCOMPARE(window.cmbBlackLevel->itemText(4), QStringLiteral("deep"));
        QVERIFY(window.windowFlags().testFlag(Qt::Tool));

        TBackgroundForm form(settings, &owner);
        // This title is not among the [Background Box] texts written above.
        QCOMPARE(form.windowTitle(), QStringLiteral("Huebrook"));
        QCOMPARE(form.lbMessage->text(), QStringLiteral("Great background"));
        QCOMPARE(form.btSpecial->text(), QStringLiteral("Special"));
        QCOMPARE(form.btUsual->text(), QStringLiteral("Usual"));
        QCOMPARE(form.btCancel->text(), Common(64));
        // The range shown matches the clamping the dialog test expects: 25 becomes 9.99 and a
        // stored 0 is shown as 0.01.
        QCOMPARE(form.edtCoefficient->toolTip(), QStringLiteral("0.01 .. 9.99"));
    }

    // A side's two check boxes are enabled exactly when its level is not
    // "none", whether the level comes from the record or from the user.
    void levelsEnableTheirCheckBoxes_data() {
        QTest::addColumn<int>("storedWhite");
        QTest::addColumn<int>("storedBlack");
        QTest::addColumn<int>("chosenWhite"); // -1: the user leaves the box alone
        QTest::addColumn<int>("chosenBlack");
        QTest::addColumn<bool>("whiteEnabled");
        QTest::addColumn<bool>("blackEnabled");
        QTest::newRow("stored soft, soft") << 2 << 2 << -1 << -1 << true << true;
        QTest::newRow("stored none, deep") << 0 << 4 << -1 << -1 << false << true;
        QTest::newRow("stored supersoft, none") << 1 << 0 << -1 << -1 << true << false;
        QTest::newRow("white none chosen") << 2 << 2 << 0 << -1 << false << true;
        QTest::newRow("black none chosen") << 2 << 2 << -1 << 0 << true << false;
        QTest::newRow("none -> soft enables") << 0 << 0 << 2 << 3 << true << true;
        // Levels above 4 are not valid indexes; the window shows them as deep and so enables both
        // sides.
        QTest::newRow("damaged levels show as deep") << 7 << 255 << -1 << -1 << true << true;
    }

    void levelsEnableTheirCheckBoxes() {
        QFETCH(int, storedWhite);
        QFETCH(int, storedBlack);
        QFETCH(int, chosenWhite);
        QFETCH(int, chosenBlack);
        QFETCH(bool, whiteEnabled);
        QFETCH(bool, blackEnabled);
        TConfigSettings settings = Defaults();
        // The uint8_t cast keeps 255 as it is, so the damaged row really stores a byte outside the
        // five levels.
        settings.WhiteLevel = uint8_t(storedWhite);
        settings.BlackLevel = uint8_t(storedBlack);
        QWidget owner;
        TColCorParam window(settings, &owner);
        // Setting the index from code fires the same change handling as a user choosing it.
        if (chosenWhite >= 0)
            window.cmbWhiteLevel->setCurrentIndex(chosenWhite);
        if (chosenBlack >= 0)
            window.cmbBlackLevel->setCurrentIndex(chosenBlack);

        // The expected index: the user's choice if any, else the stored level capped at 4, e.g. 7
        // and 255 both become 4.
        const int white = chosenWhite >= 0 ? chosenWhite : std::min(storedWhite, 4);
        const int black = chosenBlack >= 0 ? chosenBlack : std::min(storedBlack, 4);
        QCOMPARE(window.cmbWhiteLevel->currentIndex(), white);
        QCOMPARE(window.cmbBlackLevel->currentIndex(), black);
        // What is shown is what the next run uses.
        QCOMPARE(int(settings.WhiteLevel), white);
        QCOMPARE(int(settings.BlackLevel), black);
        QCOMPARE(window.chbContrastWhite->isEnabled(), whiteEnabled);
        QCOMPARE(window.chbWhiteSheet->isEnabled(), whiteEnabled);
        QCOMPARE(window.chbContrastBlack->isEnabled(), blackEnabled);
        QCOMPARE(window.chbBlackPaint->isEnabled(), blackEnabled);
    }

    // Each check box writes its own byte at once and no other.
    void checkBoxesWriteAtOnce_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("offset");
        // The offsets are the flags' byte positions in TConfigSettings; if its layout changes
        // these rows must follow.
        QTest::newRow("contrast white") << "chbContrastWhite" << 38;
        QTest::newRow("contrast black") << "chbContrastBlack" << 39;
        QTest::newRow("white sheet") << "chbWhiteSheet" << 40;
        QTest::newRow("black paint") << "chbBlackPaint" << 41;
    }

    void checkBoxesWriteAtOnce() {
        QFETCH(QString, box);
        QFETCH(int, offset);
        TConfigSettings settings = Defaults();
        QWidget owner;
        TColCorParam window(settings, &owner);
        // Snapshot taken after the window opened, so only what the clicks change is compared.
        const TConfigSettings before = settings;
        // Points into the live record, so it sees the write as soon as the click is handled.
        auto* byte = reinterpret_cast<const uint8_t*>(&settings) + offset;

        // The defaults have every box checked, so the first click clears it.
        QTest::mouseClick(Box(window, box), Qt::LeftButton);
        TConfigSettings expected = before;
        // Expected record: the snapshot with only this one byte cleared; SameRecord then proves no
        // other byte moved.
        reinterpret_cast<uint8_t*>(&expected)[offset] = 0;
        QVERIFY(SameRecord(settings, expected));
        QTest::mouseClick(Box(window, box), Qt::LeftButton);
        // The second click checks the box again, storing 1, and the record returns exactly to the
        // snapshot.
        QCOMPARE(int(*byte), 1);
        QVERIFY(SameRecord(settings, before));
    }

    void photoNotifiesThenAppliesThePreset_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("flags");
        QTest::newRow("from none, all off") << 0 << false;
        QTest::newRow("from deep, all on") << 4 << true;
    }

    void photoNotifiesThenAppliesThePreset() {
        QFETCH(int, level);
        QFETCH(bool, flags);
        TConfigSettings settings = Defaults();
        // Both sides start at the row's level and flags, so the preset's effect differs from the
        // starting state in either row.
        settings.WhiteLevel = settings.BlackLevel = uint8_t(level);
        settings.ContrastWhite = settings.ContrastBlack = settings.WhiteSheet = settings.BlackPaint = flags;
        // A value the preset's notification handler overwrites, to show which write happens last.
        settings.Gamma = 2.2f;
        QWidget owner;
        TColCorParam window(settings, &owner);
        TConfigSettings seenByNotification{};
        int notifications = 0;
        // Copies the record at notification time and writes Gamma, as the main window's handler
        // does.
        connect(&window, &TColCorParam::OnChange, &window, [&] {
            ++notifications;
            seenByNotification = settings;
            settings.Gamma = 1.0f; // as the main window does
        });

        QTest::mouseClick(window.btPhoto, Qt::LeftButton);

        QCOMPARE(notifications, 1);
        // WhiteLevel still holds the old level when the handler runs, so the notification comes
        // before the preset is applied.
        QCOMPARE(int(seenByNotification.WhiteLevel), level); // the notification came first
        TConfigSettings expected = Defaults();
        expected.Gamma = 1.0f;
        // After the click the record equals the defaults, except that Gamma holds the 1.0 the
        // handler wrote.
        QVERIFY(SameRecord(settings, expected));
        for (QComboBox* combo : {window.cmbWhiteLevel, window.cmbBlackLevel})
            QCOMPARE(combo->currentIndex(), 2);
        // Soft is not none, so every box must be enabled as well as checked.
        for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
            QVERIFY2(box->isEnabled(), qPrintable(box->objectName()));
        }
    }

    void helpOpensItsTopic() {
        QTemporaryDir help;
        // Empty pages are enough: only which page is shown is checked, not its content.
        for (const char* page : {"index.html", "topic-2.html", "topic-3.html"}) {
            QFile file(QDir(help.path()).filePath(QLatin1String(page)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Points the help system at the temporary folder for this test only.
        platform::SetHelpFile(help.path());
        TConfigSettings settings = Defaults();
        QWidget owner;
        TColCorParam window(settings, &owner);
        QTest::mouseClick(window.btHelp, Qt::LeftButton);
        QCOMPARE(platform::ShownHelpPage(), QUrl::fromLocalFile(QDir(help.path()).filePath("topic-2.html")));
        // Closes the help and clears the help file so that later tests find no state left from
        // this one.
        platform::CloseHelp();
        platform::SetHelpFile(QString());
    }

    void placementRoundTrip_data() {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<bool>("onScreen"); // the stored place is reachable as it is
        QTest::newRow("shown") << true << QPoint(40, 60) << true;
        QTest::newRow("hidden") << false << QPoint(120, 30) << true;
        // A position no screen reaches; the window must be brought onto a screen instead of being
        // put there.
        QTest::newRow("far off every screen") << true << QPoint(-90000, 2000000000) << false;
    }

    void placementRoundTrip() {
        QFETCH(bool, visible);
        QFETCH(QPoint, stored);
        QFETCH(bool, onScreen);
        TConfigSettings settings = Defaults();
        settings.ParamsWindowVisible = visible;
        settings.ParamsWindowLeft = stored.x();
        settings.ParamsWindowTop = stored.y();
        QWidget owner;
        // The owner is shown first, as the main window would be before its tool window appears.
        owner.show();
        TColCorParam window(settings, &owner);
        // Created before ApplyStoredPlacement so the spy also counts the signal sent by showing
        // the window.
        QSignalSpy shown(&window, &TColCorParam::VisibilityChanged);
        window.ApplyStoredPlacement();
        QCOMPARE(window.isVisible(), visible);
        // Only a window that is actually shown sends VisibilityChanged; a hidden one sends
        // nothing.
        QCOMPARE(shown.size(), visible ? 1 : 0);
        if (onScreen)
            QCOMPARE(window.pos(), stored);
        else
            QVERIFY(window.screen()->availableGeometry().contains(window.pos()));

        // Moving the window after placement shows that StorePlacement reads the live position, not
        // the values first stored.
        const QPoint movedTo = window.pos() + QPoint(15, 25);
        window.move(movedTo);
        // Flips visibility and sends the new state as the signal's first argument.
        window.Toggle();
        QCOMPARE(window.isVisible(), !visible);
        QCOMPARE(shown.last().at(0).toBool(), !visible);
        window.StorePlacement();
        QCOMPARE(bool(settings.ParamsWindowVisible), !visible);
        QCOMPARE(QPoint(settings.ParamsWindowLeft, settings.ParamsWindowTop), movedTo);
    }

    // A window the user closes is stored as hidden and tells the main window,
    // so that its toggle button can follow.
    void closingHidesTheWindow() {
        TConfigSettings settings = Defaults();
        settings.ParamsWindowVisible = 1;
        QWidget owner;
        owner.show();
        TColCorParam window(settings, &owner);
        window.ApplyStoredPlacement();
        QSignalSpy visibility(&window, &TColCorParam::VisibilityChanged);
        // True means the close was accepted and the window is now hidden.
        QVERIFY(window.close());
        QCOMPARE(visibility.size(), 1);
        QCOMPARE(visibility.at(0).at(0).toBool(), false);
        window.StorePlacement();
        QCOMPARE(int(settings.ParamsWindowVisible), 0);
    }

    void measureBackground_data() {
        QTest::addColumn<QList<int>>("whiteRgb");
        QTest::addColumn<QList<int>>("blackRgb");
        QTest::addColumn<bool>("strong");
        QTest::addColumn<int>("channel");
        // Each channel's spread is the distance between white and black: here 240, 220 and 230;
        // the smallest is less than half the largest only in the rows marked strong.
        QTest::newRow("even spreads") << QList<int>{250, 240, 245} << QList<int>{10, 20, 15} << false << 2;
        QTest::newRow("green spread 100 of 240")
            << QList<int>{250, 120, 245} << QList<int>{10, 20, 15} << true << 2;
        QTest::newRow("blue spread 100 of 240")
            << QList<int>{250, 250, 250} << QList<int>{10, 10, 150} << true << 1;
        QTest::newRow("black above white counts by its distance")
            << QList<int>{20, 200, 190} << QList<int>{220, 0, 0} << false << 1;
        QTest::newRow("ratio exactly 0.5 asks")
            << QList<int>{200, 100, 200} << QList<int>{0, 0, 0} << true << 2;
        QTest::newRow("ratio just above 0.5")
            << QList<int>{200, 101, 200} << QList<int>{0, 0, 0} << false << 2;
        QTest::newRow("ties go to blue, then green")
            << QList<int>{200, 50, 50} << QList<int>{0, 0, 0} << true << 1;
        // Red and green both spread 50; the tie picks green, channel 2.
        QTest::newRow("green before red") << QList<int>{50, 50, 200} << QList<int>{0, 0, 0} << true << 2;
        // All spreads 0; the background counts as strong and the tie picks blue.
        QTest::newRow("white equals black") << QList<int>{90, 90, 90} << QList<int>{90, 90, 90} << true << 1;
    }

    void measureBackground() {
        QFETCH(QList<int>, whiteRgb);
        QFETCH(QList<int>, blackRgb);
        QFETCH(bool, strong);
        QFETCH(int, channel);
        const TBackgroundMeasure measure =
            MeasureBackground(ColorTriple(uint8_t(whiteRgb[0]), uint8_t(whiteRgb[1]), uint8_t(whiteRgb[2])),
                              ColorTriple(uint8_t(blackRgb[0]), uint8_t(blackRgb[1]), uint8_t(blackRgb[2])));
        QCOMPARE(measure.StrongBackground, strong);
        QCOMPARE(measure.DampedChannel, channel);
    }

    void decision_data() {
        QTest::addColumn<TBackgroundAnswer>("answer");
        QTest::addColumn<double>("coefficient");
        QTest::addColumn<bool>("abandon");
        QTest::addColumn<bool>("damping");
        QTest::addColumn<float>("gamma");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("cancel") << TBackgroundAnswer::Cancel << 0.5 << true << false << 1.0f;
        QTest::newRow("usual") << TBackgroundAnswer::Usual << 0.5 << false << false << 1.0f;
        // Damping follows gamma = 1 / coefficient, so 0.5 gives 2 and 4 gives 0.25.
        QTest::newRow("special 0.5") << TBackgroundAnswer::Special << 0.5 << false << true << 2.0f;
        QTest::newRow("special 1") << TBackgroundAnswer::Special << 1.0 << false << true << 1.0f;
        QTest::newRow("special 4") << TBackgroundAnswer::Special << 4.0 << false << true << 0.25f;
        // Values a damaged record may hold; the coefficient is divided by.
        QTest::newRow("stored 0") << TBackgroundAnswer::Special << 0.0 << false << true << 100.0f;
        QTest::newRow("stored negative") << TBackgroundAnswer::Special << -3.0 << false << true << 100.0f;
        // A huge value is capped at 9.99, giving gamma 1 / 9.99.
        QTest::newRow("stored huge") << TBackgroundAnswer::Special << 1e300 << false << true
                                     << float(1 / 9.99L);
        // NaN and infinity fall back to gamma 1.0.
        QTest::newRow("stored NaN") << TBackgroundAnswer::Special << nan << false << true << 1.0f;
        QTest::newRow("stored infinity") << TBackgroundAnswer::Special << infinity << false << true << 1.0f;
    }

    void decision() {
        QFETCH(TBackgroundAnswer, answer);
        QFETCH(double, coefficient);
        QFETCH(bool, abandon);
        QFETCH(bool, damping);
        QFETCH(float, gamma);
        const TBackgroundDecision decision = DecideBackground(answer, coefficient);
        QCOMPARE(decision.Abandon, abandon);
        QCOMPARE(decision.UseDamping, damping);
        // RampGamma is only meaningful when damping is used, so it is not compared for Cancel or
        // Usual.
        if (damping)
            QCOMPARE(decision.RampGamma, gamma);
    }

    // The driver's whole background step, answered without a dialog.
    void channelDamping_data() {
        QTest::addColumn<TBackgroundAnswer>("answer");
        QTest::addColumn<double>("typed"); // 0: the stored 0.5 stays
        QTest::addColumn<QList<int>>("blackRgb");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("carryOn");
        QTest::addColumn<bool>("damping");
        // White is (R 250, G 120, B 245) throughout: green is the weak channel.
        QTest::newRow("weak background: nothing asked")
            << TBackgroundAnswer::Cancel << 0.0 << QList<int>{140, 0, 135} << 0 << true << false;
        QTest::newRow("cancel abandons")
            << TBackgroundAnswer::Cancel << 0.0 << QList<int>{10, 20, 15} << 1 << false << false;
        QTest::newRow("usual") << TBackgroundAnswer::Usual << 0.0 << QList<int>{10, 20, 15} << 1 << true
                               << false;
        QTest::newRow("special, coefficient 0.5")
            << TBackgroundAnswer::Special << 0.0 << QList<int>{10, 20, 15} << 1 << true << true;
        QTest::newRow("special, coefficient typed 3")
            << TBackgroundAnswer::Special << 3.0 << QList<int>{10, 20, 15} << 1 << true << true;
        QTest::newRow("special, black's largest is green")
            << TBackgroundAnswer::Special << 0.0 << QList<int>{10, 60, 15} << 1 << true << true;
    }

    void channelDamping() {
        QFETCH(TBackgroundAnswer, answer);
        QFETCH(double, typed);
        QFETCH(QList<int>, blackRgb);
        QFETCH(int, asked);
        QFETCH(bool, carryOn);
        QFETCH(bool, damping);
        TConfigSettings settings = Defaults();
        // The stored coefficient every row starts from; rows with a typed value replace it during
        // the question.
        settings.SetBackgroundValue(0.5L);
        TFakeQuestion question;
        question.Reply = answer;
        question.TypedCoefficient = typed;
        const TColorTriple white = ColorTriple(250, 120, 245);
        const TColorTriple blackBefore =
            ColorTriple(uint8_t(blackRgb[0]), uint8_t(blackRgb[1]), uint8_t(blackRgb[2]));
        TColorTriple black = blackBefore;
        CorrectionParams params;
        // Must end up false when no damping is chosen, so the call has to clear it and not just
        // leave it.
        params.UseBackgroundDamping = true; // left over from an earlier run

        QCOMPARE(ChannelDamping(white, black, settings, question, params), carryOn);
        QCOMPARE(question.Asked, asked);
        // An abandoned run's params and colors are not checked.
        if (!carryOn)
            return;
        QCOMPARE(params.UseBackgroundDamping, damping);
        if (!damping) {
            // Without damping black passes through unchanged.
            QCOMPARE(black, blackBefore);
            return;
        }
        QCOMPARE(params.DampedChannel, int32_t(DampedGreen));
        const long double coefficient = typed != 0 ? typed : 0.5L;
        // All 256 curve entries must match the reference ramp with top 250, white's largest
        // component in these rows.
        for (int i = 0; i < 256; ++i)
            QVERIFY2(std::abs(params.DampingCurve[i] - ReferenceRamp(i, 250, coefficient)) <= 1e-6f,
                     qPrintable(QString::number(i)));
        const int largest = std::max({blackRgb[0], blackRgb[1], blackRgb[2]});
        // Black's green is scaled by the curve value at black's largest component and rounded to
        // nearest; e.g. black (10, 60, 15) with 0.5 gives (60 / 250)^0.5 * 60 = 29.4, so 29.
        const int dampedGreen = int(std::nearbyint(params.DampingCurve[largest] * blackRgb[1]));
        QCOMPARE(black, ColorTriple(blackBefore.R, uint8_t(dampedGreen), blackBefore.B));
        if (typed == 0.0 && largest == 20) // (20 / 250)^0.5 * 20 = 5.66
            QCOMPARE(int(black.G), 6);
    }

    // The edit shows the stored coefficient, brought into range, and every
    // change goes into the record at once: the answer does not undo it.
    void dialogAnswersAndCoefficient_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("typed");  // empty: not touched
        QTest::addColumn<QString>("button"); // empty: Escape
        QTest::addColumn<TBackgroundAnswer>("answer");
        QTest::addColumn<QString>("shown"); // when the dialog opens
        QTest::addColumn<double>("kept");
        const QString untouched, escape;
        QTest::newRow("special, untouched")
            << 1.0 << untouched << QStringLiteral("btSpecial") << TBackgroundAnswer::Special << "1.00" << 1.0;
        QTest::newRow("usual after typing") << 1.0 << QStringLiteral("2.5") << QStringLiteral("btUsual")
                                            << TBackgroundAnswer::Usual << "1.00" << 2.5;
        QTest::newRow("cancel keeps what was typed")
            << 1.0 << QStringLiteral(".3") << QStringLiteral("btCancel") << TBackgroundAnswer::Cancel
            << "1.00" << 0.3;
        QTest::newRow("escape cancels")
            << 0.75 << untouched << escape << TBackgroundAnswer::Cancel << "0.75" << 0.75;
        QTest::newRow("typed above the range") << 1.0 << QStringLiteral("25") << QStringLiteral("btSpecial")
                                               << TBackgroundAnswer::Special << "1.00" << 9.99;
        QTest::newRow("damaged stored value shows in range")
            << 0.0 << untouched << QStringLiteral("btSpecial") << TBackgroundAnswer::Special << "0.01" << 0.0;
    }

    void dialogAnswersAndCoefficient() {
        QFETCH(double, stored);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(TBackgroundAnswer, answer);
        QFETCH(QString, shown);
        QFETCH(double, kept);
        TConfigSettings settings = Defaults();
        // The value the dialog reads when it opens.
        settings.SetBackgroundValue(stored);
        QWidget owner;
        TBackgroundForm form(settings, &owner);
        const TBackgroundAnswer given = AskWith(form, [&] {
            // Modal: Ask runs the dialog in its own event loop until an answer is given.
            QVERIFY(form.isVisible() && form.isModal());
            QCOMPARE(form.edtCoefficient->Edit()->text(), shown);
            if (!typed.isEmpty()) {
                Type(*form.edtCoefficient, typed);
                // Written while the dialog is still open.
                QCOMPARE(double(settings.BackgroundValue()), double(form.edtCoefficient->GetValue()));
            }
            if (button.isEmpty())
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                QTest::mouseClick(Find<QPushButton>(form, button.toLatin1().constData()), Qt::LeftButton);
        });
        QCOMPARE(given, answer);
        QCOMPARE(double(settings.BackgroundValue()), kept);
    }

    void dialogQuestionAsksModally() {
        TConfigSettings settings = Defaults();
        QWidget owner;
        TBackgroundDialogQuestion question(&owner);
        // Fires inside the modal loop started by AskBackground, where the active modal widget
        // should be the form owned by owner.
        QTimer::singleShot(0, &owner, [&owner] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* form = qobject_cast<TBackgroundForm*>(modal);
            if (form && form->parentWidget() == &owner)
                form->btUsual->click();
            else if (modal)
                modal->close(); // the answer is then Cancel, and the comparison fails
        });
        // The question must create the form with owner as its parent and return the answer of the
        // clicked button.
        QCOMPARE(question.AskBackground(settings), TBackgroundAnswer::Usual);
    }
};

// Creates the application object and runs every private slot of the test class in declaration
// order, each data row separately.
QTEST_MAIN(CorrectionParametersTest)
#include "correction_parameters_qtest.moc"
