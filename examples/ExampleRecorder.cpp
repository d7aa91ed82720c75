// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/ExampleRecorder.h"

#include "examples/PlaybackEngine.h"
#include "imagewin/MDIChild.h"
#include "panorama/Panorama.h"
#include "platform/InputSynthesis.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace {

// The pause recorded after every click, so that playback lets the program
// answer before it goes on.
constexpr int32_t ClickDelay = 1000;

// Identify tries these controls in this order and keeps the first visible one whose screen
// rectangle holds the point.
constexpr int FirstNamedControl = snOpen;
constexpr int LastNamedControl = snGammasPanel;

// Maps the QWindow that received an event to its top-level widget; null when no top-level widget
// owns it, and the event is then dropped.
QWidget* TopLevelOf(QObject* window) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

// The deepest child under the point, or top itself when the point is on none.
QWidget* WidgetAt(QWidget* top, QPoint point) {
    QWidget* child = top->childAt(top->mapFromGlobal(point));
    return child ? child : top;
}

bool IsMenu(const QWidget* top) {
    return qobject_cast<const QMenu*>(top) != nullptr;
}

QRect ScreenRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

TExampleRecorder::TExampleRecorder(TPlaybackHost& host, TPlaybackEngine& playback, TShowList& example,
                                   QObject* parent)
    : QObject(parent), Host(host), Playback(playback), Example(example) {}

// Starts a recording over: the header takes the main window's screen size, references and state (1
// minimised, 2 maximised, 0 otherwise), and all pending press and menu state is dropped so nothing
// carries over from an earlier recording.
void TExampleRecorder::StartNew(std::vector<uint8_t> stateBlock) {
    QWidget* window = Host.PlaybackWindow();
    Example.ClearShow();
    ExampleHeader& header = Example.Header;
    header.Version = TShowList::FileVersion;
    const QScreen* screen = window->screen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    header.ScreenWidth = screenSize.width();
    header.ScreenHeight = screenSize.height();
    header.HorizontalReference = Host.HorizontalReference();
    header.VerticalReference = Host.VerticalReference();
    header.WindowState = window->isMinimized() ? 1 : window->isMaximized() ? 2 : 0;
    Example.StateBlock = std::move(stateBlock);
    PressTarget = {};
    ReleaseUnseen = {};
    CaptionDragArmed = false;
    MenuSessionStart = -1;
    MenuCommandClick = -1;
    Paused = false;
    Recording = true;
}

// ---------------------------------------------------------------------------
// Identification

TfrmMDIChild* TExampleRecorder::ImageWindowOf(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* child = qobject_cast<TfrmMDIChild*>(const_cast<QWidget*>(w)))
            return child;
    return nullptr;
}

bool TExampleRecorder::IsMenuBar(const QWidget* widget) const {
    // Only the main window's menu bar counts; the first menu bar met among the ancestors decides,
    // so one inside another window gives false.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QMenuBar*>(w))
            return w->window() == Host.PlaybackWindow();
    return false;
}

bool TExampleRecorder::OverRecorderWindow(QPoint point) const {
    return RecorderWindow && RecorderWindow->isVisible() && RecorderWindow->frameGeometry().contains(point);
}

// Frame marks points outside a window's working area: the main menu bar, and every part of an
// image window other than its canvas and the canvas's children.
TExampleRecorder::TPointContext TExampleRecorder::ContextOf(QWidget* target, QPoint) const {
    TPointContext context;
    context.Target = target;
    context.PointerEvent = true;
    if (IsMenuBar(target)) {
        context.Frame = true;
    } else if (TfrmMDIChild* child = ImageWindowOf(target)) {
        // Only the picture is the window's inside; its title bar, borders
        // and scroll bars are the frame.
        const QWidget* canvas = child->Canvas();
        context.Frame = !(target == canvas || (canvas && canvas->isAncestorOf(target)));
    }
    return context;
}

