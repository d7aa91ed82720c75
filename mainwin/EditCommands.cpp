// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo, the views of the picture before the last change, and the
// layer preview: the Edit menu and its tool buttons, and what they do to the
// active image window.

#include "mainwin/MDIParent.h"

#include "engine/LayerKernels.h"
#include "imagewin/Icons.h"
#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "mainwin/CorrectionBuilder.h"
#include "platform/Registry.h"
#include "platform/SystemMemory.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QAbstractSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

// A menu caption as a name inside another text: no access key, no dots.
QString PlainCaption(QString caption) {
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
    for (const QString& dots : {QStringLiteral("..."), QStringLiteral("\u2026")})
        if (caption.endsWith(dots))
            caption.chop(dots.size());
    return caption.trimmed();
}

// The histories' budget: the setting in megabytes when there is one, else a
// quarter of the machine's memory, at most 4 GB.
uint64_t HistoryBudgetBytes() {
    constexpr uint64_t Megabyte = uint64_t(1) << 20;
    const int setting = platform::ReadRegInteger(QStringLiteral("EditHistory"), QStringLiteral("MemoryMegabytes"), 0);
    if (setting > 0)
        return uint64_t(setting) * Megabyte;
    const uint64_t physical = platform::PhysicalMemoryBytes();
    const uint64_t quarter = physical > 0 ? physical / 4 : uint64_t(512) * Megabyte;
    return std::min(quarter, uint64_t(4096) * Megabyte);
}

bool IsLayerOperation(int operation) {
    return operation >= OperationCorrectLayer && operation <= OperationFilter;
}

// The picture as the preview shows it: what the operation will touch as it
// is, everything else dark and gray.
std::unique_ptr<TDIBImage> PreviewOf(const TDIBImage& image, const TMatrix& selected) {
    auto preview = std::make_unique<TDIBImage>();
    if (!preview->CreateLike(image))
        return nullptr;
    std::memcpy(preview->Bits, image.Bits, image.ImageSize());
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* p = preview->Row(y);
        for (int32_t x = 0; x < image.Width(); ++x, p += 3) {
            if (selected.Bit(uint32_t(x), y))
                continue;
            const int luminance = (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
            const uint8_t dimmed = uint8_t(24 + luminance / 4);
            p[0] = p[1] = p[2] = dimmed;
        }
    }
    return preview;
}

} // namespace

THistoryBudget& TfrmMDIParent::HistoryBudget() {
    // One budget for the whole program, whatever windows come and go.
    static THistoryBudget budget(HistoryBudgetBytes());
    return budget;
}

QString TfrmMDIParent::StepName(int operation) const {
    switch (operation) {
    case OperationConvertToGray:
        return PlainCaption(T(text::main_menu::ConvertToGray));
    case StepCrop:
        return PlainCaption(T(text::main_toolbar::CutFragment));
    case StepRotate:
        return PlainCaption(T(text::main_menu::Rotate));
    case StepResize:
        return PlainCaption(T(text::main_menu::Resize));
    case StepResolution:
        return PlainCaption(T(text::main_menu::Resolution));
    default:
        if (operation >= OperationCorrectImage && operation <= OperationFilter)
            return T(text::bottom_toolbar::OperationItems[operation]);
        return QString();
    }
}

