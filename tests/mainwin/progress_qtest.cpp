// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/Progress.h"

#include <QPushButton>
#include <QtTest>

#include <cstdint>

namespace {

struct TStep {
    int64_t Time; // ms since the first step
    float Fraction;
    bool VisibleAfter;
};

} // namespace

// Registering the list type lets QTest::addColumn and QFETCH carry a whole run of steps in one
// column; without it the delay rows do not compile.
Q_DECLARE_METATYPE(QList<TStep>)

class ProgressTest : public QObject {
    Q_OBJECT

private:
    // The only time the form sees: TestClock reads it, and only StepAt and init change it.
    int64_t Now = 0;

    // A form on a clock that moves only when the test says so.
    TProgressForm::TMillisecondClock TestClock() {
        // The lambda captures this and reads Now at every call, so a form must not outlive the
        // test object; each form here is a local of one test slot.
        return [this] { return Now; };
    }

    // Moving the clock before Step means each report is timed at exactly the given moment; the
    // result is Step's own, true while the operation may go on.
    bool StepAt(TProgressForm& form, int64_t time, float fraction) {
        Now = time;
        return form.Step(fraction);
    }

private slots:
    // Runs before every row, so no test inherits the clock of the last one.
    void init() { Now = 100000; }

    void cleanup() {
        // Every form lives on the stack of its test; one left on screen
        // would mean a window that outlived its owner.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
    }