TShowCmdMouse TExampleRecorder::Identify(QPoint point, const TPointContext& context, uint8_t preset) const {
    TShowCmdMouse command;
    command.ScaleX = 1;
    command.ScaleY = 1;
    TfrmMDIChild* active = Host.PlaybackActiveImageWindow();
    command.ImageWindowNumber = active ? active->WindowId : -1;
    QWidget* main = Host.PlaybackWindow();
    QWidget* activeForm = QApplication::activeWindow();

    // Precedence: a preset id stands unless a panorama window is active, which overrides
    // everything; otherwise a dialog, then the active image window, then the named controls, and
    // last the main window's upper or lower part.
    uint8_t id = preset;
    if (id == snNone && activeForm && activeForm != main && qobject_cast<QDialog*>(activeForm))
        id = snDialog;
    auto* panorama = qobject_cast<TPanoramaForm*>(activeForm);
    if (panorama)
        id = snPanorama;
    // Only a target inside the active image window counts; its frame gives snChildTopRight for a
    // frame button press, snChildTopLeft otherwise.
    if (id == snNone && active && context.Target && (context.Target == active || active->isAncestorOf(context.Target))) {
        if (context.Frame)
            id = context.FrameButtonPress ? snChildTopRight : snChildTopLeft;
        else
            id = context.PointerEvent ? snChildImage : snChildTopLeft;
    }
    QWidget* control = nullptr;
    if (id == snNone) {
        for (int candidate = FirstNamedControl; candidate <= LastNamedControl && !control; ++candidate) {
            QWidget* widget = Host.ExampleControl(candidate);
            if (!widget || !widget->isVisible())
                continue;
            // While the operation list's drop-down is open, the point goes to that control
            // wherever it is.
            const bool openList = candidate == snImageOperation && OperationList && OperationList->view() &&
                                  OperationList->view()->isVisible();
            if (openList || ScreenRect(widget).contains(point)) {
                control = widget;
                id = uint8_t(candidate);
            }
        }
    }
    if (id == snNone) {
        // Without a bottom panel the boundary is the frame's bottom, so nearly every point counts
        // as upper.
        const int panelTop = BottomPanel ? BottomPanel->mapToGlobal(QPoint(0, 0)).y() : main->frameGeometry().bottom();
        id = point.y() < panelTop ? snTopLeft : snBottomLeft;
    }
    command.ControlId = id;

    QPoint offset;
    const QRect frame = main->frameGeometry();
    switch (id) {
    case snTopLeft:
        offset = point - frame.topLeft();
        break;
    case snBottomLeft:
        // Measured from the frame's bottom edge, so y is negative inside: frame top 100, height
        // 600 and point y 650 give -50.
        offset = QPoint(point.x() - frame.left(), point.y() - frame.top() - frame.height());
        break;
    case snDialog:
        // From the inside, as playback measures it (title bars differ between desktops).
        offset = point - (activeForm ? activeForm->geometry().topLeft() : QPoint());
        break;
    case snChildImage:
        if (active && active->Canvas()) {
            const QPoint local = active->Canvas()->mapFromGlobal(point);
            // Stored as image coordinates through the window's own conversion, with both scales
            // set to 0 instead of the default 1.
            offset = QPoint(active->WindowToImageX(local.x()), active->WindowToImageY(local.y()));
        }
        command.ScaleX = 0;
        command.ScaleY = 0;
        break;
    case snRelative: {
        // Measured from the point playback will have reached: the nearest
        // earlier command not itself relative, as playback looks for it.
        const int index = Example.Count();
        // Walks back from the last command to the nearest mouse command not itself relative; index
        // 0 ends the walk unchecked, so the test after the loop repeats it, and an empty example
        // leaves the offset at zero.
        int base = index - 1;
        for (; base > 0; --base) {
            const TShowCommand* earlier = Example.At(base);
            if (earlier && earlier->Mouse() && earlier->Mouse()->ControlId != snRelative)
                break;
        }
        const TShowCommand* earlier = Example.At(base);
        if (earlier && earlier->Mouse() && earlier->Mouse()->ControlId != snRelative)
            offset = point - Playback.ResolvePoint(base);
        break;
    }
    case snChildTopLeft:
    case snChildTopRight:
        if (active && Host.PlaybackMdiArea()) {
            // The child's position is within the area's viewport, so the viewport's screen origin
            // is added.
            const QPoint origin = Host.PlaybackMdiArea()->viewport()->mapToGlobal(QPoint(0, 0)) + active->pos();
            offset = point - origin;
            // Offsets from the child's right edge, so x is negative inside the child.
            if (id == snChildTopRight)
                offset.rx() -= active->width();
        }
        break;
    case snPanorama: {
        const TPanoramaPoint encoded = panorama->EncodePoint(point);
        offset = QPoint(encoded.X, encoded.Y);
        command.ScaleX = encoded.ScaleX;
        command.ScaleY = encoded.ScaleY;
        command.PanoramaLocator = encoded.Locator;
        break;
    }
    default:
        if (control)
            offset = control->mapFromGlobal(point);
        break;
    }
    command.X = offset.x();
    command.Y = offset.y();
    return command;
}

