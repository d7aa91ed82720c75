// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/ColCorParam.h"

#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// No screen is this large; a stored coordinate beyond it can only be damage,
// and keeping coordinates this small lets rectangles be built without overflow.
constexpr int32_t MaxStoredCoordinate = 1 << 20;

// Keeps the correction-parameter window and six fields of the shared settings record in step. The
// constructor builds the controls, translates them and shows the record before any signal is
// connected, so filling the controls runs no handler. After that, each combo box and check box
// writes its field straight into the record, and a level change also updates which check boxes of
// that side are enabled. The Photo button writes a preset into the record and then redraws the
// controls from it. The main window reads and writes the window's placement in the same record
// through ApplyStoredPlacement and StorePlacement.
void ApplyPreset(TConfigSettings& settings, const TCorrectionPreset& preset) {
    settings.WhiteLevel = preset.WhiteLevel;
    settings.BlackLevel = preset.BlackLevel;
    settings.ContrastWhite = preset.ContrastWhite ? 1 : 0;
    settings.ContrastBlack = preset.ContrastBlack ? 1 : 0;
    settings.WhiteSheet = preset.WhiteSheet ? 1 : 0;
    settings.BlackPaint = preset.BlackPaint ? 1 : 0;
}

// Clamps to the last level, so a stored 7 becomes 4 (LevelDeep), while 0 to 4 pass unchanged.
uint8_t ShownLevel(uint8_t level) {
    return std::min<uint8_t>(level, CorrectionLevelCount - 1);
}

// The lambda holds a reference into the settings record, so the record must outlive the box. The
// box is also the connection's context object, so the connection goes away with it. A toggle
// writes only 1 or 0.
void BindFlag(QCheckBox* box, uint8_t& flag) {
    QObject::connect(box, &QCheckBox::toggled, box, [&flag](bool on) { flag = on ? 1 : 0; });
}

} // namespace

TColCorParam::TColCorParam(TConfigSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Tool), grbLevel(new QGroupBox(this)), lbWhiteLevel(new QLabel(grbLevel)),
      lbBlackLevel(new QLabel(grbLevel)), cmbWhiteLevel(new QComboBox(grbLevel)),
      cmbBlackLevel(new QComboBox(grbLevel)), grbContrast(new QGroupBox(this)),
      chbContrastWhite(new QCheckBox(grbContrast)), chbContrastBlack(new QCheckBox(grbContrast)),
      grbGet(new QGroupBox(this)), chbWhiteSheet(new QCheckBox(grbGet)), chbBlackPaint(new QCheckBox(grbGet)),
      btPhoto(new QPushButton(this)), btHelp(new QPushButton(this)), Settings(settings) {
    // Object names stay the same whichever language is loaded, unlike the texts set in
    // TranslateControls.
    setObjectName(QStringLiteral("ColCorParam"));
    cmbWhiteLevel->setObjectName(QStringLiteral("cmbWhiteLevel"));
    cmbBlackLevel->setObjectName(QStringLiteral("cmbBlackLevel"));
    chbContrastWhite->setObjectName(QStringLiteral("chbContrastWhite"));
    chbContrastBlack->setObjectName(QStringLiteral("chbContrastBlack"));
    chbWhiteSheet->setObjectName(QStringLiteral("chbWhiteSheet"));
    chbBlackPaint->setObjectName(QStringLiteral("chbBlackPaint"));
    btPhoto->setObjectName(QStringLiteral("btPhoto"));
    btHelp->setObjectName(QStringLiteral("btHelp"));
    // Buttons of a tool window must not answer Return for the main window.
    btPhoto->setAutoDefault(false);
    btHelp->setAutoDefault(false);
    // With a buddy, the label's mnemonic moves focus to its combo box once TranslateControls gives
    // the label text.
    lbWhiteLevel->setBuddy(cmbWhiteLevel);
    lbBlackLevel->setBuddy(cmbBlackLevel);

    auto* levelGrid = new QGridLayout(grbLevel);
    levelGrid->addWidget(lbWhiteLevel, 0, 0);
    levelGrid->addWidget(cmbWhiteLevel, 0, 1);
    levelGrid->addWidget(lbBlackLevel, 1, 0);
    levelGrid->addWidget(cmbBlackLevel, 1, 1);
    auto* contrastColumn = new QVBoxLayout(grbContrast);
    contrastColumn->addWidget(chbContrastWhite);
    contrastColumn->addWidget(chbContrastBlack);
    auto* getColumn = new QVBoxLayout(grbGet);
    getColumn->addWidget(chbWhiteSheet);
    getColumn->addWidget(chbBlackPaint);
    auto* flagRow = new QHBoxLayout;
    flagRow->addWidget(grbContrast);
    flagRow->addWidget(grbGet);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(btPhoto);
    buttonRow->addStretch(1);
    buttonRow->addWidget(btHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grbLevel);
    layout->addLayout(flagRow);
    layout->addLayout(buttonRow);
    // SetFixedSize keeps the window at its layout's size hint, so the user cannot resize it and it
    // follows the length of the translated texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Texts come before ShowSettings because refilling the level lists leaves their selection
    // unrelated to the record, and ShowSettings then sets it. Both run before the connects below,
    // so no handler fires while the controls are first filled.
    TranslateControls();
    ShowSettings();
    // The stored position is checked against the screens before the window
    // is first shown, so its size must be known by then.
    adjustSize();

    // Levels go through handlers instead of BindFlag because a level change must also update which
    // check boxes are enabled.
    connect(cmbWhiteLevel, &QComboBox::currentIndexChanged, this, &TColCorParam::cmbWhiteLevelChange);
    connect(cmbBlackLevel, &QComboBox::currentIndexChanged, this, &TColCorParam::cmbBlackLevelChange);
    BindFlag(chbContrastWhite, Settings.ContrastWhite);
    BindFlag(chbContrastBlack, Settings.ContrastBlack);
    BindFlag(chbWhiteSheet, Settings.WhiteSheet);
    BindFlag(chbBlackPaint, Settings.BlackPaint);
    connect(btPhoto, &QPushButton::clicked, this, &TColCorParam::btPhotoClick);
    connect(btHelp, &QPushButton::clicked, this, &TColCorParam::btHelpClick);
}

