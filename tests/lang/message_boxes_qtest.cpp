// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// they can carry TMessageBoxKind in data rows.
Q_DECLARE_METATYPE(TMessageBoxKind)

namespace {

// What a box looked like while it was on the screen.
struct TSeenBox {
    // Set only when a visible box turned up; it stays false once all retries pass without one.
    bool Found = false;
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    // Stays NoButton when the box has no default button.
    QMessageBox::StandardButton Default = QMessageBox::NoButton;
    bool Modal = false;
    // Cancels the search for a box that never came once the record is gone.
    QObject Guard;
};

// Waits, inside the box's own event loop, for the box to appear, notes what it
// shows and presses one of its buttons.
void AnswerNextBox(TSeenBox& seen, QMessageBox::StandardButton press, int triesLeft = 200) {
    // The timer has Guard as its context, so it is dropped if the record is destroyed first. It is
    // armed before the box is shown, because showing blocks; it then fires inside the box's own
    // modal event loop.
    QTimer::singleShot(10, &seen.Guard, [&seen, press, triesLeft] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // Only a box on screen counts, so hidden message boxes among the top-level widgets are
            // passed over.
            if (box == nullptr || !box->isVisible())
                continue;
            seen.Found = true;
            seen.Caption = box->windowTitle();
            seen.Text = box->text();
            seen.Icon = box->icon();
            seen.Buttons = box->standardButtons();
            // The box reports its default as a button widget; standardButton maps it back to the
            // StandardButton value being compared.
            seen.Default =
                box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
            seen.Modal = box->isModal();
            // Clicking closes the box and ends its event loop, which returns control to the call
            // that showed it. The pressed button must be one the box offers.
            box->button(press)->click();
            return;
        }
        // Checks again every 10 ms, up to 200 more times; after that it stops rescheduling and
        // Found stays false.
        if (triesLeft > 0)
            AnswerNextBox(seen, press, triesLeft - 1);
    });
}

// Records every call in order and gives the same Reply to each, so tests can check which kinds and
// captions were requested without a screen.
class TRecordingHandler final : public TMessageBoxHandler {
public:
    bool Answer(TMessageBoxKind kind, const QString& caption, const QString& text) override {
        Kinds.push_back(kind);
        Captions.push_back(caption);
        Texts.push_back(text);
        return Reply;
    }
    bool Reply = false;
    QList<TMessageBoxKind> Kinds;
    QStringList Captions;
    QStringList Texts;
};