// ---------------------------------------------------------------------------
// Pointer events

void TExampleRecorder::FilterEvent(QObject* watched, QEvent* event) {
    // Only events delivered to a window object are looked at, and nothing is recorded while not
    // recording or while the open dialog runs.
    if (!Recording || OpenDialogRunning || !watched->isWindowType())
        return;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return;
    if (Host.PlaybackBusy())
        return;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const QPoint point = mouse->globalPosition().toPoint();
    // Pointer activity on the recorder's own window is left out of the example.
    if (OverRecorderWindow(point))
        return;
    QWidget* top = TopLevelOf(watched);
    if (!top)
        return;
    if (type == QEvent::MouseMove) {
        // Moves are recorded only as a fallback, which needs to know whether the left button is
        // still held.
        Move(top, point, mouse->buttons() & Qt::LeftButton);
        return;
    }
    TButton button;
    // Buttons other than left and right are not recorded.
    if (mouse->button() == Qt::LeftButton)
        button = LeftButton;
    else if (mouse->button() == Qt::RightButton)
        button = RightButton;
    else
        return;
    switch (type) {
    case QEvent::MouseButtonPress:
        // The second press of a double click comes again as the double click.
        if (!(mouse->flags() & Qt::MouseEventCreatedDoubleClick))
            Press(top, point, button, false);
        break;
    case QEvent::MouseButtonDblClick:
        Press(top, point, button, true);
        break;
    default:
        Release(top, point, button);
        break;
    }
}

void TExampleRecorder::Press(QWidget* top, QPoint point, TButton button, bool doubleClick) {
    // A menu runs its own loop; what is chosen in it reports itself.
    if (IsMenu(top))
        return;
    QWidget* target = WidgetAt(top, point);
    TPointContext context = ContextOf(target, point);
    const bool left = button == LeftButton;
    // A left press on a frame is handled apart: its release is marked unseen so Release only
    // finishes it, and no widget is kept for it.
    if (left && !doubleClick && context.Frame) {
        ReleaseUnseen[button] = true;
        PressTarget[button] = nullptr;
        if (IsMenuBar(target)) {
            const TShowCmdMouse command = Identify(point, context, snNone);
            // Points at the button-down appended next, after the move: the menu session begins
            // there, and BeforeOpenDialog may trim back to it.
            MenuSessionStart = Example.Count() + 1;
            Append(command, MouseMove);
            Append(command, MouseLButtonDown);
            AppendDelay();
            return;
        }
        MenuSessionStart = -1;
        TfrmMDIChild* child = ImageWindowOf(target);
        const TfrmMDIChild::TFramePart part =
            child && target == child ? child->FramePartAt(child->mapFromGlobal(point)) : TfrmMDIChild::TFramePart::Other;
        // Only a caption and a frame button record anything; a press on another frame part is
        // dropped.
        if (part == TfrmMDIChild::TFramePart::Caption) {
            const TShowCmdMouse command = Identify(point, context, snNone);
            Append(command, MouseMove);
            // Playback drags the active window: one behind the others must
            // become active first, as the press made it.
            if (child != Host.PlaybackActiveImageWindow())
                Append(command, MouseLButtonClick);
            // Release records the move of the window if the pointer moved between press and
            // release.
            CaptionDragArmed = true;
            CaptionPressPoint = point;
        } else if (part == TfrmMDIChild::TFramePart::Button) {
            context.FrameButtonPress = true;
            const TShowCmdMouse command = Identify(point, context, snNone);
            Append(command, MouseMove);
            Append(command, MouseLButtonClick);
            AppendDelay();
        }
        return;
    }
    MenuSessionStart = -1;
    const TShowCmdMouse command = Identify(point, context, snNone);
    Append(command, MouseMove);
    if (left)
        Append(command, doubleClick ? MouseLButtonDblClk : MouseLButtonDown);
    else
        Append(command, doubleClick ? MouseRButtonDblClk : MouseRButtonDown);
    // The release is identified against the widget pressed, not the one under the release point.
    PressTarget[button] = target;
    ReleaseUnseen[button] = false;
}

