// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Help.h"

#include "platform/HelpWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace platform {

namespace {

constexpr int Topics[] = {
    help_topic::PrintDialog,   help_topic::CorrectionParameters,
    help_topic::Options,       help_topic::ImageOperations,
    help_topic::YourFirstStep, help_topic::NewDevelopments,
    help_topic::Dealers,       help_topic::OrderingInformation,
    help_topic::ExamplePlayer, help_topic::TechnicalSupport,
    help_topic::Panorama,
};

// Empty until SetHelpFile; the default is looked up late because the
// program's folder is known only once the application object exists.
QString& ChosenFolder() {
    static QString folder;
    return folder;
}

THelpCaptions EnglishCaptions() {
    return {QStringLiteral("Help"), QStringLiteral("Contents"), QStringLiteral("Back"),
            QStringLiteral("Forward")};
}

THelpCaptions& Captions() {
    static THelpCaptions captions = EnglishCaptions();
    return captions;
}

// The window has no parent, so that it can stand beside the main window
// rather than on top of it; CloseHelp or the end of the event loop deletes it.
QPointer<THelpWindow>& Window() {
    static QPointer<THelpWindow> window;
    return window;
}

QString ExistingPage(const QString& name) {
    const QFileInfo page(QDir(HelpFile()).filePath(name));
    return page.isFile() ? page.absoluteFilePath() : QString();
}

THelpWindow& OpenWindow() {
    if (Window().isNull()) {
        Window() = new THelpWindow;
        static QPointer<QCoreApplication> closesAtQuit;
        if (closesAtQuit != QCoreApplication::instance()) {
            closesAtQuit = QCoreApplication::instance();
            QObject::connect(closesAtQuit, &QCoreApplication::aboutToQuit, closesAtQuit, &CloseHelp);
        }
    }
    return *Window();
}

// An open modal dialog blocks input to every window but its own. Help asked
// for from such a dialog belongs to it for the while, so that the reader can
// scroll and follow links while the dialog waits; help asked for elsewhere
// stands alone again.
void BelongToModalDialog(THelpWindow& window) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == &window)
        modal = nullptr;
    (void)window.winId(); // the native window must exist to be tied to another
    if (QWindow* handle = window.windowHandle())
        handle->setTransientParent(modal != nullptr ? modal->window()->windowHandle() : nullptr);
}

bool ShowPage(const QString& fileName) {
    // Widgets need a GUI application; without one there is nowhere to show help.
    if (fileName.isEmpty() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    THelpWindow& window = OpenWindow();
    window.ShowPage(QUrl::fromLocalFile(fileName));
    BelongToModalDialog(window);
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
    return true;
}

// The topic a widget asks for: the first "what's this" text, from the widget
// outwards, that is a topic number; 0 when none is.
int TopicOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        bool isNumber = false;
        const int topic = widget->whatsThis().trimmed().toInt(&isNumber);
        if (isNumber && topic > 0)
            return topic;
    }
    return 0;
}

bool IsHelpKey(const QKeyEvent& event) {
    return event.matches(QKeySequence::HelpContents) ||
           (event.key() == Qt::Key_F1 && event.modifiers() == Qt::NoModifier);
}

class THelpKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto& key = static_cast<QKeyEvent&>(*event);
        if (!watched->isWidgetType() || !IsHelpKey(key))
            return false;
        // Claiming the key before shortcuts are looked up keeps a window's own
        // F1 command (the contents) from answering for a widget that has a
        // topic; the key press that follows shows the help.
        key.accept();
        if (type == QEvent::KeyPress && !key.isAutoRepeat()) {
            const QWidget* focus = QApplication::focusWidget();
            const int topic = TopicOf(focus != nullptr ? focus : static_cast<QWidget*>(watched));
            (void)(topic > 0 ? ShowHelpTopic(topic) : ShowHelpContents());
        }
        return true;
    }
};

} // namespace

std::span<const int> AllHelpTopics() {
    return Topics;
}

QString DefaultHelpFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(HelpFolderName));
}

void SetHelpFile(const QString& folder) {
    ChosenFolder() = folder;
}

QString HelpFile() {
    return ChosenFolder().isEmpty() ? DefaultHelpFolder() : ChosenFolder();
}

QString HelpContentsFileName() {
    return ExistingPage(QLatin1String(HelpContentsPageName));
}

QString HelpTopicFileName(int topic) {
    const QString own = ExistingPage(QStringLiteral("topic-%1.html").arg(topic));
    return own.isEmpty() ? HelpContentsFileName() : own;
}

void SetHelpCaptions(const THelpCaptions& captions) {
    THelpCaptions kept = EnglishCaptions();
    for (QString THelpCaptions::*field :
         {&THelpCaptions::Title, &THelpCaptions::Contents, &THelpCaptions::Back, &THelpCaptions::Forward})
        if (!(captions.*field).isEmpty())
            kept.*field = captions.*field;
    Captions() = kept;
    if (!Window().isNull())
        Window()->SetCaptions(kept);
}

THelpCaptions HelpCaptions() {
    return Captions();
}

bool ShowHelpTopic(int topic) {
    return ShowPage(HelpTopicFileName(topic));
}

bool ShowHelpContents() {
    return ShowPage(HelpContentsFileName());
}

QUrl ShownHelpPage() {
    return Window().isNull() ? QUrl() : Window()->Page();
}

THelpWindow* ExistingHelpWindow() {
    return Window().data();
}

void InstallHelpKey() {
    static QPointer<THelpKeyFilter> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || !installed.isNull())
        return;
    installed = new THelpKeyFilter(application);
    application->installEventFilter(installed);
}

void CloseHelp() {
    // Deleted at once: the program is closing and may not run its event loop
    // again to delete it later.
    const std::unique_ptr<THelpWindow> closing(Window().data());
    Window().clear();
}

} // namespace platform
