// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The PNG save options: interlaced or not.

#include "imageio/SaveOptionsDialog.h"

class QRadioButton;

class TPNGOptions final : public TSaveOptionsDialog {
    Q_OBJECT
public:
    TPNGOptions(QWidget* parent, TLocalSettings& settings);

    QRadioButton* rbtInterlaced;
    QRadioButton* rbtNoninterlaced;

protected:
    void StoreValues(TLocalSettings& settings) override;
};
