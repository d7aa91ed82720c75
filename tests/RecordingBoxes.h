// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Takes the place of the user at every message box: answers Yes and keeps
// the texts that were shown.

#include "lang/MessageBoxes.h"

#include <QStringList>

class TRecordingBoxes : public TMessageBoxHandler {
public:
    bool Answer(TMessageBoxKind, const QString&, const QString& text) override {
        Texts.append(text);
        return true;
    }
    QStringList Texts;
};
