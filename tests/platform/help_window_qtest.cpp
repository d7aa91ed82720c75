// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Help.h"
#include "platform/HelpWindow.h"
#include "platform/Shell.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "SandboxedTestMain.h"

namespace {

// Three pages that link to each other and to the world outside.
const char* const Pages[][2] = {
    {"index.html", "<html><head><title>Contents page</title></head><body>"
                   "<p><a href=\"topic-3.html\">Options</a></p>"
                   "<p><a href=\"topic-6.html#marks\">Marks</a></p>"
                   "<p><a href=\"http://example.org/\">Web site</a></p>"
                   "<p><a href=\"mailto:support@example.org\">Mail</a></p>"
                   "<p><a href=\"topic-99.html\">Missing</a></p></body></html>"},
    {"topic-3.html", "<html><head><title>Options page</title></head><body>"
                     "<p><a href=\"index.html\">Back to the contents</a></p></body></html>"},
    // No title of its own: the window falls back to its caption.
    {"topic-6.html", "<html><body><p>Operations</p><h2><a name=\"marks\"></a>Marks</h2></body></html>"},
};

// Callers show help before calling this, so a window must already exist.
platform::THelpWindow& Window() {
    platform::THelpWindow* window = platform::ExistingHelpWindow();
    Q_ASSERT(window != nullptr);
    return *window;
}

// Keeps only the file name, dropping the folder and any fragment.
QString PageName() {
    return QFileInfo(platform::ShownHelpPage().toLocalFile()).fileName();
}

// Clicks through the window system rather than straight into the widget, so
// that a window blocked by a modal dialog ignores the click as it would for the
// reader.
void Click(QWidget* widget, QPoint point) {
    // The point is mapped into window coordinates because the click goes to the window's handle,
    // not to the widget.
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(widget->window(), point));
}

// Finds the tool button that carries the action and clicks its centre. The test fails if no button
// shows that action.
void ClickButton(QAction* action) {
    for (QToolButton* button : Window().findChildren<QToolButton*>())
        if (button->defaultAction() == action)
            return Click(button, button->rect().center());
    QFAIL("no button for the command");
}

// Clicks the middle of the first link whose text is linkText.
void ClickLink(const QString& linkText) {
    QTextBrowser* browser = Window().brwPage;
    const QTextCursor found = browser->document()->find(linkText);
    QVERIFY2(!found.isNull(), qPrintable(linkText));
    QTextCursor middle(browser->document());
    // The middle of the found text, so the click lands inside the link itself and not on its edge.
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    Click(browser->viewport(), browser->cursorRect(middle).center());
}

class THelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The pages are rewritten before each test. Empty captions put back the English defaults that
    // an earlier test may have changed.
    void init() {
        QVERIFY(Folder.isValid());
        for (const auto& page : Pages) {
            QFile file(QDir(Folder.path()).filePath(QLatin1String(page[0])));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(page[1]);
        }
        platform::SetHelpFile(Folder.path());
        platform::SetHelpCaptions({});
    }

    // CloseHelp must destroy the window and forget the shown page. Any top-level widget still
    // visible means a test left a window open.
    void cleanup() {
        platform::CloseHelp();
        QVERIFY(platform::ExistingHelpWindow() == nullptr);
        QVERIFY(platform::ShownHelpPage().isEmpty());
        platform::SetHelpFile(QString());
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
    }

    void topicShowsItsPageInOneWindow_data() {
        QTest::addColumn<int>("topic"); // 0: the contents
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("own page") << 3 << QStringLiteral("topic-3.html") << QStringLiteral("Options page");
        // Topic 4 has no page, so it falls back to the contents page.
        QTest::newRow("no page of its own")
            << 4 << QStringLiteral("index.html") << QStringLiteral("Contents page");
        // topic-6.html has no title, so the window title is the default caption "Help".
        QTest::newRow("page without a title")
            << 6 << QStringLiteral("topic-6.html") << QStringLiteral("Help");
        QTest::newRow("contents") << 0 << QStringLiteral("index.html") << QStringLiteral("Contents page");
    }

    void topicShowsItsPageInOneWindow() {
        QFETCH(int, topic);
        QFETCH(QString, page);
        QFETCH(QString, title);
        // Another page first, so that the window shown is the one reused.
        QVERIFY(platform::ShowHelpTopic(3));
        platform::THelpWindow* first = &Window();
        // Hidden first, to check that the same window is shown again.
        first->hide();
        QVERIFY(topic == 0 ? platform::ShowHelpContents() : platform::ShowHelpTopic(topic));
        QCOMPARE(&Window(), first);
        QCOMPARE(PageName(), page);
        QCOMPARE(Window().windowTitle(), title);
        QVERIFY(Window().isVisible());
        QVERIFY(!Window().isModal());
        // The window must fit on the available part of its screen.
        const QRect screen = Window().screen()->availableGeometry();
        QVERIFY(Window().width() <= screen.width() && Window().height() <= screen.height());
    }

    // With no help folder, neither call opens a window.
    void nothingToShowOpensNoWindow() {
        platform::SetHelpFile(QDir(Folder.path()).filePath(QStringLiteral("missing")));
        QVERIFY(!platform::ShowHelpTopic(3));
        QVERIFY(!platform::ShowHelpContents());
        QVERIFY(platform::ExistingHelpWindow() == nullptr);
    }

    void linksAndHistoryStayInTheWindow() {
        QVERIFY(platform::ShowHelpContents());
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        // A page opened directly leaves Back disabled, since there is nothing to go back to.
        QVERIFY(!Window().tbBack->isEnabled());
        ClickLink(QStringLiteral("Options"));
        QCOMPARE(PageName(), QStringLiteral("topic-3.html"));
        QCOMPARE(Window().windowTitle(), QStringLiteral("Options page"));
        ClickLink(QStringLiteral("Back to the contents"));
        QCOMPARE(PageName(), QStringLiteral("index.html"));

        ClickButton(Window().tbBack);
        QCOMPARE(PageName(), QStringLiteral("topic-3.html"));
        QVERIFY(Window().tbForward->isEnabled());
        // Alt+Right goes forward. After it, Forward is disabled again because the newest page is
        // shown. Backspace and Alt+Left both go back.
        QTest::keyClick(Window().brwPage, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(PageName(), QStringLiteral("index.html"));
        QVERIFY(!Window().tbForward->isEnabled());
        QTest::keyClick(Window().brwPage, Qt::Key_Backspace);
        QCOMPARE(PageName(), QStringLiteral("topic-3.html"));
        QTest::keyClick(Window().brwPage, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(PageName(), QStringLiteral("index.html"));
        ClickButton(Window().tbForward);
        QCOMPARE(PageName(), QStringLiteral("topic-3.html"));

        // The Contents button returns to index.html from anywhere in the history.
        ClickButton(Window().tbContents);
        QCOMPARE(PageName(), QStringLiteral("index.html"));
        // An anchor takes the reader to its place on the page.
        ClickLink(QStringLiteral("Marks"));
        QCOMPARE(PageName(), QStringLiteral("topic-6.html"));
        QCOMPARE(platform::ShownHelpPage().fragment(), QStringLiteral("marks"));
    }

    // desktopTakesIt is the handler's answer. A link to a missing local page is never handed to
    // the desktop.
    void otherLinksGoToTheDesktop_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("desktopTakesIt");
        QTest::addColumn<QUrl>("handedOn"); // empty: nothing is handed on
        QTest::newRow("web page") << "Web site" << true << QUrl("http://example.org/");
        QTest::newRow("no browser") << "Web site" << false << QUrl("http://example.org/");
        QTest::newRow("mail") << "Mail" << true << QUrl("mailto:support@example.org");
        QTest::newRow("no mail program") << "Mail" << false << QUrl("mailto:support@example.org");
        QTest::newRow("missing page") << "Missing" << true << QUrl();
    }

    void otherLinksGoToTheDesktop() {
        QFETCH(QString, link);
        QFETCH(bool, desktopTakesIt);
        QFETCH(QUrl, handedOn);
        QList<QUrl> opened;
        // Records every URL handed to the desktop and answers with desktopTakesIt, so no real
        // browser or mail program is started.
        const platform::TScopedShellHandler shell([&](const QUrl& url) {
            opened << url;
            return desktopTakesIt;
        });
        QVERIFY(platform::ShowHelpContents());
        QVERIFY(QTest::qWaitForWindowExposed(&Window()));
        ClickLink(link);
        // Whether or not the desktop took the link, the help window must stay as it was.
        QCOMPARE(opened, handedOn.isEmpty() ? QList<QUrl>() : QList<QUrl>{handedOn});
        // The page stays and no message interrupts the reader.
        QCOMPARE(PageName(), QStringLiteral("index.html"));
        QVERIFY(!Window().tbBack->isEnabled());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void captionsComeFromTheCaller() {
        // The captions are, in order, the title, Contents, Back and Forward. An empty caption
        // keeps the default. Topic 6 has no title of its own, so the title shows the caption.
        platform::SetHelpCaptions(
            {QStringLiteral("Hilfe"), QStringLiteral("Inhalt"), QString(), QStringLiteral("Vorwärts")});
        QVERIFY(platform::ShowHelpTopic(6));
        QCOMPARE(Window().windowTitle(), QStringLiteral("Hilfe"));
        QCOMPARE(Window().tbContents->text(), QStringLiteral("Inhalt"));
        QCOMPARE(Window().tbBack->text(), QStringLiteral("Back")); // not given: the English word stays
        QCOMPARE(Window().tbForward->text(), QStringLiteral("Vorwärts"));
        // An open window follows a change at once.
        platform::SetHelpCaptions({QStringLiteral("Aide"), QStringLiteral("Sommaire"),
                                   QStringLiteral("Précédent"), QStringLiteral("Suivant")});
        QCOMPARE(Window().windowTitle(), QStringLiteral("Aide"));
        QCOMPARE(Window().tbBack->text(), QStringLiteral("Précédent"));
    }

    // Dialogs are modal; the help they open must take the reader's clicks
    // while they wait, and must not block them in turn.
    void helpFromAModalDialogTakesInput() {
        QVERIFY(platform::ShowHelpContents()); // already open before the dialog
        // Opens a second page so that Back has somewhere to go once the dialog is up.
        Window().ShowPage(QUrl::fromLocalFile(platform::HelpTopicFileName(3)));
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(QApplication::activeModalWidget(), &dialog);

        // Help is asked for while the modal dialog is waiting.
        QVERIFY(platform::ShowHelpTopic(6));
        QVERIFY(QTest::qWaitForWindowExposed(&Window()));
        QCOMPARE(PageName(), QStringLiteral("topic-6.html"));
        // The click goes through the window system, so this shows the help window is not blocked
        // by the dialog.
        ClickButton(Window().tbBack);
        QCOMPARE(PageName(), QStringLiteral("topic-3.html"));
        // Help takes input without taking the modal role away from the dialog.
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        QVERIFY(dialog.isVisible());
        dialog.close();

        // Once the dialog has gone, help stands on its own again.
        QVERIFY(platform::ShowHelpContents());
        // After the dialog has closed, the window is no longer tied to any other window.
        QVERIFY(Window().windowHandle()->transientParent() == nullptr);
    }

    void f1ShowsTheTopicOfTheFocusedWidget() {
        // Installed twice: the results below must be the same as with one install.
        platform::InstallHelpKey();
        platform::InstallHelpKey();
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* panel = new QWidget(&form);
        // The topic comes from the nearest widget with a number in its What's This text. The combo
        // box has none itself, so its panel's "6" is used.
        panel->setWhatsThis(QStringLiteral("6"));
        auto* operations = new QComboBox(panel);
        auto* plain = new QLineEdit(&form);
        auto* described = new QLineEdit(&form);
        described->setWhatsThis(QStringLiteral("Not a topic number"));
        layout->addWidget(panel);
        layout->addWidget(plain);
        layout->addWidget(described);
        // The window's own F1 command, as a main window's Contents command has.
        int contentsCommands = 0;
        auto* contents = new QAction(&form);
        contents->setShortcut(Qt::Key_F1);
        form.addAction(contents);
        // Counts every time the form's own F1 command fires, which must never happen while a help
        // topic is shown.
        connect(contents, &QAction::triggered, this, [&contentsCommands] { ++contentsCommands; });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        operations->setFocus();
        QTest::keyClick(operations, Qt::Key_F1);
        QCOMPARE(PageName(), QStringLiteral("topic-6.html"));
        QCOMPARE(contentsCommands, 0);

        for (QWidget* other : {static_cast<QWidget*>(plain), static_cast<QWidget*>(described)}) {
            // Topic 3 is shown first, so the switch to the contents page can be seen. The form is
            // activated again because the help window took focus.
            Window().ShowPage(QUrl::fromLocalFile(platform::HelpTopicFileName(3)));
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            other->setFocus();
            QTest::keyClick(other, Qt::Key_F1);
            // A widget with no What's This, or with one that is not a number, gets the contents
            // page.
            QCOMPARE(PageName(), QStringLiteral("index.html"));
        }
        QCOMPARE(contentsCommands, 0);
    }

private:
    // One folder serves every test. init rewrites the pages inside it before each test.
    QTemporaryDir Folder;
};

} // namespace

HUEBROOK_SANDBOXED_TEST_MAIN(THelpWindowTest)
#include "help_window_qtest.moc"