    // Times in each row are offsets from the 100000 that init sets. In the last row the reports of
    // 0 at 0 and 4000 never start timing; 0.1 at 6000 does, so 9000 is only 3000 ms in and stays
    // hidden, while 11000 reaches the 5000 ms delay and shows.
    void delay_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QList<TStep>>("steps");
        QTest::newRow("no delay shows at the first step")
            << 0 << QList<TStep>{{0, 0.01f, true}, {10, 0.5f, true}};
        QTest::newRow("5 s delay, done within 5 s: never shown")
            << 5000 << QList<TStep>{{0, 0.01f, false}, {1000, 0.3f, false}, {4999, 1.0f, false}};
        QTest::newRow("5 s delay, longer run: shown at 5 s")
            << 5000 << QList<TStep>{{0, 0.01f, false}, {4999, 0.5f, false}, {5000, 0.51f, true}};
        // A report of nothing done does not start the clock: the operation
        // starts timing at its first real progress.
        QTest::newRow("reports of 0 restart the clock") << 5000
                                                        << QList<TStep>{{0, 0.0f, false},
                                                                        {4000, 0.0f, false},
                                                                        {6000, 0.1f, false},
                                                                        {9000, 0.2f, false},
                                                                        {11000, 0.3f, true}};
    }

    // Checks after every single step, so a window that shows too early or too late fails at the
    // step where it happens.
    void delay() {
        QFETCH(int, delayMs);
        QFETCH(QList<TStep>, steps);
        TProgressForm form(nullptr, TestClock());
        form.Reset(QStringLiteral("Processing image"), true, delayMs);
        QVERIFY(!form.isVisible());
        for (const TStep& step : steps) {
            QVERIFY(StepAt(form, 100000 + step.Time, step.Fraction));
            QCOMPARE(form.isVisible(), step.VisibleAfter);
        }
        form.hide();
    }

    // Per cent and bar are truncated: 0.29f is stored as about 0.28999999, times 100 gives 28.99,
    // shown as 28; 0.999 gives 99, not 100. Values outside 0 to 1 are clamped first.
    void percentIsTruncated_data() {
        QTest::addColumn<float>("fraction");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("bar");
        QTest::newRow("0.29 is stored just below") << 0.29f << "28%" << 28;
        QTest::newRow("0.999") << 0.999f << "99%" << 99;
        QTest::newRow("0.5") << 0.5f << "50%" << 50;
        QTest::newRow("done") << 1.0f << "100%" << 100;
        QTest::newRow("beyond the end is held at 100") << 1.5f << "100%" << 100;
        QTest::newRow("below 0 is held at 0") << -0.25f << "0%" << 0;
    }

    void percentIsTruncated() {
        QFETCH(float, fraction);
        QFETCH(QString, shown);
        QFETCH(int, bar);
        TProgressForm form(nullptr, TestClock());
        // The 60000 ms delay keeps the form hidden while the texts are still updated, so no window
        // is left on screen.
        form.Reset(QString(), true, 60000);
        QVERIFY(form.Step(fraction));
        QCOMPARE(form.PercentText(), shown);
        QCOMPARE(form.BarValue(), bar);
    }

    // The estimate is elapsed divided by fraction: 2000 / 0.25 = 8000 ms, shown as 00:00:08. Hours
    // are not wrapped, and the last row's 277777:46:40 is exactly 1000000000 s, far below 1000 /
    // 1e-30 ms, so the estimate is held at that ceiling.
    void times_data() {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<float>("fraction");
        QTest::addColumn<QString>("elapsed");
        QTest::addColumn<QString>("estimated");
        QTest::newRow("a quarter after 2 s") << qint64(2000) << 0.25f << "00:00:02"
                                             << "00:00:08";
        // 1000 / 0.50010002 = 1999.6 ms: rounded, not truncated, to 2 s.
        QTest::newRow("estimate rounded to the millisecond") << qint64(1000) << 0.50010002f << "00:00:01"
                                                             << "00:00:02";
        QTest::newRow("half after half an hour") << qint64(1800000) << 0.5f << "00:30:00"
                                                 << "01:00:00";
        QTest::newRow("over a hundred hours") << qint64(200 * 3600000LL) << 0.5f << "200:00:00"
                                              << "400:00:00";
        QTest::newRow("a tiny fraction gives a huge but finite estimate")
            << qint64(1000) << 1e-30f << "00:00:01"
            << "277777:46:40";
    }

    void times() {
        QFETCH(qint64, elapsedMs);
        QFETCH(float, fraction);
        QFETCH(QString, elapsed);
        QFETCH(QString, estimated);
        TProgressForm form(nullptr, TestClock());
        // An hour's delay keeps the form hidden; before any report both times read zero.
        form.Reset(QString(), true, 3600000);
        QCOMPARE(form.ElapsedText(), QStringLiteral("00:00:00"));
        QCOMPARE(form.EstimatedText(), QStringLiteral("00:00:00"));
        // The first real report starts the clock at 100000, so the second report's elapsed time is
        // exactly elapsedMs.
        QVERIFY(StepAt(form, 100000, 0.001f));
        QVERIFY(StepAt(form, 100000 + elapsedMs, fraction));
        QCOMPARE(form.ElapsedText(), elapsed);
        QCOMPARE(form.EstimatedText(), estimated);
    }

    void timesRefreshOnceASecondAndAtTheEnd() {
        TProgressForm form(nullptr, TestClock());
        form.Reset(QString(), true, 0);
        QVERIFY(StepAt(form, 100000, 0.05f));
        // One second after the first report at an eighth done: elapsed 1000 ms, estimate 1000 /
        // 0.125 = 8000 ms.
        QVERIFY(StepAt(form, 101000, 0.125f));
        QCOMPARE(form.ElapsedText(), QStringLiteral("00:00:01"));
        QCOMPARE(form.EstimatedText(), QStringLiteral("00:00:08"));
        QVERIFY(StepAt(form, 102000, 0.25f));
        QCOMPARE(form.ElapsedText(), QStringLiteral("00:00:02"));
        QCOMPARE(form.EstimatedText(), QStringLiteral("00:00:08"));
        // Less than a second since the last refresh: the per cent moves, the
        // times wait.
        QVERIFY(StepAt(form, 102900, 0.5f));
        QCOMPARE(form.PercentText(), QStringLiteral("50%"));
        QCOMPARE(form.ElapsedText(), QStringLiteral("00:00:02"));
        QCOMPARE(form.EstimatedText(), QStringLiteral("00:00:08"));
        // The last report always shows the final times.
        QVERIFY(StepAt(form, 103500, 1.0f));
        // 3500 ms elapsed is truncated to 3 s, and at 1.0 the estimate equals the elapsed time.
        QCOMPARE(form.ElapsedText(), QStringLiteral("00:00:03"));
        QCOMPARE(form.EstimatedText(), QStringLiteral("00:00:03"));
        // The next operation starts from zero.
        form.Reset(QStringLiteral("Next"), true, 0);
        QCOMPARE(form.ElapsedText(), QStringLiteral("00:00:00"));
        QCOMPARE(form.EstimatedText(), QStringLiteral("00:00:00"));
        QVERIFY(form.PercentText().isEmpty());
        QCOMPARE(form.windowTitle(), QStringLiteral("Next"));
        form.hide();
    }

    // A click on Cancel hides the form and turns every later Step to false until the next Reset.
    void cancelStopsTheOperation() {
        TProgressForm form(nullptr, TestClock());
        form.Reset(QStringLiteral("Processing image"), true, 0);
        QVERIFY(StepAt(form, 100000, 0.1f));
        QVERIFY(form.isVisible());
        auto* cancel = form.findChild<QPushButton*>(QStringLiteral("btCancel"));
        QVERIFY(cancel != nullptr && cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(form.Cancelled());
        QVERIFY(!form.isVisible());
        QVERIFY(!StepAt(form, 101000, 0.2f));
        // An operation that goes on reporting does not bring the window back.
        QVERIFY(!StepAt(form, 102000, 0.3f));
        QVERIFY(!form.isVisible());
        form.Reset(QString(), true, 0);
        // Reset clears the cancelled state, so the next operation reports normally again.
        QVERIFY(StepAt(form, 103000, 0.1f));
        form.hide();
    }

    void clickWaitingDuringAStepIsSeenByThatStep() {
        TProgressForm form(nullptr, TestClock());
        form.Reset(QString(), true, 0);
        QVERIFY(StepAt(form, 100000, 0.1f));
        auto* cancel = form.findChild<QPushButton*>(QStringLiteral("btCancel"));
        // The queued click is delivered only when events are processed; the step at 191 must
        // return false, so Step lets pending events through before it answers.
        QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
        QVERIFY(!StepAt(form, 100010, 0.2f));
    }

    void escapeAndClose_data() {
        QTest::addColumn<bool>("cancelAllowed");
        QTest::addColumn<bool>("useEscape");
        QTest::newRow("Escape, Cancel allowed") << true << true;
        QTest::newRow("Escape, Cancel not allowed") << false << true;
        QTest::newRow("close, Cancel allowed") << true << false;
        QTest::newRow("close, Cancel not allowed") << false << false;
    }

    // Escape and closing behave like Cancel only when Reset allowed cancelling; otherwise the form
    // stays on screen and Step goes on returning true.
    void escapeAndClose() {
        QFETCH(bool, cancelAllowed);
        QFETCH(bool, useEscape);
        TProgressForm form(nullptr, TestClock());
        form.Reset(QString(), cancelAllowed, 0);
        QCOMPARE(form.CancelEnabled(), cancelAllowed);
        QVERIFY(StepAt(form, 100000, 0.1f));
        if (useEscape)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            form.close();
        QCOMPARE(form.Cancelled(), cancelAllowed);
        QCOMPARE(form.isVisible(), !cancelAllowed);
        // Half a second later Step must report the cancel at once, or go on when cancelling was
        // not allowed.
        QCOMPARE(StepAt(form, 100500, 0.2f), !cancelAllowed);
        form.hide();
    }

    // Durations are cut to whole seconds: 59999 ms is 59.999 s, shown as 00:00:59. Negative values
    // show as zero.
    void formatDuration_data() {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("seconds are truncated") << qint64(59999) << "00:00:59";
        QTest::newRow("just under an hour") << qint64(3599999) << "00:59:59";
        QTest::newRow("an hour") << qint64(3600000) << "01:00:00";
        QTest::newRow("negative") << qint64(-5000) << "00:00:00";
    }

    void formatDuration() {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, shown);
        QCOMPARE(TProgressForm::FormatDuration(milliseconds), shown);
    }
};

// Builds the application and runs every private slot, each row of a _data slot in turn, with init
// before and cleanup after each.
QTEST_MAIN(ProgressTest)
#include "progress_qtest.moc"
