// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

// The list of image operations. Its list always opens right above the box
// (below it only when there is no room above), in the same order whatever
// item is current: an example that picks an operation from the open list
// names the point from the box's corner, and that point must land on the same
// item under every window manager and screen.
class TOperationComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override;
};
