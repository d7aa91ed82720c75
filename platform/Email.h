// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hands files to the user's mail program as attachments of a new message,
// which the user completes and sends in the mail program's own composer. The
// desktop's way in is xdg-email: it assembles a "mailto:" address and opens the
// preferred composer with it. Failures come back as the result codes that
// mail clients' Simple MAPI interface uses, so that callers need not care which
// way the message left.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace platform {

// Send's results: the Simple MAPI codes of the same names.
inline constexpr int MapiSuccess = 0;
// The send was given up before the mail program took the message: the
// component was destroyed, or the program was quitting, while it waited.
inline constexpr int MapiUserAbort = 1;
inline constexpr int MapiFailure = 2;
inline constexpr int MapiTooManyFiles = 9;
inline constexpr int MapiTooManyRecipients = 10;
inline constexpr int MapiAttachmentNotFound = 11;
inline constexpr int MapiAttachmentOpenFailure = 12;
inline constexpr int MapiUnknownRecipient = 14;

class TEmail : public QObject {
    Q_OBJECT

public:
    // Looks for xdg-email on the search path once, as the program starts;
    // Recheck looks again.
    explicit TEmail(QObject* parent = nullptr);
    // A send still waiting is given up: its callback gets MapiUserAbort from
    // here, so it must not use the component, and xdg-email is stopped. A
    // composer it already opened stays open.
    ~TEmail() override;
    TEmail(const TEmail&) = delete;
    TEmail& operator=(const TEmail&) = delete;

    // Addresses of the form xdg-email takes, "name@host"; Send refuses any
    // other with MapiUnknownRecipient. The program itself never fills them:
    // the user adds recipients in the composer.
    QStringList Recipient;
    QStringList CC;
    QStringList Bcc;
    // Paths of the files to attach, each handed on as a full path.
    QStringList Attachment;
    // Only its first 255 characters are sent.
    QString Subject;
    // The note text of the message.
    QString Text;
    // A read receipt cannot be asked for through a "mailto:" address, so this
    // is kept for callers but has no effect.
    bool Acknowledge = false;
    // The composer always opens, so the message is never sent unseen; kept for
    // callers.
    bool ShowDialog = true;
    // Whether AttachmentDisplayName shortens the names offered for the
    // attachments (see there).
    bool TruncAttFN = true;
    // Logging on to a mail system is the mail program's business under
    // xdg-email: these three are kept for callers and not used.
    QString Profile;
    QString Password;
    bool UseDefProfile = false;

    // Whether xdg-email was found as an executable on the search path when the
    // component was created or last rechecked.
    bool MapiAvail() const { return !Program.isEmpty(); }
    void Recheck();

    // Empties the recipient and attachment lists, the subject and the text,
    // and clears Acknowledge; the other settings stay.
    void Clear();

    // Opens the composer with the message and waits until xdg-email has handed
    // it over, running a local event loop meanwhile so that the windows are
    // painted and take input. A mail program that xdg-email starts and waits
    // for keeps it waiting until the user closes that program. Returns
    // MapiSuccess or one of the codes above.
    // While a send is waiting another one fails at once with MapiFailure;
    // Sending tells callers when to offer none.
    [[nodiscard]] int Send();
    // The same without waiting: done receives the result, later or, when the
    // message is refused before anything is started, before SendAsync returns.
    void SendAsync(std::function<void(int result)> done);
    bool Sending() const { return Running != nullptr; }

    // The name under which an attachment would be offered: the file name
    // without its folder, and with truncate set, shortened to at most 12
    // characters when longer (at most 8 before the first dot when it stands
    // after the ninth character, then the last 12, then without leading dots).
    // xdg-email has no way to name an attachment, so the composer shows the
    // file's own name; this is what a mail client that takes display names is
    // given.
    static QString AttachmentDisplayName(const QString& path, bool truncate);

private:
    [[nodiscard]] int Refusal() const;
    QStringList Arguments() const;
    void Finish(QProcess* process, int result);

    QString Program;
    QProcess* Running = nullptr;
    std::function<void(int)> Done;
};

} // namespace platform
