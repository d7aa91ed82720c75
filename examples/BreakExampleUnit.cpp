// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/BreakExampleUnit.h"

#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"

bool AskBreakExample() {
    const TLanguage& texts = Language();
    // The two line breaks fill the text's placeholders; Break is passed as the first choice and
    // Continue as the second.
    return AskChoice(FormatText(texts.GetText(text::common::AskBreakExample), QStringLiteral("\n"), QStringLiteral("\n")),
                     texts.GetText(text::common::Break), texts.GetText(text::common::Continue));
}
