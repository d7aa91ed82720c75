// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stands in for the user at the questions of a correction.

#include "mainwin/CorrectionBuilder.h"

// Goes on at every question and gives the background answer it was made
// with, the usual correction unless told otherwise.
class TGoOnQuestions : public TCorrectionQuestions {
public:
    explicit TGoOnQuestions(TBackgroundAnswer background = TBackgroundAnswer::Usual) : Background(background) {}
    void InformAreasNotUsed() override {}
    bool ConfirmBlackNearWhite() override { return true; }
    bool ConfirmRegionColorMoved() override { return true; }
    TBackgroundAnswer AskBackground(TConfigSettings&) override { return Background; }

private:
    TBackgroundAnswer Background;
};