void TExampleRecorder::Release(QWidget* top, QPoint point, TButton button) {
    const bool left = button == LeftButton;
    if (ReleaseUnseen[button]) {
        ReleaseUnseen[button] = false;
        // A caption drag becomes a single window move to the release point, identified with the
        // snTopLeft preset; a release at the press point records nothing.
        if (left && CaptionDragArmed) {
            CaptionDragArmed = false;
            if (point != CaptionPressPoint)
                Append(Identify(point, TPointContext{}, snTopLeft), MouseMoveWindow);
        }
        return;
    }
    QWidget* target = PressTarget[button];
    PressTarget[button] = nullptr;
    // Without a recorded press, a release in a menu is dropped and any other is identified under
    // the point.
    if (!target) {
        if (IsMenu(top))
            return;
        target = WidgetAt(top, point);
    }
    MenuSessionStart = -1;
    const TPointContext context = ContextOf(target, point);
    const TShowCmdMouse command = Identify(point, context, snNone);
    TShowCommand* lastItem = Example.At(Example.Count() - 1);
    TShowCmdMouse* last = lastItem ? lastItem->Mouse() : nullptr;
    // A release at the offset of the last mouse command completes a click: a button-down becomes a
    // click, a double click stays. Example: down at (40, 12), then release at (40, 12), leaves one
    // click command.
    if (last && last->X == command.X && last->Y == command.Y) {
        // A double click stays one: its release only completes it.
        const uint8_t doubleClick = left ? MouseLButtonDblClk : MouseRButtonDblClk;
        if (last->MouseEvent != doubleClick)
            last->MouseEvent = left ? MouseLButtonClick : MouseRButtonClick;
        // After a right click inside a window a popup menu follows; its
        // command carries its own pauses.
        if (left || context.Frame)
            AppendDelay();
        return;
    }
    // Elsewhere it was a drag: a move and a button-up at the release point.
    Append(command, MouseMove);
    Append(command, left ? MouseLButtonUp : MouseRButtonUp);
    AppendDelay();
}

void TExampleRecorder::Move(QWidget* top, QPoint point, bool leftHeld) {
    // Recovers a left release the program never saw: if the last command is still a left
    // button-down and the pointer now moves with the button up over a working area, a button-up is
    // recorded there.
    if (leftHeld || IsMenu(top))
        return;
    const TShowCommand* lastItem = Example.At(Example.Count() - 1);
    const TShowCmdMouse* last = lastItem ? lastItem->Mouse() : nullptr;
    if (!last || last->MouseEvent != MouseLButtonDown)
        return;
    const TPointContext context = ContextOf(WidgetAt(top, point), point);
    if (context.Frame)
        return;
    // The button went up where the program did not see it.
    PressTarget[LeftButton] = nullptr;
    const TShowCmdMouse command = Identify(point, context, snNone);
    Append(command, MouseMove);
    Append(command, MouseLButtonUp);
    AppendDelay();
}

