// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The questions of building a correction, asked with the program's message
// boxes and the background dialog.

#include "mainwin/CorrectionBuilder.h"

class QWidget;

class TDialogCorrectionQuestions : public TCorrectionQuestions {
public:
    // busy is the main window's busy flag: it is cleared while a box is up,
    // so that an example being recorded takes the user's answer.
    TDialogCorrectionQuestions(QWidget* parent, bool& busy) : Parent(parent), Busy(busy) {}

    void InformAreasNotUsed() override;
    bool ConfirmBlackNearWhite() override;
    bool ConfirmRegionColorMoved() override;
    TBackgroundAnswer AskBackground(TConfigSettings& settings) override;

private:
    // Clears the busy flag for its lifetime and puts the old value back.
    class TAnswering {
    public:
        explicit TAnswering(bool& busy) : Busy(busy), Was(busy) { Busy = false; }
        ~TAnswering() { Busy = Was; }
        TAnswering(const TAnswering&) = delete;
        TAnswering& operator=(const TAnswering&) = delete;

    private:
        bool& Busy;
        bool Was;
    };

    QWidget* Parent;
    bool& Busy;
};
