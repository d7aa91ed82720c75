// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The acquire dialog: mode, resolution, source, the number of pages from a
// feeder and the area to scan, each shown only when the device offers it and
// locked when the device does not let it be set. The device's names stay the
// values ("Color", "ADF Duplex"); only the texts are the user's words.
//
// Mode and source change what a device offers, so changing either hands the
// choice to the device at once and shows the options it answers; a choice the
// device refuses springs back.

#include "platform/SaneDevices.h"
#include "platform/Twain.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QSpinBox;

// The resolutions offered for the option, ascending: a list as the device
// gives it; for a range the usual steps from 50 to 4800 dpi that lie in it
// (and on its quantum), with the device's current value added when missing.
[[nodiscard]] std::vector<double> ResolutionChoices(const platform::TSaneNumberOption& resolution);

// The user's words for SANE's well-known mode and source names; empty for a
// name that is not one of them.
[[nodiscard]] QString ModeText(const std::string& name);
[[nodiscard]] QString SourceText(const std::string& name);

class TAcquireForm : public QDialog {
    Q_OBJECT
public:
    using TReload = std::function<bool(const platform::TTwainScanSettings&, platform::TSaneScanOptions&)>;

    // initial values count where the device can take them; the rest come
    // from the device's current values. A mode or source there that differs
    // from the device's is given to it through reload before the dialog
    // shows, so that resolutions and area match it.
    TAcquireForm(const platform::TSaneDeviceInfo& device, const platform::TSaneScanOptions& options,
                 const platform::TTwainScanSettings& initial, TReload reload, QWidget* parent = nullptr);

    QComboBox* cbMode;
    QComboBox* cbResolution;
    QComboBox* cbSource;
    QSpinBox* sePages;
    QGroupBox* gbArea;
    QComboBox* cbArea;
    QDoubleSpinBox* seLeft;
    QDoubleSpinBox* seTop;
    QDoubleSpinBox* seWidth;
    QDoubleSpinBox* seHeight;

    // What the dialog shows now. Options the device lacks or does not let
    // be set come out as "leave the device's": an empty name, resolution 0,
    // no area.
    platform::TTwainScanSettings ChosenSettings() const;
    // The device's options as it last answered them.
    const platform::TSaneScanOptions& DeviceOptions() const { return Options; }

private:
    // The limits of the area in the device's unit.
    struct TAreaBounds {
        double MinLeft = 0, MaxLeft = 0, MinTop = 0, MaxTop = 0;
        double MinRight = 0, MaxRight = 0, MinBottom = 0, MaxBottom = 0;
        double Step = 1; // the smallest change the spin boxes show
        bool Millimetres = false;
    };

    // Fills every control from Options, keeping wanted's values where the
    // device offers them; areaChoice is the area item to keep when it still
    // fits (none: match the values).
    void ShowOptions(const platform::TTwainScanSettings& wanted, int areaChoice);
    void ShowArea(const platform::TTwainScanSettings& wanted, int areaChoice);
    void ChoiceChanged(QComboBox* combo, int& shownIndex);
    [[nodiscard]] bool ReloadDevice(const platform::TTwainScanSettings& wanted);
    bool ShowsOtherThanDevice() const;
    void UpdatePagesRow();

    void AreaChoiceChanged();
    void AreaEdited();
    void PutArea(double left, double top, double right, double bottom);
    void FitSizeToCorner();
    int AreaChoice() const;
    int MatchingAreaChoice(int preferred) const;
    void SelectAreaChoice(int choice);

    platform::TSaneScanOptions Options;
    TReload Reload;
    QFormLayout* form;
    TAreaBounds Bounds;
    bool AreaShown = false;
    bool AreaSettable = false;
    // Set while the dialog itself fills its controls or the device works, so
    // that the change signals this causes are not taken for the user's.
    bool Updating = false;
    int ModeIndex = -1;
    int SourceIndex = -1;
};