void TColCorParam::TranslateControls() {
    namespace t = text::correction_parameters;
    const TLanguage& language = Language();
    setWindowTitle(language.GetText(t::Caption));
    grbLevel->setTitle(language.GetText(t::Level));
    lbWhiteLevel->setText(language.GetText(t::WhiteHues));
    lbBlackLevel->setText(language.GetText(t::BlackHues));
    grbContrast->setTitle(language.GetText(t::IncreaseContrast));
    chbContrastWhite->setText(language.GetText(t::WhiteHues));
    chbContrastBlack->setText(language.GetText(t::BlackHues));
    grbGet->setTitle(language.GetText(t::Get));
    chbWhiteSheet->setText(language.GetText(t::WhiteSheet));
    chbBlackPaint->setText(language.GetText(t::BlackPaint));
    btPhoto->setText(language.GetText(t::Photo));
    btPhoto->setToolTip(language.GetText(t::PhotoHint));
    btHelp->setText(language.GetText(text::common::Help));
    // Signals are blocked while a list is cleared and refilled, so the index changes this causes
    // reach neither handler. The record keeps its level, and a later ShowSettings must select it
    // again.
    for (QComboBox* box : {cmbWhiteLevel, cmbBlackLevel}) {
        const QSignalBlocker blocker(box);
        box->clear();
        for (const TTextId& name : t::LevelNames)
            box->addItem(language.GetText(name));
    }
}

void TColCorParam::ShowSettings() {
    // The clamped value is written back before the combo box is set, so the box and the record
    // agree; a stored 9 becomes 4 in both.
    Settings.WhiteLevel = ShownLevel(Settings.WhiteLevel);
    Settings.BlackLevel = ShownLevel(Settings.BlackLevel);
    {
        // All six controls are silenced while they are set, so their handlers neither write the
        // values back nor run UpdateEnabling six times. The blockers are released at the closing
        // brace, and enabling is then updated once.
        const QSignalBlocker blockers[] = {QSignalBlocker(cmbWhiteLevel),    QSignalBlocker(cmbBlackLevel),
                                           QSignalBlocker(chbContrastWhite), QSignalBlocker(chbContrastBlack),
                                           QSignalBlocker(chbWhiteSheet),    QSignalBlocker(chbBlackPaint)};
        cmbWhiteLevel->setCurrentIndex(Settings.WhiteLevel);
        cmbBlackLevel->setCurrentIndex(Settings.BlackLevel);
        chbContrastWhite->setChecked(Settings.ContrastWhite != 0);
        chbContrastBlack->setChecked(Settings.ContrastBlack != 0);
        chbWhiteSheet->setChecked(Settings.WhiteSheet != 0);
        chbBlackPaint->setChecked(Settings.BlackPaint != 0);
    }
    UpdateEnabling();
}

