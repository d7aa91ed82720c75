// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own windows for the scanner layer, in the loaded language:
// Select Source, the acquire dialog, the progress window shown while the layer
// works, and the message boxes that say why a scan did not happen.

#include "lang/MessageBoxes.h"
#include "platform/SaneDevices.h"
#include "platform/Twain.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// True for the names backends give a document feeder ("ADF", "Automatic
// Document Feeder", "ADF Duplex"), letter case ignored: only a feeder holds
// more than one page, so only there is a page count worth asking.
// The same rule as platform::IsTwainFeederSource.
[[nodiscard]] bool IsFeederSourceName(const std::string& name);

// Vendor and model as one name ("Noname frontend-tester"); the device's SANE
// name when it gives neither.
[[nodiscard]] QString ScannerDisplayName(const platform::TSaneDeviceInfo& device);

// The box that reports a problem: its kind and its text.
struct TScanReport {
    TMessageBoxKind Kind;
    QString Text;
};
// detail is the device's words; for OpenFailed the device's name, a line
// break, then its words. Empty words leave the reason out of the text.
[[nodiscard]] TScanReport ScanReportFor(platform::TTwainProblem problem, const QString& detail);

class TScannerWindows : public platform::TTwainUserInterface {
public:
    bool ChooseSource(QWidget* parent, std::vector<platform::TSaneDeviceInfo>& devices, std::string& chosen,
                      const std::function<std::vector<platform::TSaneDeviceInfo>()>& searchAgain) override;

    // options come back as the device last answered them, also on Cancel:
    // a change of mode or source has reached the device by then.
    bool AskScanSettings(QWidget* parent, const platform::TSaneDeviceInfo& device,
                         platform::TSaneScanOptions& options, platform::TTwainScanSettings& settings,
                         const std::function<bool(const platform::TTwainScanSettings&,
                                                  platform::TSaneScanOptions&)>& reload) override;

    std::unique_ptr<platform::TTwainProgress> CreateProgress(QWidget* parent) override;

    void Report(QWidget* parent, platform::TTwainProblem problem, const QString& detail) override;
};
