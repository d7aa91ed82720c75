// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program options dialog: what to ask and show, the progress delay and the
// language file used from the next start on.

#include <QDialog>

struct TConfigSettings;
struct TLocalSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class TIntEdit;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    // languageFolder holds the language files; the choice is stored in the
    // settings store when the dialog is accepted.
    TOptionsForm(TConfigSettings& config, TLocalSettings& local, const QString& languageFolder,
                 QWidget* parent = nullptr);

    QCheckBox *chbPromtToSave, *chbSaveCollection, *chbAdjustSize, *chbDisplayTips, *chbDisplayJPEGOptions,
        *chbDisplayTIFFOptions, *chbDisplayPNGOptions;
    TIntEdit* edtProgressDelay;
    QComboBox* cmbLanguageFiles;
    QLabel* lbLanguage;

    void accept() override;

private:
    void cmbLanguageFilesChange();

    TConfigSettings& Config;
    TLocalSettings& Local;
    QString LanguageFolder;
};
