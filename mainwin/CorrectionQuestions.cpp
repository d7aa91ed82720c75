// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/CorrectionQuestions.h"

#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"

void TDialogCorrectionQuestions::InformAreasNotUsed() {
    // The guard clears the main window's busy flag while the box is up, so a recorded example can
    // answer it, and restores the old value on return.
    TAnswering answering(Busy);
    ShowInfoBox(Language().GetText(text::common::InfoAreasNotUsed));
}

bool TDialogCorrectionQuestions::ConfirmBlackNearWhite() {
    TAnswering answering(Busy);
    // True lets the build go on despite the close black point.
    return AskWarningYesNo(Language().GetText(text::common::AskBlackNearWhite));
}

bool TDialogCorrectionQuestions::ConfirmRegionColorMoved() {
    TAnswering answering(Busy);
    return AskWarningYesNo(Language().GetText(text::common::AskRegionColorMoved));
}

TBackgroundAnswer TDialogCorrectionQuestions::AskBackground(TConfigSettings& settings) {
    TAnswering answering(Busy);
    // A new dialog over Parent on each call; it may change the settings it is given.
    TBackgroundDialogQuestion dialog(Parent);
    return dialog.AskBackground(settings);
}
