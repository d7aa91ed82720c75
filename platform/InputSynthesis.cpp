// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InputSynthesis.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <private/qhighdpiscaling_p.h>

namespace platform {

namespace {

// The buttons the program holds down; the user's buttons are another matter.
Qt::MouseButtons HeldButtons;

ulong Timestamp() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return ulong(clock.elapsed());
}

// Where a real event at that point would go: an open popup takes every event
// (as it grabs the pointer), otherwise the top-level window under the point.
QWindow* TargetWindow(QPoint screenPoint) {
    if (QWidget* popup = QApplication::activePopupWidget())
        if (QWindow* window = popup->window()->windowHandle())
            return window;
    if (QWindow* window = QGuiApplication::topLevelAt(screenPoint))
        return window;
    return QGuiApplication::focusWindow();
}

void Deliver(QPoint screenPoint, Qt::MouseButton button, QEvent::Type type) {
    QWindow* window = TargetWindow(screenPoint);
    if (!window)
        return;
    // The window system layer speaks the screen's native pixels; widgets and
    // the cursor speak logical ones, which differ on scaled displays.
    const QPointF local = QHighDpi::toNativeLocalPosition(QPointF(window->mapFromGlobal(screenPoint)), window);
    const QPointF global = QHighDpi::toNativeGlobalPosition(QPointF(screenPoint), window);
    QWindowSystemInterface::handleMouseEvent(window, Timestamp(), SyntheticPointer(), local, global, HeldButtons,
                                             button, type, QGuiApplication::keyboardModifiers());
}

} // namespace

const QPointingDevice* SyntheticPointer() {
    static const QPointingDevice* device = [] {
        // Qt takes the first mouse it knows of for the user's; a platform
        // without one of its own (the offscreen one) gets its stand-in now,
        // so that it is never this one.
        (void)QPointingDevice::primaryPointingDevice();
        // Owned by the application, so that it goes with it.
        auto* pointer = new QPointingDevice(QStringLiteral("Huebrook example pointer"), SyntheticInputTag,
                                            QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                                            QInputDevice::Capability::Position | QInputDevice::Capability::Hover,
                                            1, 3, QString(), QPointingDeviceUniqueId(), qApp);
        QWindowSystemInterface::registerInputDevice(pointer);
        return pointer;
    }();
    return device;
}

bool IsSyntheticInput(const QEvent* event) {
    if (!event || !event->isPointerEvent())
        return false;
    return static_cast<const QPointerEvent*>(event)->pointingDevice() == SyntheticPointer();
}

QPoint CursorPosition() {
    return QCursor::pos();
}

void SetCursorPosition(QPoint screenPoint) {
    // The synthetic move goes first: the system's own move for the warp would
    // otherwise arrive first, and the synthetic one at the same place would
    // then be dropped as no move at all.
    Deliver(screenPoint, Qt::NoButton, QEvent::MouseMove);
    QCursor::setPos(screenPoint);
}

void SynthesizeMouseButton(TSyntheticButton action) {
    const bool left = action == TSyntheticButton::LeftDown || action == TSyntheticButton::LeftUp;
    const bool down = action == TSyntheticButton::LeftDown || action == TSyntheticButton::RightDown;
    const Qt::MouseButton button = left ? Qt::LeftButton : Qt::RightButton;
    if (down)
        HeldButtons |= button;
    else
        HeldButtons &= ~Qt::MouseButtons(button);
    Deliver(CursorPosition(), button, down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease);
}

void ReleaseSyntheticButtons() {
    if (HeldButtons & Qt::LeftButton)
        SynthesizeMouseButton(TSyntheticButton::LeftUp);
    if (HeldButtons & Qt::RightButton)
        SynthesizeMouseButton(TSyntheticButton::RightUp);
}

} // namespace platform