// ---------------------------------------------------------------------------
// Commands the main window reports

void TExampleRecorder::MenuCommand() {
    // NestedDepth above zero means a command run through RunNested, so menu commands inside it add
    // nothing.
    if (!Recording || NestedDepth > 0 || OpenDialogRunning || Host.PlaybackBusy())
        return;
    // A chosen menu command brings no pointer event here, so the cursor position is used, and the
    // click's index is kept for BeforeOpenDialog.
    const QPoint point = platform::CursorPosition();
    if (OverRecorderWindow(point))
        return;
    const TShowCmdMouse command = Identify(point, TPointContext{}, snNone);
    Append(command, MouseMove);
    MenuCommandClick = Example.Count();
    Append(command, MouseLButtonClick);
    AppendDelay();
}

void TExampleRecorder::MenuHighlighted() {
    if (!Recording || NestedDepth > 0 || OpenDialogRunning || Host.PlaybackBusy())
        return;
    const QPoint point = platform::CursorPosition();
    if (OverRecorderWindow(point))
        return;
    // A highlighted item records only a move to the cursor.
    Append(Identify(point, TPointContext{}, snNone), MouseMove);
}

void TExampleRecorder::PopupCommand() {
    if (!Recording || NestedDepth > 0 || OpenDialogRunning)
        return;
    const QPoint point = platform::CursorPosition();
    // Identified relative to the last non-relative mouse command, with a pause before and after
    // the click.
    const TShowCmdMouse command = Identify(point, TPointContext{}, snRelative);
    Append(command, MouseMove);
    AppendDelay();
    Append(command, MouseLButtonClick);
    AppendDelay();
}

void TExampleRecorder::RunPopupCommand(const std::function<void()>& command) {
    PopupCommand();
    RunNested(command);
}

// Commands run inside keep NestedDepth above zero, so the menu handlers record nothing for them;
// counting lets such runs nest.
void TExampleRecorder::RunNested(const std::function<void()>& command) {
    ++NestedDepth;
    command();
    --NestedDepth;
}

void TExampleRecorder::BeforeOpenDialog() {
    if (!Recording)
        return;
    // Drops the click that opened the dialog and everything after it; the chosen file is recorded
    // by AfterOpenDialog instead. Example: menu-bar move 4, down 5, highlight move 6, command move
    // 7, click 8; with MenuSessionStart 5 and MenuCommandClick 8 the list is trimmed to 5 items,
    // ending with the pointer moved to the menu bar.
    for (int index = Example.Count() - 1; index >= 0; --index) {
        const TShowCmdMouse* mouse = Example[index]->Mouse();
        if (mouse && (mouse->MouseEvent == MouseLButtonDown || mouse->MouseEvent == MouseLButtonClick)) {
            // Chosen from a menu: the menu need not open at all, the pointer
            // only goes to it.
            if (index == MenuCommandClick && MenuSessionStart >= 0 && MenuSessionStart < index)
                index = MenuSessionStart;
            Example.TrimTo(index);
            break;
        }
    }
    // Both menu markers are cleared so a later dialog cannot trim back to this session.
    MenuSessionStart = -1;
    MenuCommandClick = -1;
    OpenDialogRunning = true;
}

void TExampleRecorder::AfterOpenDialog(const QString& fileName) {
    if (!OpenDialogRunning)
        return;
    // With an empty name only the trimming remains.
    OpenDialogRunning = false;
    // Also when the image then fails to open: playback tells the same.
    if (!fileName.isEmpty())
        Example.AddOpenFile(QFile::encodeName(QFileInfo(fileName).absoluteFilePath()).toStdString());
}

// Taken by value, so one identified command can be appended with several events.
void TExampleRecorder::Append(TShowCmdMouse command, uint8_t event) {
    command.MouseEvent = event;
    Example.AddMouseCommand(command);
}

void TExampleRecorder::AppendDelay() {
    // The same fixed ClickDelay follows every click, release and menu command.
    Example.AddDelay(ClickDelay);
}
