// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageWindowTesting.h"

#include "imagewin/ColSelect.h"
#include "lang/LanguageUnit.h"

#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

// Plain ints let expected colours be written as literals and compared; operator[] maps 0 to R, 1
// to G and any other index to B.
struct TRgb {
    int R, G, B;
    int operator[](int i) const { return i == 0 ? R : i == 1 ? G : B; }
    bool operator==(const TRgb&) const = default;
};
// Registered so that TRgb can be a column type in the data tables and be read with QFETCH.
Q_DECLARE_METATYPE(TRgb)

// Readable values when a comparison fails.
inline char* toString(const TRgb& rgb) {
    return QTest::toString(QStringLiteral("(%1, %2, %3)").arg(rgb.R).arg(rgb.G).arg(rgb.B));
}

namespace {

// Looks controls up by object name; findChild gives null if the form has no such child.
QLineEdit* Edit(const TfrmColor& form, const QString& name) {
    return form.findChild<QLineEdit*>(name);
}
QScrollBar* Bar(const TfrmColor& form, const QString& name) {
    return form.findChild<QScrollBar*>(name);
}

// Reads the colour the form holds, not its controls, so VerifyShows can check that both agree.
TRgb ColourOf(const TfrmColor& form) {
    return {form.Red(), form.Green(), form.Blue()};
}

// Replaces an edit's text key by key, as a user retyping it does.
void Retype(QLineEdit* edit, const QString& text) {
    // Selecting everything first means the typed keys replace the old text; for an empty target,
    // Backspace deletes the selection so the edit passes through an empty state.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// Every control of the form shows the colour it holds: the three channels,
// their complements, the largest channel as brightness, and the swatch.
void VerifyShows(const TfrmColor& form, const TRgb& rgb) {
    // For example, (12, 34, 56) must show cyan 243, magenta 221, yellow 199 and brightness 56.
    QCOMPARE(ColourOf(form), rgb);
    const char* channels[3] = {"Red", "Green", "Blue"};
    const char* complements[3] = {"Cyan", "Magenta", "Yellow"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(Edit(form, QStringLiteral("edt") + channels[i])->text().toInt(), rgb[i]);
        QCOMPARE(Bar(form, QStringLiteral("sb") + channels[i])->value(), rgb[i]);
        QCOMPARE(Edit(form, QStringLiteral("edt") + complements[i])->text().toInt(), 255 - rgb[i]);
        QCOMPARE(Bar(form, QStringLiteral("sb") + complements[i])->value(), 255 - rgb[i]);
    }
    const int brightness = std::max({rgb[0], rgb[1], rgb[2]});
    QCOMPARE(Edit(form, QStringLiteral("edtBrightness"))->text().toInt(), brightness);
    QCOMPARE(Bar(form, QStringLiteral("sbBrightness"))->value(), brightness);
    // Grabs the swatch and checks two opposite corners, so a swatch that is only partly filled in
    // the colour fails.
    const QImage swatch = form.findChild<QWidget*>(QStringLiteral("pbxColor"))->grab().toImage();
    QCOMPARE(swatch.pixelColor(0, 0), QColor(rgb[0], rgb[1], rgb[2]));
    QCOMPARE(swatch.pixelColor(swatch.width() - 1, swatch.height() - 1), QColor(rgb[0], rgb[1], rgb[2]));
}

// Waits, inside the colour dialog's own event loop, for it to appear; then
// picks the colour and closes it with OK, or cancels it.
void AnswerColourDialog(QObject* guard, const QColor& pick, bool accept, int triesLeft = 200) {
    // The timer is bound to guard, so it does not fire once guard is destroyed; it polls every 10
    // ms, up to 200 more times, for the active modal widget to be a QColorDialog.
    QTimer::singleShot(10, guard, [guard, pick, accept, triesLeft] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (triesLeft > 0)
                AnswerColourDialog(guard, pick, accept, triesLeft - 1);
            return;
        }
        // The colour is set even for Cancel, so the Cancel row shows that a rejected pick leaves
        // the form's colour unchanged.
        dialog->setCurrentColor(pick);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

} // namespace

class ColorDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Clears the loaded language so texts from textsComeFromTheLanguageFile do not reach later
    // tests.
    void cleanup() { Language().Clear(); }

    // Closing the dialog takes the focus from the edit the user was in; the
    // edit's last report must not reach a dialog that is being destroyed.
    void closesWhileAnEditHasTheFocus() {
        // Covers both the brightness edit and a channel edit.
        for (const QString& name : {QStringLiteral("edtBrightness"), QStringLiteral("edtRed")}) {
            auto form = std::make_unique<TfrmColor>(nullptr, QString(), 12, 34, 56, QStringLiteral("Add"));
            form->show();
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            QLineEdit* edit = Edit(*form, name);
            QVERIFY(edit);
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            // Changes the focused edit's text just before form.reset() destroys the form with that
            // edit still focused.
            edit->clear();
            form.reset();
        }
    }

    void startsFromTheGivenColour() {
        TfrmColor form(nullptr, QString(), 12, 34, 56, QStringLiteral("Add"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Add"));
        QVERIFY(form.isModal());
        VerifyShows(form, {12, 34, 56});
        // Three characters are enough for any value up to 255.
        QCOMPARE(Edit(form, QStringLiteral("edtRed"))->maxLength(), 3);
    }

    void fieldsFollowEachOther_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("input");
        QTest::addColumn<TRgb>("expected");
        QTest::addColumn<QString>("shown");
        // The form starts at (10, 20, 30).
        QTest::newRow("red typed") << "edtRed"
                                   << "200" << TRgb{200, 20, 30} << "200";
        // Values above 255 are clamped, and the edit shows the clamped text.
        QTest::newRow("red above 255") << "edtRed"
                                       << "300" << TRgb{255, 20, 30} << "255";
        // Non-numeric input and a leading sign both end with red at 255, as the expected values
        // state.
        QTest::newRow("red not a number") << "edtRed"
                                          << "x" << TRgb{255, 20, 30} << "255";
        QTest::newRow("red with a sign") << "edtRed"
                                         << "-5" << TRgb{255, 20, 30} << "255";
        // The text keeps its leading zeros while the value is 7.
        QTest::newRow("red with leading zeros") << "edtRed"
                                                << "007" << TRgb{7, 20, 30} << "007";
        // An emptied edit leaves the colour unchanged and keeps its empty text until editing
        // finishes.
        QTest::newRow("red emptied") << "edtRed"
                                     << "" << TRgb{10, 20, 30} << "";
        QTest::newRow("green typed") << "edtGreen"
                                     << "100" << TRgb{10, 100, 30} << "100";
        QTest::newRow("blue typed") << "edtBlue"
                                    << "0" << TRgb{10, 20, 0} << "0";
        // Each complement sets its channel to 255 minus the value: cyan 200 gives red 55.
        QTest::newRow("cyan typed") << "edtCyan"
                                    << "200" << TRgb{55, 20, 30} << "200";
        // 999 is clamped to 255, so green becomes 255 - 255 = 0.
        QTest::newRow("magenta above 255") << "edtMagenta"
                                           << "999" << TRgb{10, 0, 30} << "255";
        QTest::newRow("yellow typed") << "edtYellow"
                                      << "0" << TRgb{10, 20, 255} << "0";
        QTest::newRow("red bar moved") << "sbRed"
                                       << "128" << TRgb{128, 20, 30} << "128";
        QTest::newRow("green bar moved") << "sbGreen"
                                         << "0" << TRgb{10, 0, 30} << "0";
        QTest::newRow("magenta bar moved") << "sbMagenta"
                                           << "55" << TRgb{10, 200, 30} << "55";
        QTest::newRow("yellow bar moved") << "sbYellow"
                                          << "255" << TRgb{10, 20, 0} << "255";
        // The start's largest channel is 30, so brightness 60 doubles every channel: (10, 20, 30)
        // becomes (20, 40, 60).
        QTest::newRow("brightness bar moved") << "sbBrightness"
                                              << "60" << TRgb{20, 40, 60} << "60";
    }

    // A change anywhere shows everywhere; a scroll bar writes its edit.
    void fieldsFollowEachOther() {
        QFETCH(QString, control);
        QFETCH(QString, input);
        QFETCH(TRgb, expected);
        QFETCH(QString, shown);
        TfrmColor form(nullptr, QString(), 10, 20, 30, QString());
        // For scroll bars, the value is set directly and the matching edit, found by swapping the
        // "sb" prefix for "edt", must show it.
        if (control.startsWith(QLatin1String("sb"))) {
            Bar(form, control)->setValue(input.toInt());
            QCOMPARE(Edit(form, QStringLiteral("edt") + control.mid(2))->text(), shown);
        } else {
            QLineEdit* edit = Edit(form, control);
            Retype(edit, input);
            QCOMPARE(edit->text(), shown);
            if (shown.isEmpty()) {
                // Left empty, the edit shows its value again.
                emit edit->editingFinished();
                QCOMPARE(edit->text(), QStringLiteral("10"));
            }
        }
        VerifyShows(form, expected);
    }

    void brightnessScalesTheColour_data() {
        QTest::addColumn<TRgb>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<TRgb>("expected");
        // 128 / 255 of each channel: 128 * 128 / 255 = 64.25 gives 64, and 0 stays 0.
        QTest::newRow("orange at half") << TRgb{255, 128, 0} << "128" << TRgb{128, 64, 0};
        QTest::newRow("orange up") << TRgb{128, 64, 0} << "255" << TRgb{255, 128, 0};
        QTest::newRow("to black") << TRgb{255, 128, 0} << "0" << TRgb{0, 0, 0};
        // All channels are zero, so there is no proportion to keep; each channel is set to the
        // typed brightness.
        QTest::newRow("black becomes gray") << TRgb{0, 0, 0} << "77" << TRgb{77, 77, 77};
        // Halving (4, 1, 3) gives 2, 0.5 and 1.5, which round to the even neighbours 2, 0 and 2.
        QTest::newRow("halves round to even") << TRgb{4, 1, 3} << "2" << TRgb{2, 0, 2};
        // 256 is clamped to 255, a factor of 2.55: 100 gives 255, 127.5 gives 128, and 25.5 gives
        // 26.
        QTest::newRow("above 255") << TRgb{100, 50, 10} << "256" << TRgb{255, 128, 26};
    }

    // Typed key by key: "128" passes through "1" and "12" on its way, and
    // the hue must survive them.
    void brightnessScalesTheColour() {
        // If each keystroke scaled the previous result instead of the starting colour, "1" would
        // leave (1, 0, 0) for orange and the green could not come back.
        QFETCH(TRgb, start);
        QFETCH(QString, typed);
        QFETCH(TRgb, expected);
        TfrmColor form(nullptr, QString(), uint8_t(start[0]), uint8_t(start[1]), uint8_t(start[2]),
                       QString());
        Retype(Edit(form, QStringLiteral("edtBrightness")), typed);
        VerifyShows(form, expected);
    }

    // The bar dragged through black and back gives the colour back; a change
    // of a channel gives brightness a new colour to start from.
    void brightnessScalesFromWhereItStarted() {
        TfrmColor form(nullptr, QString(), 255, 128, 0, QString());
        QScrollBar* brightness = Bar(form, QStringLiteral("sbBrightness"));
        // Passing through 0 makes the colour black; the final 255 must still restore (255, 128,
        // 0).
        for (int value : {200, 100, 1, 0, 1, 150, 255})
            brightness->setValue(value);
        VerifyShows(form, {255, 128, 0});

        brightness->setValue(128);
        VerifyShows(form, {128, 64, 0});
        // After green is typed, (128, 128, 0) becomes the colour brightness scales from, so 255
        // gives (255, 255, 0).
        Retype(Edit(form, QStringLiteral("edtGreen")), QStringLiteral("128"));
        VerifyShows(form, {128, 128, 0});
        brightness->setValue(255);
        VerifyShows(form, {255, 255, 0});
    }

    void makeGrayTakesTheLargestChannel_data() {
        QTest::addColumn<TRgb>("start");
        QTest::addColumn<int>("gray");
        QTest::newRow("green largest") << TRgb{10, 200, 30} << 200;
        QTest::newRow("blue largest") << TRgb{1, 2, 3} << 3;
        QTest::newRow("black") << TRgb{0, 0, 0} << 0;
    }

    void makeGrayTakesTheLargestChannel() {
        QFETCH(TRgb, start);
        QFETCH(int, gray);
        TfrmColor form(nullptr, QString(), uint8_t(start[0]), uint8_t(start[1]), uint8_t(start[2]),
                       QString());
        // The gray takes the largest channel, which is also the brightness, so the brightness
        // stays the same.
        form.findChild<QPushButton*>(QStringLiteral("btMakeGray"))->click();
        VerifyShows(form, {gray, gray, gray});
    }

    void systemPaletteSetsTheBars_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<TRgb>("expected");
        QTest::newRow("OK") << true << TRgb{1, 2, 250};
        QTest::newRow("Cancel") << false << TRgb{10, 20, 30};
    }

    void systemPaletteSetsTheBars() {
        QFETCH(bool, accept);
        QFETCH(TRgb, expected);
        TfrmColor form(nullptr, QString(), 10, 20, 30, QString());
        // A local guard stops a pending timer from running after this test ends if the dialog
        // never appeared.
        QObject guard;
        // Armed before the click, because the click opens the dialog in its own modal loop and
        // only returns after the dialog has closed.
        AnswerColourDialog(&guard, QColor(1, 2, 250), accept);
        form.findChild<QPushButton*>(QStringLiteral("btSystemPalette"))->click();
        VerifyShows(form, expected);
    }

    // Collection files keep CR LF line breaks; the memo edits plain lines.
    void commentKeepsItsLines() {
        TfrmColor form(nullptr, QStringLiteral("first line\r\nsecond"), 0, 0, 0, QString());
        auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("memComment"));
        // The memo shows plain line breaks, while Comment() gives the text back with CR LF.
        QCOMPARE(memo->toPlainText(), QStringLiteral("first line\nsecond"));
        QCOMPARE(form.Comment(), QStringLiteral("first line\r\nsecond"));
        memo->setPlainText(QStringLiteral("a\nb\nc"));
        // Lines edited in the memo are joined with CR LF again.
        QCOMPARE(form.Comment(), QStringLiteral("a\r\nb\r\nc"));
    }

    void textsComeFromTheLanguageFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString ini = QStringLiteral("[Common]\n");
        // Writes keys K0 to K64 in [Common] and K0 to K11 in [Color Dialog], each text naming its
        // section and number.
        for (int i = 0; i <= 64; ++i)
            ini += QStringLiteral("K%1=Common %1\n").arg(i);
        ini += QStringLiteral("[Color Dialog]\n");
        for (int i = 0; i <= 11; ++i)
            ini += QStringLiteral("K%1=Dialog %1\n").arg(i);
        QFile file(dir.filePath(QStringLiteral("Test.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini.toUtf8());
        file.close();
        QVERIFY(Language().LoadLanguageFile(file.fileName()));

        TfrmColor form(nullptr, QString(), 0, 0, 0, QStringLiteral("Caption"));
        QStringList captions;
        for (const char* name :
             {"edtRed", "edtGreen", "edtBlue", "edtCyan", "edtMagenta", "edtYellow", "edtBrightness"}) {
            // Labels are matched by their buddy, so the captions are collected in the order of the
            // edit names listed, then the memo, whatever order the children were created in.
            for (const QLabel* label : form.findChildren<QLabel*>())
                if (label->buddy() == Edit(form, QString::fromLatin1(name)))
                    captions << label->text();
        }
        for (const QLabel* label : form.findChildren<QLabel*>())
            if (label->buddy() == form.findChild<QWidget*>(QStringLiteral("memComment")))
                captions << label->text();
        // The seven edit labels and the memo label use dialog keys 2 to 9, the two buttons use 10
        // and 11, and Cancel uses common key 64.
        QCOMPARE(captions, (QStringList{"Dialog 2", "Dialog 3", "Dialog 4", "Dialog 5", "Dialog 6",
                                        "Dialog 7", "Dialog 8", "Dialog 9"}));
        QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("btMakeGray"))->text(),
                 QStringLiteral("Dialog 10"));
        QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("btSystemPalette"))->text(),
                 QStringLiteral("Dialog 11"));
        QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("btCancel"))->text(),
                 QStringLiteral("Common 64"));
        // The caption given to the constructor is used as the title even with a language file
        // loaded.
        QCOMPARE(form.windowTitle(), QStringLiteral("Caption"));
    }
};

HUEBROOK_IMAGEWIN_TEST_MAIN(ColorDialogTest)

#include "color_dialog_qtest.moc"