void TfrmMDIParent::CreateEditCommands() {
    // After the Image menu: the menus before it keep their places, where
    // recorded examples click them.
    mmnEdit = new QMenu(this);
    menuBar()->insertMenu(mmnOptions, mmnEdit);
    mnUndo = mmnEdit->addAction(QString());
    TrackMenuCommand(mnUndo);
    mnUndo->setShortcut(QKeySequence::Undo);
    mnRedo = mmnEdit->addAction(QString());
    TrackMenuCommand(mnRedo);
    mnRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(mnUndo, &QAction::triggered, this, &TfrmMDIParent::mnUndoClick);
    connect(mnRedo, &QAction::triggered, this, &TfrmMDIParent::mnRedoClick);

    // The views, in the Window menu above its list of windows.
    QAction* listSeparator = mnWindowListSeparator;
    mnCompareBeforeAfter = new QAction(this);
    mnCompareBeforeAfter->setCheckable(true);
    mnLayerPreview = new QAction(this);
    mnLayerPreview->setCheckable(true);
    mmnWindows->insertSeparator(listSeparator);
    for (QAction* item : {mnCompareBeforeAfter, mnLayerPreview}) {
        mmnWindows->insertAction(listSeparator, item);
        TrackMenuCommand(item);
    }
    connect(mnCompareBeforeAfter, &QAction::toggled, this, [this](bool split) {
        for (TfrmMDIChild* child : ImageWindows())
            child->SetSplitView(split);
    });

    // The buttons at the end of the bar: the ones before keep their places,
    // and with them the reference recorded examples are scaled by; and where
    // the window is too narrow for the bar, these are the ones that move into
    // its overflow menu, not the check box examples click.
    auto* bar = findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    bar->addSeparator();
    auto button = [bar](const char* icon) { return bar->addAction(ToolIcon(icon), QString()); };
    tbUndo = button("tbUndo");
    tbRedo = button("tbRedo");
    tbBefore = button("tbBefore");
    tbLayerPreview = button("tbLayerPreview");
    tbLayerPreview->setCheckable(true);
    ForwardCommand(tbUndo, mnUndo);
    ForwardCommand(tbRedo, mnRedo);
    if (auto* held = qobject_cast<QToolButton*>(bar->widgetForAction(tbBefore))) {
        connect(held, &QToolButton::pressed, this, [this] { ShowBefore(true); });
        connect(held, &QToolButton::released, this, [this] { ShowBefore(false); });
    }
    // Menu item and button are one switch.
    connect(tbLayerPreview, &QAction::toggled, mnLayerPreview, &QAction::setChecked);
    connect(mnLayerPreview, &QAction::toggled, tbLayerPreview, &QAction::setChecked);
    connect(mnLayerPreview, &QAction::toggled, this, [this] { UpdateLayerPreview(); });

    // The preview follows the marks and parameters once they stop changing.
    LayerPreviewTimer = new QTimer(this);
    LayerPreviewTimer->setSingleShot(true);
    LayerPreviewTimer->setInterval(150);
    connect(LayerPreviewTimer, &QTimer::timeout, this, &TfrmMDIParent::UpdateLayerPreview);
}

void TfrmMDIParent::TranslateEditCommands() {
    mmnEdit->setTitle(T(text::main_menu::Edit));
    mnCompareBeforeAfter->setText(T(text::main_menu::CompareBeforeAfter));
    mnLayerPreview->setText(T(text::main_menu::LayerPreview));
    const std::pair<QAction*, TTextId> hints[] = {{tbUndo, text::main_toolbar::Undo},
                                                  {tbRedo, text::main_toolbar::Redo},
                                                  {tbBefore, text::main_toolbar::Before},
                                                  {tbLayerPreview, text::main_toolbar::LayerPreview}};
    for (const auto& [toolAction, id] : hints) {
        toolAction->setText(T(id));
        toolAction->setToolTip(T(id));
    }
    UpdateEditCommands();
}

namespace {

void NameSteps(const TfrmMDIParent& window, const TfrmMDIChild* child, QAction* undo, QAction* redo) {
    const TStepInfo* undoStep = child ? child->History().NextUndo() : nullptr;
    const TStepInfo* redoStep = child ? child->History().NextRedo() : nullptr;
    undo->setText(undoStep ? FormatText(T(text::main_menu::Undo), window.StepName(undoStep->Operation))
                           : T(text::main_menu::UndoNone));
    redo->setText(redoStep ? FormatText(T(text::main_menu::Redo), window.StepName(redoStep->Operation))
                           : T(text::main_menu::RedoNone));
}

} // namespace

void TfrmMDIParent::UpdateEditCommands() {
    if (!mnUndo)
        return;
    TfrmMDIChild* active = ActiveImageWindow();
    // Nothing goes back while an operation is under way.
    const bool free = !Busy;
    NameSteps(*this, active, mnUndo, mnRedo);
    for (QAction* a : {mnUndo, tbUndo})
        a->setEnabled(free && active && active->History().CanUndo());
    for (QAction* a : {mnRedo, tbRedo})
        a->setEnabled(free && active && active->History().CanRedo());
    tbBefore->setEnabled(active && active->HasBefore());
    mmnEdit->menuAction()->setEnabled(active != nullptr);
    const bool layer = IsLayerOperation(ConfigSettings.ImageOperation);
    for (QAction* a : {mnLayerPreview, tbLayerPreview})
        a->setEnabled(active && layer);
    if (LayerPreviewTimer)
        LayerPreviewTimer->start();
}

