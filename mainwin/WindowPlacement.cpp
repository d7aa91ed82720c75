// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window and its dialogs go on the screen: the stored
// placement, and room for the whole window and its title.

#include "mainwin/MDIParent.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>

#include <algorithm>

TWindowPlacement TfrmMDIParent::CurrentPlacement() const {
    constexpr uint32_t ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3;
    TWindowPlacement placement;
    placement.Length = sizeof placement;
    placement.ShowCmd = isMaximized() ? ShowMaximized : isMinimized() ? ShowMinimized : ShowNormal;
    const QRect normal = isVisible() && (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
    placement.MinPosition = {-1, -1};
    placement.MaxPosition = {-1, -1};
    placement.NormalPosition = {normal.left(), normal.top(), normal.left() + normal.width(),
                                normal.top() + normal.height()};
    return placement;
}

QRect TfrmMDIParent::FitOnScreen(const QRect& wanted, const QRect& available, int titleBarHeight) {
    // The rectangle is the window's inside; its title bar and borders must be
    // on the screen as well, or the window cannot be moved.
    constexpr int Border = 8;
    const QRect room = available.adjusted(Border, titleBarHeight + Border, -Border, -Border);
    if (room.width() <= 0 || room.height() <= 0)
        return wanted;
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(room.size()));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() + 1 - fitted.height()));
    return fitted;
}

void TfrmMDIParent::RestorePlacement(const TWindowPlacement& placement) {
    constexpr uint32_t ShowMaximized = 3;
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 8;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (placement.Length != sizeof placement) {
        // No stored placement: the designed size, in the middle of the screen.
        if (primary) {
            QRect centred(QPoint(0, 0), size());
            centred.moveCenter(primary->availableGeometry().center());
            setGeometry(FitOnScreen(centred, primary->availableGeometry(), titleBar));
        }
        return;
    }
    const TRect& r = placement.NormalPosition;
    const QRect normal(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    // A stored rectangle that no screen shows any more would hide the window;
    // one that a screen shows only in part is brought wholly onto it.
    const QScreen* showing = nullptr;
    for (const QScreen* screen : QGuiApplication::screens())
        if (!showing && screen->availableGeometry().intersects(normal))
            showing = screen;
    if (normal.width() >= 200 && normal.height() >= 150 && showing)
        setGeometry(FitOnScreen(normal, showing->availableGeometry(), titleBar));
    if (placement.ShowCmd == ShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

int TfrmMDIParent::WidthForTitle(const QString& title, const QFont& font) {
    // The window manager adds the program's name to every title and draws it
    // in a bolder font beside an icon and up to three buttons.
    QFont titleFont(font);
    titleFont.setBold(true);
    const QString shown = title + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    return QFontMetrics(titleFont).horizontalAdvance(shown) + 130;
}

void TfrmMDIParent::WidenToTitle(QDialog& dialog) {
    if (!dialog.isWindow() || dialog.windowTitle().isEmpty())
        return;
    const int wanted = WidthForTitle(dialog.windowTitle(), dialog.font());
    const QScreen* screen = dialog.screen();
    const int width = std::min(wanted, screen ? screen->availableGeometry().width() * 9 / 10 : wanted);
    if (dialog.width() >= width)
        return;
    // A dialog of a fixed size stays fixed, only wider.
    QLayout* layout = dialog.layout();
    const bool fixed = dialog.minimumSize() == dialog.maximumSize() ||
                       (layout && layout->sizeConstraint() == QLayout::SetFixedSize);
    if (fixed) {
        if (layout)
            layout->setSizeConstraint(QLayout::SetDefaultConstraint);
        dialog.setFixedSize(width, dialog.height());
    } else {
        dialog.resize(width, dialog.height());
    }
}
