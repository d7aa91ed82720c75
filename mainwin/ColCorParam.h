// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The colour correction parameters window: how far the automatic correction
// reaches for the white and the black point, and what it makes of them. It
// edits six fields of the working parameters in place; every change is in the
// record at once, so the next run of the processing driver sees it without
// any OK. The window stays above the main window, which shows and hides it
// and keeps its position and visibility in the record.

#include "mainwin/Settings.h"

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The correction levels, as stored in WhiteLevel and BlackLevel.
enum TCorrectionLevel : uint8_t {
    LevelNone = 0,
    LevelSupersoft = 1,
    LevelSoft = 2,
    LevelMean = 3,
    LevelDeep = 4,
};
inline constexpr int CorrectionLevelCount = 5;

// The six fields as the "Photo" button sets them: settings that suit most
// photographs.
struct TCorrectionPreset {
    uint8_t WhiteLevel;
    uint8_t BlackLevel;
    bool ContrastWhite;
    bool ContrastBlack;
    bool WhiteSheet;
    bool BlackPaint;
};
inline constexpr TCorrectionPreset PhotoPreset{LevelSoft, LevelSoft, true, true, true, true};

class TColCorParam : public QWidget {
    Q_OBJECT
public:
    // The window edits settings for its whole life; settings must outlive it.
    // It is a tool window of parent, so it stays above it, is hidden with it
    // and is disabled while parent is.
    TColCorParam(TConfigSettings& settings, QWidget* parent);

    // Takes the texts of the loaded language; the window is made before the
    // language file is read.
    void TranslateControls();

    // Shows the record's six fields and enables the check boxes to match.
    // Levels the combo boxes cannot show (a damaged record) are brought into
    // range and written back, so that what the window shows is what runs.
    void ShowSettings();

    // Moves the window to the stored position and shows or hides it by the
    // stored flag. A position on no screen (a display since removed) is moved
    // onto the nearest one, or the window could not be reached.
    void ApplyStoredPlacement();
    // Writes visibility and position into the record; the main window calls it
    // before the working parameters are saved or recorded.
    void StorePlacement();
    // For the main window's "Show/hide color correction parameters" button.
    void Toggle();

    QGroupBox* grbLevel;
    QLabel* lbWhiteLevel;
    QLabel* lbBlackLevel;
    QComboBox* cmbWhiteLevel;
    QComboBox* cmbBlackLevel;
    QGroupBox* grbContrast;
    QCheckBox* chbContrastWhite;
    QCheckBox* chbContrastBlack;
    QGroupBox* grbGet;
    QCheckBox* chbWhiteSheet;
    QCheckBox* chbBlackPaint;
    QPushButton* btPhoto;
    QPushButton* btHelp;

signals:
    // Fired by "Photo" before the preset is applied: the preset assumes an
    // unchanged brightness curve, so the main window sets the gamma back to 1.
    void OnChange();
    // The window was shown or hidden by the program or the user (not by the
    // window system minimising its owner), so that a toggle button can follow.
    void VisibilityChanged(bool visible);

public slots:
    void cmbWhiteLevelChange(int index);
    void cmbBlackLevelChange(int index);
    void btPhotoClick();
    void btHelpClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateEnabling();

    TConfigSettings& Settings;
};
