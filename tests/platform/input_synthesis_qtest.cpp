// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InputSynthesis.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <vector>

namespace {

using platform::TSyntheticButton;

// Runs one step per timer tick, the way playback does, so that a step may
// open a menu or a modal box and the next one still runs inside its loop.
class TScript : public QObject {
public:
    // Each tick of the 20 ms timer runs the next unrun step, so a three-step click takes about 60
    // ms. The timer belongs to the script, so the script must stay alive until the test's waits
    // finish. An empty step list only stops the timer on its first tick.
    explicit TScript(std::vector<std::function<void()>> steps) : Steps(std::move(steps)) {
        connect(&Timer, &QTimer::timeout, this, [this] {
            if (Next < Steps.size())
                Steps[Next++]();
            else
                Timer.stop();
        });
        Timer.start(20);
    }
    // Next counts the steps already run, so this is true once the last step has started; with no
    // steps it is true at once.
    bool Done() const { return Next >= Steps.size(); }

private:
    std::vector<std::function<void()>> Steps;
    std::size_t Next = 0;
    QTimer Timer;
};

QPoint Centre(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

// The position is asked of where() only when the first step runs, not when the list is built. That
// lets the click aim at a menu item or a dialog button that does not exist yet.
std::vector<std::function<void()>> ClickAt(std::function<QPoint()> where) {
    return {[where] { platform::SetCursorPosition(where()); },
            [] { platform::SynthesizeMouseButton(TSyntheticButton::LeftDown); },
            [] { platform::SynthesizeMouseButton(TSyntheticButton::LeftUp); }};
}

// Counts the presses a window receives from each source.
class TPressCounter : public QObject {
public:
    int Synthetic = 0;
    int Other = 0;

protected:
    // Only presses are counted, split by whether the platform tagged them as its own. Returning
    // false passes every event on, so the button still gets its click.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            ++(platform::IsSyntheticInput(event) ? Synthetic : Other);
        return false;
    }
};

} // namespace

class InputSynthesisTest : public QObject {
    Q_OBJECT

private slots:
    void clickReachesAButtonAsSyntheticInput() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Press"), &window);
        layout->addWidget(button);
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TPressCounter counter;
        // The filter sits on the widget's QWindow, so it counts presses that reach the window.
        window.windowHandle()->installEventFilter(&counter);
        QSignalSpy clicked(button, &QPushButton::clicked);

        TScript script(ClickAt([button] { return Centre(button); }));
        QTRY_COMPARE(clicked.count(), 1);
        QCOMPARE(counter.Synthetic, 1);
        // After the script has run, the cursor stays where its first step put it.
        QCOMPARE(platform::CursorPosition(), Centre(button));

        // The user's own click carries no tag.
        QTest::mouseClick(button, Qt::LeftButton);
        // QTest::mouseClick delivers its events before returning, so plain comparisons are enough
        // here without waiting.
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(counter.Synthetic, 1);
    }

    void menuOpenedByAClickTakesTheNextClick() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Menu"), &window);
        auto* menu = new QMenu(button);
        menu->addAction(QStringLiteral("First"));
        QAction* second = menu->addAction(QStringLiteral("Second"));
        button->setMenu(menu);
        layout->addWidget(button);
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy triggered(second, &QAction::triggered);

        std::vector<std::function<void()>> steps = ClickAt([button] { return Centre(button); });
        // An idle tick gives the menu time to appear before the second click's position is worked
        // out from its geometry.
        steps.push_back([] {});
        for (auto& step : ClickAt([menu, second] { return menu->mapToGlobal(menu->actionGeometry(second).center()); }))
            steps.push_back(step);
        TScript script(steps);
        QTRY_COMPARE(triggered.count(), 1);
        // The menu closes only after the action fires, so this has to be waited for.
        QTRY_VERIFY(!menu->isVisible());
    }

    void modalBoxOpenedByAClickIsAnswered() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton(QStringLiteral("Ask"), &window);
        layout->addWidget(button);
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int answer = -1;
        // QMessageBox::question runs its own event loop inside the clicked slot, and the script's
        // timer keeps firing inside that loop.
        connect(button, &QPushButton::clicked, &window, [&] {
            answer = QMessageBox::question(&window, QStringLiteral("Question"), QStringLiteral("Go on?"));
        });

        std::vector<std::function<void()>> steps = ClickAt([button] { return Centre(button); });
        // Two idle ticks let the box become the active modal widget before noButton looks it up.
        // Until then noButton gives a default QPoint.
        steps.push_back([] {});
        steps.push_back([] {});
        const auto noButton = [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box ? Centre(box->button(QMessageBox::No)) : QPoint();
        };
        for (auto& step : ClickAt(noButton))
            steps.push_back(step);
        TScript script(steps);
        // answer stays -1 until the box returns, so this waits for the synthetic click on No.
        QTRY_COMPARE(answer, int(QMessageBox::No));
    }
};

QTEST_MAIN(InputSynthesisTest)

#include "input_synthesis_qtest.moc"
