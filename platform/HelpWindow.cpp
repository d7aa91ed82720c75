// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HelpWindow.h"

#include "platform/Shell.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>

namespace platform {

namespace {

// Room for a page of text and the tool bar, as long as the screen is larger.
constexpr QSize PreferredSize(800, 600);

bool IsHelpPage(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

// Alt+Left on most desktops, plus Backspace as browsers have long had it.
QList<QKeySequence> BackKeys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Back);
    const QKeySequence backspace(Qt::Key_Backspace);
    if (!keys.contains(backspace))
        keys.push_back(backspace);
    return keys;
}

} // namespace

THelpWindow::THelpWindow(QWidget* parent)
    : QMainWindow(parent), brwPage(new QTextBrowser(this)), Captions(HelpCaptions()) {
    setObjectName(QStringLiteral("HelpWindow"));
    // Help left open must not keep the program running once its main window
    // has closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Links are followed here rather than by the page view, which would try
    // to load a web address as a page of its own.
    brwPage->setOpenLinks(false);
    setCentralWidget(brwPage);
    connect(brwPage, &QTextBrowser::anchorClicked, this, &THelpWindow::FollowLink);
    connect(brwPage, &QTextBrowser::sourceChanged, this, &THelpWindow::UpdateTitle);

    QToolBar* bar = addToolBar(QString());
    bar->setObjectName(QStringLiteral("HelpToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->toggleViewAction()->setEnabled(false); // a hidden bar could not be brought back
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbContents = bar->addAction(
        QIcon::fromTheme(QStringLiteral("go-home"), style()->standardIcon(QStyle::SP_DirHomeIcon)), QString(),
        this, [this] {
            const QString contents = HelpContentsFileName();
            if (!contents.isEmpty())
                ShowPage(QUrl::fromLocalFile(contents));
        });
    tbBack = bar->addAction(
        QIcon::fromTheme(QStringLiteral("go-previous"), style()->standardIcon(QStyle::SP_ArrowBack)),
        QString(), brwPage, &QTextBrowser::backward);
    tbForward = bar->addAction(
        QIcon::fromTheme(QStringLiteral("go-next"), style()->standardIcon(QStyle::SP_ArrowForward)),
        QString(), brwPage, &QTextBrowser::forward);
    tbBack->setShortcuts(BackKeys());
    tbForward->setShortcuts(QKeySequence::Forward);
    tbBack->setEnabled(false);
    tbForward->setEnabled(false);
    connect(brwPage, &QTextBrowser::backwardAvailable, tbBack, &QAction::setEnabled);
    connect(brwPage, &QTextBrowser::forwardAvailable, tbForward, &QAction::setEnabled);

    SetCaptions(Captions);

    QRect available(QPoint(0, 0), PreferredSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry();
    QRect frame(QPoint(0, 0), PreferredSize.boundedTo(available.size() * 0.9));
    frame.moveCenter(available.center());
    setGeometry(frame);
}

void THelpWindow::ShowPage(const QUrl& page) {
    brwPage->setSource(page);
}

QUrl THelpWindow::Page() const {
    return brwPage->source();
}

void THelpWindow::SetCaptions(const THelpCaptions& captions) {
    Captions = captions;
    tbContents->setText(Captions.Contents);
    tbBack->setText(Captions.Back);
    tbForward->setText(Captions.Forward);
    UpdateTitle();
}

void THelpWindow::FollowLink(const QUrl& link) {
    const QUrl target = brwPage->source().resolved(link);
    if (target.isLocalFile()) {
        const QFileInfo file(target.toLocalFile());
        // A link to a page that is not there leaves the current page showing.
        if (!file.isFile())
            return;
        if (IsHelpPage(file.fileName())) {
            brwPage->setSource(target);
            return;
        }
    }
    // Whether the desktop took it or not, the current page stays: a desktop
    // without a browser is no fault of the help.
    (void)ShellOpen(target);
}

void THelpWindow::UpdateTitle() {
    const QString title = brwPage->documentTitle().simplified();
    setWindowTitle(title.isEmpty() ? Captions.Title : title);
}

} // namespace platform
