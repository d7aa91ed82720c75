// SPDX-License-Identifier: GPL-3.0-or-later
// "Send image to...": the active image's saved file goes to the desktop's
// mail program as the attachment of a new message.

#include "mainwin/MDIParent.h"

#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "platform/Email.h"

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

} // namespace

void TfrmMDIParent::CreateMailCommands() {
    Email = new platform::TEmail(this);
    connect(mnSendTo, &QAction::triggered, this, &TfrmMDIParent::mnSendToClick);
}

void TfrmMDIParent::mnSendToClick() {
    TfrmMDIChild* active = ActiveImageWindow();
    if (!active || Email->Sending())
        return;
    if (!Email->MapiAvail()) {
        ShowInfoBox(T(text::common::InfoNoMail));
        return;
    }
    // The file on disk is what is sent, so it must hold what the window shows.
    if (active->FileName.isEmpty() || !active->Saved) {
        ShowInfoBox(T(text::common::InfoSaveBeforeSending));
        return;
    }
    Email->Clear();
    Email->Subject.clear();
    Email->Attachment.append(active->FileName);
    // The window stays usable while the mail program takes the file.
    if (Email->Send() != platform::MapiSuccess)
        ShowErrorBox(T(text::common::ErrorSendMail));
    Email->Clear();
}
