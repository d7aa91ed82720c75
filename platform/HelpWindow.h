// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window that shows the help pages: a page view with Contents, Back and
// Forward. Links between help pages are followed inside the window; any other
// address (a web site, an e-mail address) goes to the desktop.

#include "platform/Help.h"

#include <QMainWindow>
#include <QUrl>

class QAction;
class QTextBrowser;

namespace platform {

class THelpWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // Loads a local page, with an anchor if the address has one.
    void ShowPage(const QUrl& page);
    QUrl Page() const;
    void SetCaptions(const THelpCaptions& captions);

    // What a click on a link does: a help page opens here, anything else is
    // handed to the desktop. Nothing happens when neither can take it.
    void FollowLink(const QUrl& link);

    QTextBrowser* brwPage;
    QAction* tbContents;
    QAction* tbBack;
    QAction* tbForward;

private:
    void UpdateTitle();

    THelpCaptions Captions;
};

// The program's one help window, null until help is first shown and after
// CloseHelp.
THelpWindow* ExistingHelpWindow();

} // namespace platform
