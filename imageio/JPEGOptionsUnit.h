// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The JPEG save options: the quality level as one of nine percentages.

#include "imageio/SaveOptionsDialog.h"

class QComboBox;

class TJPEGOptions final : public TSaveOptionsDialog {
    Q_OBJECT
public:
    TJPEGOptions(QWidget* parent, TLocalSettings& settings);

    // "10%" to "90%": item i is level i + 1. A stored level outside 1 to 9
    // selects nothing.
    QComboBox* cmbQuality;

protected:
    void StoreValues(TLocalSettings& settings) override;
};