void TColCorParam::UpdateEnabling() {
    // With the level "none" that side's point is not looked for, so there is
    // nothing for its flags to act on.
    const bool white = Settings.WhiteLevel != LevelNone;
    const bool black = Settings.BlackLevel != LevelNone;
    chbContrastWhite->setEnabled(white);
    chbWhiteSheet->setEnabled(white);
    chbContrastBlack->setEnabled(black);
    chbBlackPaint->setEnabled(black);
}

void TColCorParam::cmbWhiteLevelChange(int index) {
    if (index < 0)
        return; // the list is being refilled
    // The list position is stored as the level number, so the order of the list's items must match
    // TCorrectionLevel.
    Settings.WhiteLevel = uint8_t(index);
    UpdateEnabling();
}

void TColCorParam::cmbBlackLevelChange(int index) {
    if (index < 0)
        return;
    Settings.BlackLevel = uint8_t(index);
    UpdateEnabling();
}

void TColCorParam::btPhotoClick() {
    emit OnChange();
    // ApplyPreset writes the record directly, with the controls' signals unused, so ShowSettings
    // must follow to bring the controls and their enabling in line.
    ApplyPreset(Settings, PhotoPreset);
    ShowSettings();
}

void TColCorParam::btHelpClick() {
    (void)platform::ShowHelpTopic(platform::help_topic::CorrectionParameters);
}

void TColCorParam::ApplyStoredPlacement() {
    // Each coordinate is clamped on its own, so a stored left of 5000000 becomes 1048576 before
    // the screen test below.
    QPoint place(std::clamp(Settings.ParamsWindowLeft, -MaxStoredCoordinate, MaxStoredCoordinate),
                 std::clamp(Settings.ParamsWindowTop, -MaxStoredCoordinate, MaxStoredCoordinate));
    // The stored position is paired with the window's current frame size to form the rectangle the
    // window would cover there.
    const QRect frame(place, frameGeometry().size());
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Any overlap with any screen's available area is enough, so a window only partly on a screen
    // stays where it was stored.
    const bool reachable = std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
        return screen->availableGeometry().intersects(frame);
    });
    if (!reachable) {
        // Otherwise the position is clamped into the primary screen's available area. With no
        // primary screen, the clamped stored position is used as it is. Example: an area with left
        // 0 and width 1920 (right 1919) and a frame width of 300 allow x from 0 to 1619, so a
        // stored 3000 becomes 1619. The std::max keeps the upper bound at least the lower one when
        // the window is wider than the area, as std::clamp requires.
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect area = primary->availableGeometry();
            place.setX(
                std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - frame.width())));
            place.setY(
                std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
        }
    }
    move(place);
    // Visibility is applied after the move, so a window that is shown appears at its final place.
    setVisible(Settings.ParamsWindowVisible != 0);
}

void TColCorParam::StorePlacement() {
    // isHidden, not isVisible: a window hidden only because its owner is
    // minimised is still meant to be open.
    Settings.ParamsWindowVisible = isHidden() ? 0 : 1;
    // pos() is the frame's top-left corner, the same point move() takes in ApplyStoredPlacement,
    // so a stored placement comes back where it was.
    Settings.ParamsWindowLeft = pos().x();
    Settings.ParamsWindowTop = pos().y();
}

void TColCorParam::Toggle() {
    // isHidden decides, so a window hidden only because its owner is minimised counts as open, and
    // Toggle hides it.
    setVisible(isHidden());
}

void TColCorParam::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The base handler runs first. Only events caused by the program's own show() or hide() calls,
    // or by the user closing the window, emit the signal.
    if (!event->spontaneous())
        emit VisibilityChanged(true);
}

void TColCorParam::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Mirrors showEvent for hiding.
    if (!event->spontaneous())
        emit VisibilityChanged(false);
}
