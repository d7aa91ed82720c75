// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the three save-option dialogs share: one group of choices, the
// "Display" box that decides whether later saves in the format show the
// dialog, and OK and Cancel. Each is made for one save and stages its values
// until OK; Cancel stores nothing.

#include "mainwin/Settings.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

class TSaveOptionsDialog : public QDialog {
    Q_OBJECT
public:
    QGroupBox* Group;
    QCheckBox* chbDisplay;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    // showSetting is the format's "show before saving" byte of settings.
    TSaveOptionsDialog(QWidget* parent, TLocalSettings& settings, uint8_t TLocalSettings::*showSetting,
                       const QString& caption, const QString& groupCaption);
    // Lays out the group's contents and the controls below it.
    void Finish();
    // Stores the format's own values; called on OK only.
    virtual void StoreValues(TLocalSettings& settings) = 0;

    void accept() override;

private:
    TLocalSettings& Settings;
    uint8_t TLocalSettings::*ShowSetting;
};
