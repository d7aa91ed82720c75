// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/PlaybackEngine.h"

#include "examples/BreakExampleUnit.h"
#include "examples/ExampleText.h"
#include "examples/Glide.h"
#include "examples/SelectLanguageUnit.h"
#include "examples/ShowCom.h"
#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "panorama/Panorama.h"
#include "platform/InputSynthesis.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QStringList>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

namespace {

// Fetches the text for an id in the language the program currently speaks.
QString T(const TTextId& id) {
    return Language().GetText(id);
}

// Notes are never wider than this, so that they stay beside the pointer.
constexpr int NoteMaximumWidth = 150;
// How far right of the pointer a note starts.
constexpr int NoteDistance = 10;

// These tell down, up and click events apart for the left and right buttons alike.
// MakeImageTargetVisible uses them to look ahead at what follows a glide onto an image.
bool IsButtonDown(uint8_t event) {
    return event == MouseLButtonDown || event == MouseRButtonDown;
}
bool IsButtonUp(uint8_t event) {
    return event == MouseLButtonUp || event == MouseRButtonUp;
}
bool IsClick(uint8_t event) {
    return event == MouseLButtonClick || event == MouseRButtonClick;
}

// Takes the screen under the pointer, then the primary screen, and 1×1 when there is neither.
// ResolvePoint can therefore always clamp to a non-empty size.
QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::screenAt(platform::CursorPosition());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1, 1);
}

} // namespace

// Each handler of the click and move timers stops its own timer before it works and restarts it
// only when it hands on. A command or a glide step therefore runs once per tick, and a waiting
// command leaves both timers stopped.
TPlaybackEngine::TPlaybackEngine(TPlaybackHost& host, TShowList& example, QObject* parent)
    : QObject(parent), Host(host), Example(example) {
    for (QTimer* timer : {&TimerClick, &TimerMove}) {
        // 1 ms with a precise timer: the next command follows almost at once. StartGlide sets its
        // own interval on the move timer.
        timer->setInterval(1);
        timer->setTimerType(Qt::PreciseTimer);
    }
    // Single-shot, so a delay or a note goes on exactly once, through ContinueAfterWait.
    WaitTimer.setSingleShot(true);
    connect(&TimerClick, &QTimer::timeout, this, &TPlaybackEngine::TimerClickTick);
    connect(&TimerMove, &QTimer::timeout, this, &TPlaybackEngine::TimerMoveTick);
    connect(&WaitTimer, &QTimer::timeout, this, &TPlaybackEngine::ContinueAfterWait);

    // A hint window in the colours of tool tips, above everything, that the
    // pointer can never hit.
    Note = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    Note->setObjectName(QStringLiteral("NoteWindow"));
    Note->setForegroundRole(QPalette::ToolTipText);
    Note->setBackgroundRole(QPalette::ToolTipBase);
    Note->setAutoFillBackground(true);
    Note->setPalette(QToolTip::palette());
    Note->setWordWrap(true);
    Note->setMargin(3);
    Note->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Clicks pass through the note to whatever lies under it. Showing the note does not take
    // activation from the active window, which snDialog points are measured from.
    Note->setAttribute(Qt::WA_TransparentForMouseEvents);
    Note->setAttribute(Qt::WA_ShowWithoutActivating);
}

// The note was created without a parent, so nothing else deletes it.
TPlaybackEngine::~TPlaybackEngine() {
    delete Note;
}

// Both ticks do nothing unless this holds. Either an active application state or an active window
// is enough.
bool TPlaybackEngine::ApplicationActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive || QApplication::activeWindow() != nullptr;
}

// ---------------------------------------------------------------------------
// Starting and stopping

