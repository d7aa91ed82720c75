// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stands in for the user at the questions of a correction.

#include "mainwin/CorrectionBuilder.h"

// Goes on at every question and corrects as usual when asked about a background.
class TGoOnQuestions : public TCorrectionQuestions {
public:
    void InformAreasNotUsed() override {}
    bool ConfirmBlackNearWhite() override { return true; }
    bool ConfirmRegionColorMoved() override { return true; }
    TBackgroundAnswer AskBackground(TConfigSettings&) override { return TBackgroundAnswer::Usual; }
};
