// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's modal message boxes. Error, information and warning boxes take
// their captions from section "Common" of the language table (positions 35,
// 36, 37); a question carries the program's name. Each is owned by the
// application's active window and blocks until the user answers.

#include <QString>

// WarningQuestion asks Yes or No under the warning caption and icon: the
// answer decides whether to go on with something doubtful.
enum class TMessageBoxKind { Error, Info, Warning, Question, WarningQuestion };

enum class TYesNoCancel { Yes, No, Cancel };

// Stands in for the user: while one is installed, every box goes to it instead
// of the screen, so that code which asks questions can run without anyone
// there to answer.
class TMessageBoxHandler {
public:
    virtual ~TMessageBoxHandler() = default;
    // The answer to a question: true for Yes. Ignored for the other kinds.
    virtual bool Answer(TMessageBoxKind kind, const QString& caption, const QString& text) = 0;
    // The answer to a question that can also be cancelled. A handler that
    // only knows Yes and No answers it as a plain question.
    virtual TYesNoCancel AnswerYesNoCancel(const QString& caption, const QString& text) {
        return Answer(TMessageBoxKind::Question, caption, text) ? TYesNoCancel::Yes : TYesNoCancel::No;
    }
};

// Installs handler (null shows boxes again) and returns the one it replaces.
TMessageBoxHandler* SetMessageBoxHandler(TMessageBoxHandler* handler);

// Installs a handler for its own lifetime and puts the previous one back.
class TScopedMessageBoxHandler {
public:
    explicit TScopedMessageBoxHandler(TMessageBoxHandler& handler)
        : Previous(SetMessageBoxHandler(&handler)) {}
    ~TScopedMessageBoxHandler() { SetMessageBoxHandler(Previous); }
    TScopedMessageBoxHandler(const TScopedMessageBoxHandler&) = delete;
    TScopedMessageBoxHandler& operator=(const TScopedMessageBoxHandler&) = delete;

private:
    TMessageBoxHandler* Previous;
};

// The caption a box of that kind carries.
QString MessageBoxCaption(TMessageBoxKind kind);

void ShowErrorBox(const QString& text);
void ShowInfoBox(const QString& text);
void ShowWarningBox(const QString& text);
// True when the user answers Yes; No, closing the box or Escape give false.
[[nodiscard]] bool AskYesNo(const QString& text);
// The same with the warning caption and icon.
[[nodiscard]] bool AskWarningYesNo(const QString& text);
// A question like AskYesNo whose two buttons carry their own captions: true
// for the first. Closing the box or Escape choose the second.
[[nodiscard]] bool AskChoice(const QString& text, const QString& firstButton, const QString& secondButton);
// A question with Yes, No and Cancel, captioned like AskYesNo; closing the box
// or Escape cancel, and so does a program without a screen to ask on.
[[nodiscard]] TYesNoCancel AskYesNoCancel(const QString& text);