void TPlaybackEngine::PlayBuiltInExample(const QString& imagesFolder, const QString& name) {
    // With image windows open, the user is asked first. Declining leaves everything as it was,
    // before anything is loaded.
    if (!Host.PlaybackImageWindows().isEmpty()) {
        if (!AskYesNo(T(text::common::AskCloseImagesForExample)))
            return;
        Host.CloseImageWindowsWithoutAsking();
    }
    // For example, the name "Example3" gives "Example3.shw" inside imagesFolder.
    const QString fileName = QDir(imagesFolder).filePath(name + QStringLiteral(".shw"));
    if (!QFileInfo::exists(fileName)) {
        ShowWarningBox(FormatText(T(text::common::WarnExampleMissing), QFileInfo(fileName).fileName(),
                                  QDir::toNativeSeparators(QDir::cleanPath(imagesFolder))));
        return;
    }
    // A failed load leaves the list cleared and its FileName empty, so nothing half read can play.
    if (!Example.LoadFromFile(QFile::encodeName(fileName).toStdString())) {
        ShowErrorBox(FormatText(T(text::common::ErrorLoadExample), QDir::toNativeSeparators(fileName)));
        return;
    }
    // The built-in examples speak every language of the program; the one
    // the program speaks is the one offered first.
    const QString programLanguage = Language().GetSectionText(QStringLiteral("Language"), 0);
    for (std::size_t i = 0; i < Example.Languages.size(); ++i)
        if (DecodeExampleText(Example.Languages[i]).compare(programLanguage, Qt::CaseInsensitive) == 0)
            (void)Example.SelectLanguage(int(i));
    (void)StartPlayback(true);
}

bool TPlaybackEngine::StartPlayback(bool fromMenu) {
    QWidget* window = Host.PlaybackWindow();
    // CurrentLanguage is -1 when the selection is out of range; std::max turns that into the first
    // row. Cancelling returns false before anything has changed.
    if (Example.IsMultilingual()) {
        QStringList languages;
        for (const std::string& language : Example.Languages)
            languages.append(DecodeExampleText(language));
        const int chosen = TSelectLanguageForm::Choose(window, languages, std::max(Example.CurrentLanguage(), 0));
        if (chosen < 0)
            return false;
        (void)Example.SelectLanguage(chosen);
    }
    // The window must be at least as large as the recorded screen, or maximised. For example, a
    // recording made at 1024×768 in an 800×600 window asks first. WindowState 1 then minimises the
    // window, 2 maximises it, and any other value restores it.
    if (!window->isMaximized() &&
        (window->width() < Example.Header.ScreenWidth || window->height() < Example.Header.ScreenHeight)) {
        if (!AskYesNo(T(text::common::AskRestoreWindowState)))
            return false;
        switch (Example.Header.WindowState) {
        case 1:
            window->showMinimized();
            break;
        case 2:
            window->showMaximized();
            break;
        default:
            window->showNormal();
            break;
        }
    }
    Host.PreparePlayback(Example);
    // Only the bare file name is shown. For example, ".../Example3.shw" shows "Example3.shw"; an
    // example without a file name shows "Untitled".
    Host.SetPlaybackCaption(Example.FileName.empty()
                                ? QStringLiteral("Untitled")
                                : QFileInfo(QFile::decodeName(QByteArray::fromStdString(Example.FileName))).fileName());
    // All the state is set before the click timer starts, because its first tick reads
    // CommandIndex and Playing.
    StartedFromMenu = fromMenu;
    CommandIndex = 0;
    Playing = true;
    Session = true;
    TimerClick.start();
    return true;
}

// All three timers stop, so no tick or wait continues after the end. Releasing the synthetic
// buttons lets go of any button that a Down command pressed without its Up. With Session false, a
// pending ContinueAfterWait does nothing.
void TPlaybackEngine::EndSession() {
    TimerClick.stop();
    TimerMove.stop();
    WaitTimer.stop();
    Note->hide();
    platform::ReleaseSyntheticButtons();
    Session = false;
    Host.RestoreCaption();
}

void TPlaybackEngine::StopPlayback(bool aborted, bool askFirst) {
    // Playing goes false before the question, so ticks during the modal dialog return at once, and
    // FilterEvent lets the user answer it.
    Playing = false;
    if (askFirst) {
        Asking = true;
        const bool stop = AskBreakExample();
        Asking = false;
        if (!stop) {
            // The example goes on at its next tick.
            Playing = Session;
            return;
        }
    }
    // Without a session there is nothing to end, so a second stop does nothing.
    if (!Session)
        return;
    EndSession();
    Host.PlaybackEnded(aborted, -1);
    // The closing message appears only for an example that ran to its end and was started from the
    // menu.
    if (!aborted && StartedFromMenu)
        ShowInfoBox(T(text::common::InfoExampleEnded));
}

