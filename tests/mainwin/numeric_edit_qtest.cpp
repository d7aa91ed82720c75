// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/IntEdit.h"
#include "mainwin/RealEdit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// Qt Test cases for the numeric edit widgets, covering typed text, the arrow buttons, leaving the
// edit, layout and the arrow glyphs.
class NumericEditTest : public QObject {
    Q_OBJECT

private:
    // Selecting all first makes the keystrokes replace the current text instead of adding to it,
    // so each case starts from an empty field.
    static void Type(TNumericEdit& edit, const QString& text) {
        edit.Edit()->selectAll();
        QTest::keyClicks(edit.Edit(), text);
    }

    // Sets a 0.01 to 9.99 range with a 0.1 step. The value is set last so it lands inside the new
    // bounds, because changing a bound does not reclamp the text.
    static void Gamma(TRealEdit& edit) {
        edit.SetMin(0.01L);
        edit.SetMax(9.99L);
        edit.SetIncrement(0.1L);
        edit.SetValue(0.5L);
    }

private slots:
    void realFormatUsesAPointWhateverTheLocale() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TRealEdit edit;
        QCOMPARE(edit.Edit()->text(), QStringLiteral("0.50"));
        edit.SetAfterPoint(3);
        QCOMPARE(edit.Edit()->text(), QStringLiteral("0.500"));
        // With one digit after the point, -2.25 is expected to give "-2.2", not "-2.3".
        QCOMPARE(TRealEdit::Format(-2.25L, 1), QStringLiteral("-2.2"));
        QCOMPARE(TRealEdit::Format(1.4L, 2), QStringLiteral("1.40"));
        QLocale::setDefault(saved);
    }

    void typedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("changed");
        QTest::newRow("above the maximum") << "12"
                                           << "9.99" << 9.99 << true;
        // Text below the minimum stays on screen while it is typed, but GetValue already reports
        // the clamped 0.01.
        QTest::newRow("below the minimum waits to be left") << "0"
                                                            << "0" << 0.01 << true;
        QTest::newRow("a small number typed digit by digit") << "0.3"
                                                             << "0.3" << 0.3 << true;
        QTest::newRow("in range stays as typed") << "1.5"
                                                 << "1.5" << 1.5 << true;
        // Unparsable text is replaced by the formatted current value, 0.50, and the change signal
        // still fires.
        QTest::newRow("not a number") << "x"
                                      << "0.50" << 0.5 << true;
        // A lone point is kept as the start of a number: the value stays 0.5 and no signal is
        // sent.
        QTest::newRow("start of a number") << "."
                                           << "." << 0.5 << false;
    }

    void typedText() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, value);
        QFETCH(bool, changed);
        TRealEdit edit;
        Gamma(edit);
        QSignalSpy spy(&edit, &TNumericEdit::OnValueChanged);
        Type(edit, typed);
        QCOMPARE(edit.Edit()->text(), shown);
        QCOMPARE(double(edit.GetValue()), value);
        // Only checks whether some signal came, because one typed string can produce several
        // keystroke updates.
        QCOMPARE(spy.count() > 0, changed);
    }

    void leavingTheEditFormatsTheText() {
        TRealEdit edit;
        Gamma(edit);
        Type(edit, "2.5");
        QCOMPARE(edit.Edit()->text(), QStringLiteral("2.5"));
        // Emitting the signal by hand stands in for focus leaving the field, without needing a
        // shown window.
        emit edit.Edit()->editingFinished();
        QCOMPARE(edit.Edit()->text(), QStringLiteral("2.50"));
        // A lone minus sign is not a number, so leaving the field restores the last formatted
        // value, 2.50.
        Type(edit, "-");
        emit edit.Edit()->editingFinished();
        QCOMPARE(edit.Edit()->text(), QStringLiteral("2.50"));
        Type(edit, "0");
        emit edit.Edit()->editingFinished();
        QCOMPARE(edit.Edit()->text(), QStringLiteral("0.01"));
    }

    void intEditClampsSetValueAndArrows() {
        TIntEdit edit;
        QCOMPARE(edit.Edit()->text(), QStringLiteral("5"));
        QSignalSpy spy(&edit, &TNumericEdit::OnValueChanged);
        // The default upper bound is 10, so 100 is clamped to 10.
        edit.SetValue(100);
        QCOMPARE(edit.Edit()->text(), QStringLiteral("10"));
        QCOMPARE(edit.GetValue(), 10);
        QVERIFY(spy.count() > 0);

        // Up does nothing at the maximum; Down then steps 10 to 9.
        edit.UpButton()->click();
        QCOMPARE(edit.GetValue(), 10);
        edit.DownButton()->click();
        QCOMPARE(edit.GetValue(), 9);

        // A zero step is replaced by 1. Down at -10 changes nothing, so -10 is the lower bound.
        edit.SetIncrement(0);
        QCOMPARE(edit.Increment(), 1);
        edit.SetValue(-10);
        edit.DownButton()->click();
        QCOMPARE(edit.GetValue(), -10);
        edit.UpButton()->click();
        QCOMPARE(edit.Edit()->text(), QStringLiteral("-9"));

        // The trailing letter is dropped and "7" is kept. A number too large for int is still
        // clamped to the maximum, 10.
        Type(edit, "7a");
        QCOMPARE(edit.Edit()->text(), QStringLiteral("7"));
        Type(edit, "99999999999");
        QCOMPARE(edit.Edit()->text(), QStringLiteral("10"));
    }

    void realArrowsStepAndClamp() {
        TRealEdit edit;
        Gamma(edit);
        QSignalSpy spy(&edit, &TNumericEdit::OnValueChanged);
        edit.UpButton()->click();
        // 0.5 plus the 0.1 step gives 0.6, shown with two digits as "0.60".
        QCOMPARE(edit.Edit()->text(), QStringLiteral("0.60"));
        QCOMPARE(spy.count() > 0, true);
        edit.SetValue(9.95L);
        // 9.95 plus 0.1 is 10.05, which is clamped to 9.99.
        edit.UpButton()->click();
        QCOMPARE(edit.Edit()->text(), QStringLiteral("9.99"));
        // As in the integer edit, a zero step becomes 1, so 1.00 steps to 2.00.
        edit.SetIncrement(0);
        edit.SetValue(1.0L);
        edit.UpButton()->click();
        QCOMPARE(edit.Edit()->text(), QStringLiteral("2.00"));
    }

    void boundsAreStoredWithoutReclamping() {
        TIntEdit edit;
        edit.SetValue(8);
        // The text keeps showing 8, but GetValue clamps against the new maximum when it is read
        // and returns 6.
        edit.SetMax(6);
        QCOMPARE(edit.Edit()->text(), QStringLiteral("8"));
        QCOMPARE(edit.GetValue(), 6);
    }

    void layoutAndGlyphs() {
        TRealEdit edit;
        edit.resize(80, 40);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // The height follows the line edit's size hint, not the 40 pixels asked for in resize.
        QCOMPARE(edit.height(), edit.Edit()->sizeHint().height());
        const int half = edit.height() / 2;
        // An 80-pixel width minus the default 16-pixel arrow column leaves 64 for the text. The
        // two buttons split the height between them.
        QCOMPARE(edit.Edit()->geometry(), QRect(0, 0, 64, edit.height()));
        QCOMPARE(edit.UpButton()->geometry(), QRect(64, 0, 16, half));
        QCOMPARE(edit.DownButton()->geometry(), QRect(64, edit.height() - half, 16, half));
        // A 24-pixel arrow column leaves 80 minus 24, which is 56, for the text.
        edit.SetArrowWidth(24);
        QCOMPARE(edit.UpButton()->width(), 24);
        QCOMPARE(edit.Edit()->width(), 56);

        // 16 x 10: d = min(4, 5) = 4, an 8 x 5 glyph with a 7-pixel base.
        const QImage up = TNumericEdit::ArrowGlyph(16, 10, true, Qt::white).toImage();
        QCOMPARE(up.size(), QSize(8, 5));
        // The up glyph's apex is column 3 of the top row. Row 3 is filled from column 0 to column
        // 6, and the bottom row stays empty.
        QCOMPARE(up.pixelColor(3, 0), QColor(Qt::black));
        QCOMPARE(up.pixelColor(2, 0), QColor(Qt::white));
        for (int x = 0; x < 8; ++x)
            QCOMPARE(up.pixelColor(x, 3), x <= 6 ? QColor(Qt::black) : QColor(Qt::white));
        QCOMPARE(up.pixelColor(3, 4), QColor(Qt::white));
        const QImage down = TNumericEdit::ArrowGlyph(16, 10, false, Qt::white).toImage();
        // The down glyph is flipped: its wide edge is row 0 and its apex is at (3, 3).
        QCOMPARE(down.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(down.pixelColor(3, 3), QColor(Qt::black));
        QCOMPARE(down.pixelColor(2, 3), QColor(Qt::white));
    }

    void enablingAndClicks() {
        TRealEdit edit;
        // Disabling reaches the line edit and both buttons.
        edit.SetEnabled(false);
        QVERIFY(!edit.Edit()->isEnabled());
        QVERIFY(!edit.UpButton()->isEnabled());
        QVERIFY(!edit.DownButton()->isEnabled());
        edit.SetEnabled(true);
        QSignalSpy clicks(&edit, &TNumericEdit::OnClickEdit);
        // One mouse click on the text field yields exactly one OnClickEdit.
        QTest::mouseClick(edit.Edit(), Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }
};

// Creates the application object that the widgets need. The moc include is needed because Q_OBJECT
// is declared in this .cpp file.
QTEST_MAIN(NumericEditTest)
#include "numeric_edit_qtest.moc"
