// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/OperationComboBox.h"

#include <QAbstractItemView>
#include <QScreen>

void TOperationComboBox::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view() ? view()->window() : nullptr;
    if (!popup || popup == window())
        return;
    // The style may have shifted the list so that the current item covers the
    // box, or pushed it off the screen's edge; put it back in one place.
    view()->scrollToTop();
    const QPoint boxTop = mapToGlobal(QPoint(0, 0));
    const QRect available = screen() ? screen()->availableGeometry() : QRect();
    QPoint place(boxTop.x(), boxTop.y() - popup->height());
    if (available.isValid() && place.y() < available.top())
        place.setY(boxTop.y() + height());
    popup->move(place);
}