void TPlaybackEngine::AbortPlayback() {
    if (!Session)
        return;
    Playing = false;
    EndSession();
    // CommandIndex is already past the last command started, so CommandIndex - 1 is reported. For
    // example, 5 reports 4, and an abort before the first command reports -1.
    Host.PlaybackEnded(true, CommandIndex - 1);
}

// ---------------------------------------------------------------------------
// Commands

void TPlaybackEngine::TimerClickTick() {
    // Returning early keeps the timer running, so the tick is retried every millisecond until the
    // host is idle and the program is active again.
    if (Host.PlaybackBusy() || !ApplicationActive() || !Playing)
        return;
    // Stopped here so that a note, a delay or a glide leaves it stopped. A command that finishes
    // at once restarts it at the end.
    TimerClick.stop();
    // Past the last command: this is a normal end, with no question and no abort.
    if (CommandIndex >= Example.Count()) {
        Playing = false;
        StopPlayback(false, false);
        return;
    }
    const TShowCommand& command = *Example[CommandIndex];
    // Notes and delays do not advance CommandIndex here; ContinueAfterWait does that when the wait
    // is over.
    if (command.Note()) {
        const TNoteItem item = Example.GetNote(command);
        ShowNote(DecodeExampleText(item.Text), item.Time);
        return;
    }
    if (const TShowCmdDelay* delay = command.Delay()) {
        WaitThenContinue(delay->Delay);
        return;
    }
    if (const TShowCmdOpenFile* open = command.OpenFile()) {
        // A file that could not be opened ends playback as aborted; the host has already told the
        // user.
        if (!Host.PlaybackOpenImageFile(QFile::decodeName(QByteArray::fromStdString(open->FileName)))) {
            StopPlayback(true, false);
            return;
        }
    } else if (const TShowCmdMouse* mouse = command.Mouse()) {
        // Runs before ResolvePoint, which maps image coordinates through the window's current
        // view.
        if (mouse->ControlId == snChildImage && mouse->MouseEvent == MouseMove)
            MakeImageTargetVisible(*mouse);
        const QPoint point = ResolvePoint(CommandIndex);
        const uint8_t event = mouse->MouseEvent;
        // Moves advance the index before they start. TimerMoveTick later restarts the click timer
        // without advancing it.
        if (event == MouseMove || event == MouseMoveWindow) {
            ++CommandIndex;
            if (event == MouseMove)
                StartGlide(point);
            else
                StartWindowDrag(point);
            return;
        }
        // Button events act at once. The timer restarts below only if the command did not stop
        // playback.
        ExecuteButtons(event, point);
    }
    ++CommandIndex;
    if (Playing)
        TimerClick.start();
}

// The pointer is placed first, so that the press lands at the point.
void TPlaybackEngine::ExecuteButtons(uint8_t event, QPoint point) {
    using platform::TSyntheticButton;
    const auto press = [](TSyntheticButton action) { platform::SynthesizeMouseButton(action); };
    // A double click falls through into the click case, giving two down-up pairs in a row.
    platform::SetCursorPosition(point);
    switch (event) {
    case MouseLButtonDown:
        press(TSyntheticButton::LeftDown);
        break;
    case MouseLButtonUp:
        press(TSyntheticButton::LeftUp);
        break;
    case MouseLButtonDblClk:
        press(TSyntheticButton::LeftDown);
        press(TSyntheticButton::LeftUp);
        [[fallthrough]];
    case MouseLButtonClick:
        press(TSyntheticButton::LeftDown);
        press(TSyntheticButton::LeftUp);
        break;
    case MouseRButtonDown:
        press(TSyntheticButton::RightDown);
        break;
    case MouseRButtonUp:
        press(TSyntheticButton::RightUp);
        break;
    case MouseRButtonDblClk:
        press(TSyntheticButton::RightDown);
        press(TSyntheticButton::RightUp);
        [[fallthrough]];
    case MouseRButtonClick:
        press(TSyntheticButton::RightDown);
        press(TSyntheticButton::RightUp);
        break;
    default:
        break;
    }
}

