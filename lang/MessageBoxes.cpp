// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/MessageBoxes.h"

#include "lang/LanguageUnit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Null while no handler is installed, and then every box goes to the screen; only
// SetMessageBoxHandler changes it.
TMessageBoxHandler* installedHandler = nullptr;

// WarningQuestion shares the warning icon with Warning; the NoIcon after the switch only covers a
// value outside the named kinds.
QMessageBox::Icon IconOf(TMessageBoxKind kind) {
    switch (kind) {
    case TMessageBoxKind::Error:
        return QMessageBox::Critical;
    case TMessageBoxKind::Info:
        return QMessageBox::Information;
    case TMessageBoxKind::Warning:
    case TMessageBoxKind::WarningQuestion:
        return QMessageBox::Warning;
    case TMessageBoxKind::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Returns true only for Yes. Error, info and warning boxes have just Ok, so on screen they always
// give false, while a handler's answer is returned for every kind.
bool ShowBox(TMessageBoxKind kind, const QString& text) {
    const QString caption = MessageBoxCaption(kind);
    if (installedHandler != nullptr)
        return installedHandler->Answer(kind, caption, text);
    // Without a widget application there is no screen to show a box on.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;

    QMessageBox box(IconOf(kind), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    // Texts carry file names and a device's own words, never markup.
    box.setTextFormat(Qt::PlainText);
    if (kind == TMessageBoxKind::Question || kind == TMessageBoxKind::WarningQuestion) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter picks Yes, while Escape or closing the box give No, so the function returns false.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// Handing back the previous handler lets the caller restore it. Handlers set in a nested way must
// be put back in reverse order, as TScopedMessageBoxHandler does by living on the stack.
TMessageBoxHandler* SetMessageBoxHandler(TMessageBoxHandler* handler) {
    TMessageBoxHandler* previous = installedHandler;
    installedHandler = handler;
    return previous;
}

QString MessageBoxCaption(TMessageBoxKind kind) {
    // Every named kind either sets position or returns, so the 0 here is only read for a value
    // outside the enum.
    int position = 0;
    switch (kind) {
    case TMessageBoxKind::Error:
        position = 35;
        break;
    case TMessageBoxKind::Info:
        position = 36;
        break;
    case TMessageBoxKind::Warning:
    case TMessageBoxKind::WarningQuestion:
        position = 37;
        break;
    case TMessageBoxKind::Question:
        // A question's caption never depends on the table.
        return QString::fromUtf8(ProductName);
    }
    // For example, Warning reads position 37 of "Common". This is empty when no file is loaded,
    // when the section is missing, or when it has 37 values or fewer.
    const QString caption = Language().GetSectionText(QStringLiteral("Common"), position);
    // The start-up error is shown before any table exists; a box without a
    // title would not say whose it is.
    return caption.isEmpty() ? QString::fromUtf8(ProductName) : caption;
}

void ShowErrorBox(const QString& text) {
    ShowBox(TMessageBoxKind::Error, text);
}

void ShowInfoBox(const QString& text) {
    ShowBox(TMessageBoxKind::Info, text);
}

void ShowWarningBox(const QString& text) {
    ShowBox(TMessageBoxKind::Warning, text);
}

bool AskYesNo(const QString& text) {
    return ShowBox(TMessageBoxKind::Question, text);
}
bool AskWarningYesNo(const QString& text) {
    return ShowBox(TMessageBoxKind::WarningQuestion, text);
}

// A handler sees this as a plain Question, and its true answer stands for the first button.
bool AskChoice(const QString& text, const QString& firstButton, const QString& secondButton) {
    const QString caption = MessageBoxCaption(TMessageBoxKind::Question);
    if (installedHandler != nullptr)
        return installedHandler->Answer(TMessageBoxKind::Question, caption, text);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // With the second button as the escape button, Escape and the close button count as clicking
    // it.
    QPushButton* first = box.addButton(firstButton, QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(secondButton, QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    box.exec();
    // Custom buttons make exec's return value useless for telling them apart, so the clicked
    // button is compared instead.
    return box.clickedButton() == first;
}

TYesNoCancel AskYesNoCancel(const QString& text) {
    const QString caption = MessageBoxCaption(TMessageBoxKind::Question);
    // A handler that does not override AnswerYesNoCancel never returns Cancel.
    if (installedHandler != nullptr)
        return installedHandler->AnswerYesNoCancel(caption, text);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return TYesNoCancel::Cancel;

    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TYesNoCancel::Yes;
    case QMessageBox::No:
        return TYesNoCancel::No;
    // This covers Cancel, Escape and closing the box.
    default:
        return TYesNoCancel::Cancel;
    }
}
