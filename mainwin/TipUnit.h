// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Techniques dialog: one of fifteen short techniques at each start, with
// the offer to play the example that shows it.

#include <QDialog>

#include <cstdint>

struct TLocalSettings;
class QCheckBox;
class QLabel;
class QPushButton;

class TTipBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int TechniqueCount = 15;

    // Shows the technique stored as next in the settings.
    explicit TTipBox(TLocalSettings& settings, QWidget* parent = nullptr);

    // The technique on show, 1 to 15.
    int Technique() const { return Current; }
    void ShowTechnique(int technique);
    // The technique whose example Yes plays: the one shown when the dialog
    // closed, derived from the stored next number as at start-up.
    static int TechniqueToPlay(int storedNext);

    QLabel *lbHeading, *lbBody;
    QCheckBox* chbDisplayAgain;
    QPushButton *btYes, *btNo, *btNext;

    void done(int result) override;

private:
    static int Following(int technique) { return technique >= TechniqueCount ? 1 : technique + 1; }
    static QString BodyText(int technique);
    static constexpr int BodyWidth = 460;

    TLocalSettings& Settings;
    int Current = 1;
};