// Looks at the commands after the current glide. A press at +1 with a release at +3 (move, press,
// move, release) is a drag, and the rectangle between the press and release points is scrolled
// into view. A click at +1 shows its single point. Anything else changes nothing.
void TPlaybackEngine::MakeImageTargetVisible(const TShowCmdMouse& command) {
    // ImageWindowByNumber falls back to the last image window, so this returns early only when no
    // image window is open.
    TfrmMDIChild* window = ImageWindowByNumber(command.ImageWindowNumber);
    if (!window)
        return;
    const auto mouseAt = [this](int index) -> const TShowCmdMouse* {
        const TShowCommand* item = Example.At(index);
        return item ? item->Mouse() : nullptr;
    };
    const TShowCmdMouse* next = mouseAt(CommandIndex + 1);
    if (!next)
        return;
    if (IsButtonDown(next->MouseEvent)) {
        const TShowCmdMouse* release = mouseAt(CommandIndex + 3);
        if (release && IsButtonUp(release->MouseEvent))
            window->ShowRect(NormalizedRect(TRect{next->X, next->Y, release->X, release->Y}));
    } else if (IsClick(next->MouseEvent)) {
        window->ShowRect(TRect{next->X, next->Y, next->X, next->Y});
    }
}

// The text is measured wrapped at 150 px, with a height of 1<<20 that never cuts it. A margin and
// a frame are added on each side, and 1 px more in width. For example, text measuring 120×30 with
// margin 3 and a frame 1 wide gives a 129×38 note.
void TPlaybackEngine::ShowNote(const QString& text, int milliseconds) {
    const QFontMetrics metrics(Note->font());
    const int margin = Note->margin() + Note->frameWidth();
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, NoteMaximumWidth, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text);
    Note->setText(text);
    Note->resize(needed.width() + 2 * margin + 1, needed.height() + 2 * margin);
    // The note starts 10 px right of the pointer, with its top at the pointer's height.
    Note->move(platform::CursorPosition() + QPoint(NoteDistance, 0));
    Note->show();
    Note->raise();
    // Painted at once instead of at the next pass of the event loop.
    Note->repaint();
    // For example, a note of 5000 ms with LongestNote 200 waits 200 ms; with LongestNote -1 it
    // waits the full 5000 ms.
    WaitThenContinue(LongestNote >= 0 ? std::min(milliseconds, LongestNote) : milliseconds);
}

void TPlaybackEngine::WaitThenContinue(int milliseconds) {
    // Negative waits become 0, so the timer fires at the next pass of the event loop.
    WaitTimer.start(std::max(milliseconds, 0));
}

void TPlaybackEngine::ContinueAfterWait() {
    // The note is hidden even when the session has already ended.
    Note->hide();
    if (!Session)
        return;
    // Steps past the note or delay command that started the wait.
    ++CommandIndex;
    TimerClick.start();
}

// ---------------------------------------------------------------------------
// Glides and window drags

void TPlaybackEngine::StartGlide(QPoint target) {
    // The interval follows the current speed, and DraggingWindow false makes each tick move only
    // the pointer. TimerClickTick has already stopped the click timer.
    MoveTarget = target;
    DraggingWindow = false;
    TimerMove.setInterval(GlideInterval(Host.PlaybackSpeed()));
    TimerMove.start();
}

void TPlaybackEngine::StartWindowDrag(QPoint target) {
    TfrmMDIChild* active = Host.PlaybackActiveImageWindow();
    QMdiArea* area = Host.PlaybackMdiArea();
    // Without an active image window or an MDI area, the drag is skipped. The index was already
    // advanced, so the next command follows.
    if (!active || !area) {
        TimerClick.start();
        return;
    }
    TimerClick.stop();
    MoveTarget = target;
    active->raise();
    const QPoint clientOrigin = area->viewport()->mapToGlobal(QPoint(0, 0));
    // The pointer's place relative to the window's top-left corner, in viewport coordinates, kept
    // for the whole drag. For example, a viewport at (100,50), a window at (20,30) and the pointer
    // at (150,90) give (30,10).
    DragOffset = platform::CursorPosition() - clientOrigin - active->pos();
    DraggingWindow = true;
    TimerMove.start();
}