// Runs the public function for each kind. Notice-only kinds return false, so their rows in the
// data table expect the answer false.
bool ShowOfKind(TMessageBoxKind kind, const QString& text) {
    switch (kind) {
    case TMessageBoxKind::Error:
        ShowErrorBox(text);
        return false;
    case TMessageBoxKind::Info:
        ShowInfoBox(text);
        return false;
    case TMessageBoxKind::Warning:
        ShowWarningBox(text);
        return false;
    case TMessageBoxKind::Question:
        return AskYesNo(text);
    case TMessageBoxKind::WarningQuestion:
        return AskWarningYesNo(text);
    }
    // Reached only for a value outside the five listed kinds.
    return false;
}

} // namespace

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Section "Common" with its captions at positions 35 to 37.
        QByteArray text = "[Language]\nLanguage=Test\n[Common]\n";
        // Filler entries T0 to T34 take positions 0 to 34, which leaves Error, Info and Warning at
        // positions 35, 36 and 37.
        for (int i = 0; i < 35; ++i)
            text += "T" + QByteArray::number(i) + "=text " + QByteArray::number(i) + "\n";
        text += "Error=Oops\nInfo=Note\nWarning=Careful\n";
        const QString path = dir.filePath("Test.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), text.size());
        file.close();
        // Loaded into the shared Language() table that the box functions read their captions from,
        // once for every test function.
        QVERIFY(Language().LoadLanguageFile(path));
    }

    void cleanupTestCase() { Language().Clear(); }

    // Runs after each test function.
    void cleanup() {
        // No box may outlive the call that showed it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(qobject_cast<QMessageBox*>(widget) == nullptr || !widget->isVisible());
    }

    void showsBoxes_data() {
        QTest::addColumn<TMessageBoxKind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<QMessageBox::StandardButton>("press");
        QTest::addColumn<bool>("answer");

        const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
        QTest::newRow("error") << TMessageBoxKind::Error << "Oops" << QMessageBox::Critical
                               << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Ok << false;
        QTest::newRow("info") << TMessageBoxKind::Info << "Note" << QMessageBox::Information
                              << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Ok << false;
        QTest::newRow("warning") << TMessageBoxKind::Warning << "Careful" << QMessageBox::Warning
                                 << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Ok << false;
        // Questions expect the product name as caption, while the other kinds expect the captions
        // from the table.
        QTest::newRow("question yes") << TMessageBoxKind::Question << "Huebrook" << QMessageBox::Question
                                      << yesNo << QMessageBox::Yes << true;
        QTest::newRow("question no") << TMessageBoxKind::Question << "Huebrook" << QMessageBox::Question
                                     << yesNo << QMessageBox::No << false;
        QTest::newRow("warning question") << TMessageBoxKind::WarningQuestion << "Careful" << QMessageBox::Warning
                                          << yesNo << QMessageBox::Yes << true;
    }

    void showsBoxes() {
        QFETCH(TMessageBoxKind, kind);
        QFETCH(QString, caption);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(QMessageBox::StandardButton, press);
        QFETCH(bool, answer);

        TSeenBox seen;
        // Armed before the call, because ShowOfKind does not return until a button has closed the
        // box.
        AnswerNextBox(seen, press);
        QCOMPARE(ShowOfKind(kind, "Can't open file x"), answer);
        QVERIFY(seen.Found);
        QCOMPARE(seen.Caption, caption);
        QCOMPARE(seen.Text, QString("Can't open file x"));
        QCOMPARE(seen.Icon, icon);
        QCOMPARE(seen.Buttons, buttons);
        QVERIFY(seen.Modal);
        // Only the plain question's default button is checked.
        if (kind == TMessageBoxKind::Question)
            QCOMPARE(seen.Default, QMessageBox::Yes);
    }

    void questionOwnedByActiveWindow() {
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        // Activation can happen later than setActiveWindow, so the check is retried until it
        // holds.
        QTRY_COMPARE(QApplication::activeWindow(), &window);

        // A QPointer reads null if the widget it watches is destroyed, so a parent that is gone
        // compares unequal instead of dangling.
        QPointer<QWidget> parent;
        QTimer::singleShot(10, [&parent] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
                    parent = box->parentWidget();
                    box->button(QMessageBox::No)->click();
                }
        });
        QVERIFY(!AskYesNo("Close?"));
        QCOMPARE(parent.data(), &window);
    }

    void handlerAnswersInsteadOfTheScreen() {
        TRecordingHandler handler;
        {
            // While the scope is alive, each box goes to the handler instead of the screen. Reply
            // starts false and is turned to true before the second question.
            TScopedMessageBoxHandler scope(handler);
            ShowErrorBox("e");
            ShowInfoBox("i");
            ShowWarningBox("w");
            QVERIFY(!AskYesNo("q1"));
            handler.Reply = true;
            QVERIFY(AskYesNo("q2"));
        }
        QCOMPARE(handler.Kinds, (QList<TMessageBoxKind>{TMessageBoxKind::Error, TMessageBoxKind::Info,
                                                        TMessageBoxKind::Warning, TMessageBoxKind::Question,
                                                        TMessageBoxKind::Question}));
        QCOMPARE(handler.Captions, (QStringList{"Oops", "Note", "Careful", "Huebrook", "Huebrook"}));
        QCOMPARE(handler.Texts, (QStringList{"e", "i", "w", "q1", "q2"}));

        // Leaving the scope puts the screen back: the next box is really shown.
        TSeenBox seen;
        AnswerNextBox(seen, QMessageBox::Ok);
        ShowInfoBox("shown");
        QVERIFY(seen.Found);
        // Still five: the handler did not receive the box shown after the scope ended.
        QCOMPARE(handler.Texts.size(), 5);
    }

    // The start-up error comes before any table exists; its box still needs a title.
    void captionWithoutTableIsTheProductName() {
        // The table is copied and restored before the checks, because a failing QCOMPARE returns
        // at once and would otherwise leave later tests with an empty table.
        TLanguage saved = Language();
        Language().Clear();
        TRecordingHandler handler;
        {
            TScopedMessageBoxHandler scope(handler);
            ShowErrorBox(FormatText(CantOpenFileText, "/x/Language/English.ini"));
        }
        Language() = saved;
        QCOMPARE(handler.Captions, QStringList{"Huebrook"});
        QCOMPARE(handler.Texts, QStringList{"Can't open file /x/Language/English.ini"});
    }

private:
    QTemporaryDir dir;
};

// Creates the QApplication that the widgets need, then runs every private slot as a test function.
QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_qtest.moc"
