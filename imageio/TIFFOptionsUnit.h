// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The TIFF save options: uncompressed or PackBits.

#include "imageio/SaveOptionsDialog.h"

class QRadioButton;

class TTIFFOptions final : public TSaveOptionsDialog {
    Q_OBJECT
public:
    TTIFFOptions(QWidget* parent, TLocalSettings& settings);

    QRadioButton* rbtUncompressed;
    QRadioButton* rbtPackbits; // checked when the stored compression is 1

protected:
    void StoreValues(TLocalSettings& settings) override;
};
