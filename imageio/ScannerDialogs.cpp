// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ScannerDialogs.h"

#include "imageio/AcquireForm.h"
#include "imageio/ScanProgressForm.h"
#include "imageio/SelectSourceForm.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <utility>

namespace {

// Supplies the scanner layer's windows and messages in the loaded language: ChooseSource runs the
// Select Source form, AskScanSettings runs the acquire form, CreateProgress makes the progress
// window, and Report shows a box for a problem. T looks each text up in the current language.
// ScanReportFor only builds the box's kind and text, and Report shows them. The in-out parameters
// follow one rule: the device list and the device options are written back whatever the user
// answered, while chosen and settings change only when the dialog is accepted.
QString T(const TTextId& id) {
    return Language().GetText(id);
}

} // namespace

bool IsFeederSourceName(const std::string& name) {
    // The layer's own rule: the dialog asks for a page count exactly where the
    // layer reads more than one page.
    return platform::IsTwainFeederSource(name);
}

QString ScannerDisplayName(const platform::TSaneDeviceInfo& device) {
    // Trimming the joined name means an empty vendor leaves no leading space. Vendor "" and model
    // "X" give "X". When both are empty, the lone space trims to nothing and the device's Name is
    // used.
    const QString name =
        (QString::fromStdString(device.Vendor) + u' ' + QString::fromStdString(device.Model)).trimmed();
    return name.isEmpty() ? QString::fromStdString(device.Name) : name;
}

TScanReport ScanReportFor(platform::TTwainProblem problem, const QString& detail) {
    using namespace text::scanner;
    using platform::TTwainProblem;
    // Trimmed so that a detail made only of blanks counts as no reason.
    const QString words = detail.trimmed();
    // A reason, or the sentence that does without one.
    const auto withWords = [&](const TTextId& withReason, const TTextId& withoutReason) {
        return words.isEmpty() ? T(withoutReason) : FormatText(T(withReason), words);
    };
    switch (problem) {
    case TTwainProblem::NoDevices:
        return {TMessageBoxKind::Info, T(InfoNoDevices)};
    case TTwainProblem::OpenFailed: {
        // The name is the text before the first line break and the reason is the text after it,
        // each trimmed. For example, "dev\n busy " gives name "dev" and reason "busy". Without a
        // line break the whole detail is the name, and the reason-less sentence is used.
        const qsizetype lineBreak = detail.indexOf(u'\n');
        const QString name = (lineBreak < 0 ? detail : detail.left(lineBreak)).trimmed();
        const QString reason = lineBreak < 0 ? QString() : detail.mid(lineBreak + 1).trimmed();
        return {TMessageBoxKind::Error, reason.isEmpty() ? FormatText(T(ErrorOpenFailedNoReason), name)
                                                         : FormatText(T(ErrorOpenFailed), name, reason)};
    }
    case TTwainProblem::SettingsRefused:
        return {TMessageBoxKind::Error, withWords(ErrorSettingsRefused, ErrorSettingsRefusedNoReason)};
    case TTwainProblem::FeederEmpty:
        return {TMessageBoxKind::Info, T(InfoFeederEmpty)};
    case TTwainProblem::ScanFailed:
        return {TMessageBoxKind::Error, withWords(ErrorScanFailed, ErrorScanFailedNoReason)};
    case TTwainProblem::UnsupportedPage:
        return {TMessageBoxKind::Error, T(ErrorUnsupportedPage)};
    case TTwainProblem::NoMemory:
        // Leaves the switch for the memory message below, which also answers any value the cases
        // do not list.
        break;
    }
    return {TMessageBoxKind::Error, T(text::common::ErrorNoMemory)};
}

bool TScannerWindows::ChooseSource(
    QWidget* parent, std::vector<platform::TSaneDeviceInfo>& devices, std::string& chosen,
    const std::function<std::vector<platform::TSaneDeviceInfo>()>& searchAgain) {
    TSelectSourceForm form(devices, chosen, searchAgain, parent);
    // An accepted dialog with no row selected still counts as no choice: false is returned and
    // chosen keeps its old value.
    const bool selected = form.exec() == QDialog::Accepted && !form.ChosenName().empty();
    // The list is what the system holds now, whatever the user answered.
    devices = form.Devices();
    if (selected)
        chosen = form.ChosenName();
    return selected;
}

bool TScannerWindows::AskScanSettings(
    QWidget* parent, const platform::TSaneDeviceInfo& device, platform::TSaneScanOptions& options,
    platform::TTwainScanSettings& settings,
    const std::function<bool(const platform::TTwainScanSettings&, platform::TSaneScanOptions&)>& reload) {
    TAcquireForm form(device, options, settings, reload, parent);
    const bool accepted = form.exec() == QDialog::Accepted;
    options = form.DeviceOptions();
    if (accepted)
        settings = form.ChosenSettings();
    return accepted;
}

std::unique_ptr<platform::TTwainProgress> TScannerWindows::CreateProgress(QWidget* parent) {
    return std::make_unique<TScanProgress>(parent);
}

void TScannerWindows::Report(QWidget*, platform::TTwainProblem problem, const QString& detail) {
    // The boxes are owned by the active window, which is the parent's or the
    // layer's own; the parent adds nothing.
    const TScanReport report = ScanReportFor(problem, detail);
    // Only the Info kind gets an information box; every other kind gets an error box.
    if (report.Kind == TMessageBoxKind::Info)
        ShowInfoBox(report.Text);
    else
        ShowErrorBox(report.Text);
}