void TPlaybackEngine::TimerMoveTick() {
    // This uses the same gate as the click tick.
    if (Host.PlaybackBusy() || !ApplicationActive() || !Playing)
        return;
    TimerMove.stop();
    const QPoint position = platform::CursorPosition();
    // Arrival is exact equality, so the last step must land on MoveTarget. The click timer then
    // takes over without advancing the index.
    if (position == MoveTarget) {
        DraggingWindow = false;
        TimerClick.start();
        return;
    }
    const QPoint next = NextGlidePoint(position, MoveTarget, Host.PlaybackSpeed());
    platform::SetCursorPosition(next);
    if (DraggingWindow) {
        TfrmMDIChild* active = Host.PlaybackActiveImageWindow();
        QMdiArea* area = Host.PlaybackMdiArea();
        if (active && area)
            active->move(next - DragOffset - area->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    TimerMove.start();
}

// ---------------------------------------------------------------------------
// Points

TfrmMDIChild* TPlaybackEngine::ImageWindowByNumber(int number) const {
    // Returns the first window whose WindowId matches, or else the last window in the host's list,
    // or null when there are none.
    const QList<TfrmMDIChild*> windows = Host.PlaybackImageWindows();
    for (TfrmMDIChild* window : windows)
        if (window->WindowId == number)
            return window;
    return windows.isEmpty() ? nullptr : windows.last();
}

// Converts image coordinates to the window's coordinates, then maps them from the canvas to the
// screen.
QPoint TPlaybackEngine::ImagePointOnScreen(TfrmMDIChild* window, QPoint imagePoint) const {
    return window->Canvas()->mapToGlobal(
        QPoint(window->ImageToWindowX(imagePoint.x()), window->ImageToWindowY(imagePoint.y())));
}

// A non-mouse or out-of-range index gives the current pointer position, unclamped. Mouse points
// are clamped to the screen under the pointer.
QPoint TPlaybackEngine::ResolvePoint(int index) {
    const TShowCommand* item = Example.At(index);
    const TShowCmdMouse* command = item ? item->Mouse() : nullptr;
    if (!command)
        return platform::CursorPosition();
    return ClampToScreen(ResolveOffsets(*command, index), ScreenSize());
}

// ScaleX and ScaleY pass the recorded offset through ScaleOffset, with the host's current
// reference size and the one stored in the header.
QPoint TPlaybackEngine::ResolveOffsets(const TShowCmdMouse& command, int index) {
    int32_t x = command.X;
    int32_t y = command.Y;
    if (command.ScaleX)
        x = ScaleOffset(x, Host.HorizontalReference(), Example.Header.HorizontalReference);
    if (command.ScaleY)
        y = ScaleOffset(y, Host.VerticalReference(), Example.Header.VerticalReference);
    const QPoint offset(x, y);
    const QWidget* window = Host.PlaybackWindow();
    const QRect frame = window->frameGeometry();
    switch (command.ControlId) {
    case snTopLeft:
        return frame.topLeft() + offset;
    case snBottomLeft:
        // top + height lies one pixel below QRect::bottom(), which is top + height - 1.
        return QPoint(frame.left(), frame.top() + frame.height()) + offset;
    case snDialog:
        // Measured from the dialog's inside: window managers draw title bars
        // of different heights, and the buttons must be hit under all of them.
        if (const QWidget* dialog = QApplication::activeWindow())
            return dialog->geometry().topLeft() + offset;
        return platform::CursorPosition();
    case snChildImage:
        if (TfrmMDIChild* child = ImageWindowByNumber(command.ImageWindowNumber))
            return ImagePointOnScreen(child, offset);
        return platform::CursorPosition();
    // Offsets do not chain. For commands 0 TopLeft, 1 Relative and 2 Relative(3,0), the search
    // from index 2 skips 1 and ends at 0, so command 2 resolves to ResolvePoint(0) + (3,0).
    case snRelative: {
        // The nearest earlier mouse command measured from something else, or
        // the first command when the search reaches it.
        int base = index - 1;
        for (; base > 0; --base) {
            const TShowCommand* earlier = Example.At(base);
            if (earlier && earlier->Mouse() && earlier->Mouse()->ControlId != snRelative)
                break;
        }
        // This catches index 0, where the search starts at -1.
        if (base < 0 || base >= index)
            return platform::CursorPosition() + offset;
        const TShowCommand* earlier = Example.At(base);
        // The loop stops at 0 without testing it, so command 0 is checked here.
        if (!earlier || !earlier->Mouse() || earlier->Mouse()->ControlId == snRelative)
            return platform::CursorPosition() + offset;
        return ResolvePoint(base) + offset;
    }
    case snChildTopLeft:
    case snChildTopRight: {
        TfrmMDIChild* child = ImageWindowByNumber(command.ImageWindowNumber);
        QMdiArea* area = Host.PlaybackMdiArea();
        if (!child || !area)
            return platform::CursorPosition();
        const QPoint origin = area->viewport()->mapToGlobal(QPoint(0, 0)) + child->pos();
        // TopRight measures x from the window's right edge. TopLeft pulls an x beyond the width
        // back to the middle; for example, width 300 and x 400 give 150.
        if (command.ControlId == snChildTopRight)
            return origin + QPoint(child->width() + x, y);
        return origin + QPoint(x > child->width() ? child->width() / 2 : x, y);
    }
    case snPanorama:
        // Only when a panorama form is the active modal widget. It decodes the point from the raw
        // offsets, the scale flags and the locator.
        if (auto* panorama = qobject_cast<TPanoramaForm*>(QApplication::activeModalWidget())) {
            TPanoramaPoint point;
            point.X = x;
            point.Y = y;
            point.ScaleX = command.ScaleX;
            point.ScaleY = command.ScaleY;
            point.Locator = command.PanoramaLocator;
            return panorama->DecodePoint(point);
        }
        return platform::CursorPosition();
    default:
        if (const QWidget* control = Host.ExampleControl(command.ControlId))
            return control->mapToGlobal(offset);
        // Nothing is measured from snNone or 29: the pointer stays.
        return platform::CursorPosition();
    }
}

// ---------------------------------------------------------------------------
// The user's input while playing

void TPlaybackEngine::ChangeSpeed(int delta) {
    // A reference into the host's setting, so the change persists. A step out of range beeps and
    // keeps the old speed; for example, +1 at MaxPlaybackSpeed only beeps.
    int& speed = Host.PlaybackSpeed();
    const int changed = speed + delta;
    if (changed < MinPlaybackSpeed || changed > MaxPlaybackSpeed) {
        QApplication::beep();
        return;
    }
    speed = changed;
}

bool TPlaybackEngine::FilterEvent(QObject* watched, QEvent* event) {
    // Nothing is filtered when not playing, which includes the time the stop question is open, so
    // the dialog receives input.
    if (!Playing)
        return false;
    const QEvent::Type type = event->type();
    // Pointer input is judged once, where it enters a window.
    if (watched->isWindowType()) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Presses made by playback itself pass. The user's are swallowed with a beep.
            if (platform::IsSyntheticInput(event))
                return false;
            QApplication::beep();
            return true;
        case QEvent::MouseMove:
            // The user's hand on the mouse would break a drag in progress;
            // the system's own move for each warp of the pointer goes too.
            return !platform::IsSyntheticInput(event);
        // Wheel turns and key releases are swallowed silently.
        case QEvent::Wheel:
            return true;
        case QEvent::KeyRelease:
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            if (ctrl && (key->key() == Qt::Key_Pause || key->key() == Qt::Key_Cancel)) {
                // Queued, so the abort runs after event handling returns rather than inside the
                // filter.
                QMetaObject::invokeMethod(this, [this] { AbortPlayback(); }, Qt::QueuedConnection);
                return false;
            }
            switch (key->key()) {
            case Qt::Key_Escape:
                if (!Asking)
                    QMetaObject::invokeMethod(this, [this] { StopPlayback(true, true); }, Qt::QueuedConnection);
                return false;
            case Qt::Key_PageUp:
                // The speed applies to the next glide's interval and to each NextGlidePoint step.
                ChangeSpeed(+1);
                return false;
            case Qt::Key_PageDown:
                ChangeSpeed(-1);
                return false;
            default:
                // Every other key beeps and is swallowed.
                QApplication::beep();
                return true;
            }
        }
        default:
            return false;
        }
    }
    // A shortcut would act before the key arrives; claiming the key for the
    // widget stops it, and the key itself is then swallowed above.
    if (type == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Pause:
        case Qt::Key_Cancel:
            // The playback keys are left unclaimed, so they are delivered and reach the key press
            // handling above.
            return false;
        default:
            key->accept();
            return true;
        }
    }
    return false;
}
