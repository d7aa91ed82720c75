// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Email.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

namespace {

const QString ProgramName = QStringLiteral("xdg-email");

// The bounds of the mail-client interface whose result codes Send returns:
// they keep its arrays of 24-byte recipient and attachment descriptors below
// 2 GB.
constexpr qsizetype DescriptorLimit = 89478486;

constexpr std::size_t SubjectLength = 255;
constexpr std::size_t DisplayNameLength = 12;
constexpr std::size_t DisplayStemLength = 8;
// A stem is cut only when the first dot stands after this many characters.
constexpr std::size_t DisplayStemThreshold = 9;

// The result for each exit status xdg-email documents, by status.
// 2: an attachment is missing. 3: the desktop has no way to do it (no mail
// program, or one that cannot take attachments), which no logon could mend.
// 5: an attachment exists but cannot be read.
constexpr int ExitStatusResults[] = {
    MapiSuccess,               // 0 success
    MapiFailure,               // 1 error in the command line
    MapiAttachmentNotFound,    // 2 a file does not exist
    MapiFailure,               // 3 a required tool was not found
    MapiFailure,               // 4 the action failed
    MapiAttachmentOpenFailure, // 5 no permission to read a file
};

int ResultOfExit(QProcess::ExitStatus status, int exitCode) {
    if (status != QProcess::NormalExit || exitCode < 0 || exitCode >= qsizetype(std::size(ExitStatusResults)))
        return MapiFailure;
    return ExitStatusResults[exitCode];
}

// Characters are counted as code points, so that no cut splits one in two.
std::u32string CodePoints(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.cbegin(), ucs4.cend());
}

QString FromCodePoints(std::u32string_view characters) {
    return QString::fromUcs4(characters.data(), qsizetype(characters.size()));
}

QString FirstCharacters(const QString& text, std::size_t count) {
    const std::u32string characters = CodePoints(text);
    return characters.size() <= count ? text
                                      : FromCodePoints(std::u32string_view(characters).substr(0, count));
}

// xdg-email reads a trailing argument that starts with "-" as an option and one
// that starts with "mailto:" as a whole address with fields of its own, and
// refuses any other without "@"; line breaks would end up in the headers. The
// same rule holds for every list, so that an address valid in one is valid in
// all.
bool IsPlainAddress(const QString& address) {
    if (!address.contains(QLatin1Char('@')) || address.startsWith(QLatin1Char('-')) ||
        address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return false;
    return std::none_of(address.cbegin(), address.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString FullPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

TEmail::TEmail(QObject* parent) : QObject(parent) {
    Recheck();
}

TEmail::~TEmail() {
    QProcess* process = std::exchange(Running, nullptr);
    if (process == nullptr)
        return;
    process->disconnect(this);
    // Only xdg-email itself is stopped: a mail program it started in the
    // foreground is its child, not part of it, and keeps the user's message.
    // Its output goes nowhere that closes with us.
    process->kill();
    process->waitForFinished();
    if (const std::function<void(int)> done = std::exchange(Done, {}))
        done(MapiUserAbort);
}

void TEmail::Recheck() {
    Program = QStandardPaths::findExecutable(ProgramName);
}

void TEmail::Clear() {
    Acknowledge = false;
    Attachment.clear();
    Bcc.clear();
    CC.clear();
    Recipient.clear();
    Subject.clear();
    Text.clear();
}

int TEmail::Refusal() const {
    if (!MapiAvail() || Sending())
        return MapiFailure;
    if (Recipient.size() + CC.size() + Bcc.size() >= DescriptorLimit)
        return MapiTooManyRecipients;
    if (Attachment.size() >= DescriptorLimit)
        return MapiTooManyFiles;
    // Checked here rather than left to xdg-email, so that nothing starts for a
    // message that cannot go; a folder is no attachment.
    for (const QString& path : Attachment)
        if (!QFileInfo(path).isFile())
            return MapiAttachmentNotFound;
    for (const QStringList* list : {&Recipient, &CC, &Bcc})
        if (!std::all_of(list->cbegin(), list->cend(), IsPlainAddress))
            return MapiUnknownRecipient;
    return MapiSuccess;
}

QStringList TEmail::Arguments() const {
    // Qt hands arguments to the program in UTF-8.
    QStringList arguments{QStringLiteral("--utf8")};
    // xdg-email refuses an empty value, so empty fields are left out.
    if (!Subject.isEmpty())
        arguments << QStringLiteral("--subject") << FirstCharacters(Subject, SubjectLength);
    if (!Text.isEmpty())
        arguments << QStringLiteral("--body") << Text;
    for (const QString& address : CC)
        arguments << QStringLiteral("--cc") << address;
    for (const QString& address : Bcc)
        arguments << QStringLiteral("--bcc") << address;
    for (const QString& path : Attachment)
        arguments << QStringLiteral("--attach") << FullPath(path);
    arguments << Recipient;
    return arguments;
}

void TEmail::SendAsync(std::function<void(int result)> done) {
    if (const int refusal = Refusal(); refusal != MapiSuccess) {
        if (done)
            done(refusal);
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(Program);
    process->setArguments(Arguments());
    // No pipes: a mail program that xdg-email runs in the foreground inherits
    // these and may outlive us. Its complaints still reach the terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        Finish(process, ResultOfExit(status, exitCode));
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only a failed start ends without finished; a crash is followed by
        // it and the other errors leave xdg-email running.
        if (error == QProcess::FailedToStart)
            Finish(process, MapiFailure);
    });
    Running = process;
    Done = std::move(done);
    process->start();
}

void TEmail::Finish(QProcess* process, int result) {
    if (process != Running)
        return;
    Running = nullptr;
    process->disconnect(this);
    process->deleteLater();
    if (const std::function<void(int)> done = std::exchange(Done, {}))
        done(result);
}

int TEmail::Send() {
    // Shared with the callback, which may outlive this call when the loop is
    // left early.
    struct TOutcome {
        int Result = MapiUserAbort;
        bool Finished = false;
    };
    const auto outcome = std::make_shared<TOutcome>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    SendAsync([outcome, waiting](int result) {
        outcome->Result = result;
        outcome->Finished = true;
        if (waiting)
            waiting->quit();
    });
    const QPointer<TEmail> self(this);
    if (!outcome->Finished)
        loop.exec();
    // The loop also ends when the program quits, and this component may have
    // been destroyed meanwhile; a send left waiting is then given up here.
    if (!outcome->Finished && self)
        self->Done = nullptr;
    return outcome->Result;
}

QString TEmail::AttachmentDisplayName(const QString& path, bool truncate) {
    const QString name = QFileInfo(path).fileName();
    const std::u32string characters = CodePoints(name);
    if (!truncate || characters.size() <= DisplayNameLength)
        return name;
    std::u32string_view shortened(characters);
    const std::size_t dot = shortened.find(U'.');
    if (dot != std::u32string_view::npos && dot >= DisplayStemThreshold)
        shortened.remove_prefix(dot - DisplayStemLength);
    if (shortened.size() > DisplayNameLength)
        shortened.remove_prefix(shortened.size() - DisplayNameLength);
    shortened.remove_prefix(std::min(shortened.find_first_not_of(U'.'), shortened.size()));
    // A name that ends in a dozen dots would vanish; offering the whole name is
    // better than offering none.
    return shortened.empty() ? name : FromCodePoints(shortened);
}

} // namespace platform