void TfrmMDIParent::ConnectEditCommands(TfrmMDIChild* window) {
    window->SetSplitView(mnCompareBeforeAfter->isChecked());
    connect(window, &TfrmMDIChild::HistoryChanged, this, [this] { ScheduleCommandUpdate(); });
    connect(window, &TfrmMDIChild::PopupShowing, this,
            [this, window](QAction* undo, QAction* redo) { NameSteps(*this, window, undo, redo); });
}

void TfrmMDIParent::KeepOrigin(TfrmMDIChild& window, const TDIBImage& source) {
    auto origin = std::make_unique<TDIBImage>();
    if (CopyPicture(source, *origin))
        window.History().SetOrigin(std::move(origin));
}

void TfrmMDIParent::mnUndoClick() {
    if (TfrmMDIChild* child = ActiveImageWindow(); child && !Busy)
        (void)child->Undo();
    UpdateEditCommands();
}

void TfrmMDIParent::mnRedoClick() {
    if (TfrmMDIChild* child = ActiveImageWindow(); child && !Busy)
        (void)child->Redo();
    UpdateEditCommands();
}

void TfrmMDIParent::ShowBefore(bool show) {
    for (TfrmMDIChild* child : ImageWindows())
        child->ShowBefore(show && child == ActiveImageWindow());
}

bool TfrmMDIParent::HandleBeforeKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_B || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Typing into a text field, a dialog or another window keeps the key.
    const QWidget* focus = QApplication::focusWidget();
    if (QApplication::activeModalWidget() || QApplication::activeWindow() != this ||
        qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
        (qobject_cast<const QComboBox*>(focus) && static_cast<const QComboBox*>(focus)->isEditable()))
        return false;
    TfrmMDIChild* active = ActiveImageWindow();
    if (!active)
        return false;
    if (!key->isAutoRepeat())
        ShowBefore(event->type() == QEvent::KeyPress);
    return true;
}

void TfrmMDIParent::UpdateLayerPreview() {
    TfrmMDIChild* active = ActiveImageWindow();
    for (TfrmMDIChild* child : ImageWindows())
        if (child != active)
            child->SetPreview(nullptr);
    if (!active)
        return;
    const int operation = ConfigSettings.ImageOperation;
    const bool filter = operation == OperationFilter;
    if (!mnLayerPreview->isChecked() || !IsLayerOperation(operation) || active->Regions.Count() == 0 ||
        active->Image().IsEmpty()) {
        active->SetPreview(nullptr);
        PreviewKey.clear();
        return;
    }
    // Only a change of what decides the selection makes a new preview.
    std::vector<int64_t> key{int64_t(active->WindowId), int64_t(active->PictureChanges), operation,
                             filter ? ConfigSettings.FilterRange : ConfigSettings.LayerRange};
    for (const TRefRegionList* list : {&active->Regions, &active->Areas})
        for (int i = 0; i < list->Count(); ++i) {
            const TRefRegion* item = (*list)[i];
            key.insert(key.end(), {item->Left, item->Top, item->Right, item->Bottom, item->Kind});
        }
    if (key == PreviewKey && active->HasPreview())
        return;
    PreviewKey = key;

    const TDIBImage& image = active->Image();
    TMatrix mask;
    bool selected = AreasToMask(image, active->Areas, mask);
    if (selected && filter) {
        std::vector<TLayerRange> ranges;
        selected = CollectFilterRanges(image, active->Regions, ConfigSettings.FilterRange, ranges) &&
                   SelectLayerPixels(image, ranges, mask, nullptr, {}) == TSelectResult::Done;
        if (selected)
            mask.ClearRuns(nullptr, 2);
    } else if (selected) {
        selected = SelectLayer(image, CollectLayerRanges(image, active->Regions, ConfigSettings.LayerRange), mask,
                               nullptr, {});
    }
    // Short of memory the preview is simply not shown.
    active->SetPreview(selected ? PreviewOf(image, mask) : nullptr);
}
