// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/AcquireForm.h"

#include "imageio/ScannerDialogs.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

using platform::TSaneChoiceOption;
using platform::TSaneNumberOption;
using platform::TSaneScanOptions;
using platform::TSaneUnit;
using platform::TTwainScanSettings;

namespace {

// Looks up id's text in the current language; the dialog's captions and item words come through
// it, while device names and resolution numbers do not.
QString T(const TTextId& id) {
    return Language().GetText(id);
}

// Candidates for a device that gives its resolution as a range; ResolutionChoices keeps those
// inside the range and on its quantum.
constexpr double UsualResolutions[] = {50, 75, 100, 150, 200, 240, 300, 400, 600, 800, 1200, 2400, 4800};
// Devices give resolutions in fixed point, so a value on the quantum may miss
// it by a few 65536ths.
constexpr double ResolutionTolerance = 1e-3;

// Upper limit of the pages spin box, whose 0 is shown as the all-pages text.
constexpr int MaximumPages = 999;

// The area combo's items carry one of these or the index of a preset.
constexpr int WholeAreaChoice = -1;
// AreaChoice returns this for an empty combo, and MatchingAreaChoice falls back to it when nothing
// else matches.
constexpr int CustomAreaChoice = -2;
// Never an item's data, so passing it to ShowArea prefers no preset and forces no whole area; the
// wanted or the device's current corners decide.
constexpr int NoAreaChoice = -3;

// Portrait sizes in millimetres.
struct TAreaPreset {
    TTextId Text;
    double Width;
    double Height;
};
// An item's data is an index into this table; ShowArea offers a preset only in millimetres and
// only when it fits the device's area.
constexpr TAreaPreset AreaPresets[] = {
    {text::scanner::AreaA4, 210, 297},    {text::scanner::AreaA5, 148, 210},
    {text::scanner::AreaA6, 105, 148},    {text::scanner::AreaLetter, 215.9, 279.4},
    {text::scanner::Area10x15, 100, 150}, {text::scanner::Area13x18, 130, 180},
};

bool Near(double a, double b, double tolerance) {
    return std::abs(a - b) <= tolerance;
}

// Whether value lies a whole number of quanta above the minimum, within the fixed-point tolerance
// on either side. Example: minimum 50, quantum 25: 300 leaves remainder 0 and passes; 240 leaves
// 15, which is 15 from 0 and 10 from 25, so it fails. A quantum of 0 or less means any value is
// allowed.
bool OnQuantum(double value, const TSaneNumberOption& option) {
    if (option.Quantum <= 0)
        return true;
    const double remainder = std::fmod(value - option.Minimum, option.Quantum);
    return remainder <= ResolutionTolerance || option.Quantum - remainder <= ResolutionTolerance;
}

// The smallest and largest value a number option takes.
std::pair<double, double> NumberBounds(const TSaneNumberOption& option) {
    // A range may come with its ends swapped, so they are ordered here.
    if (option.IsRange)
        return std::minmax(option.Minimum, option.Maximum);
    if (!option.Values.empty()) {
        const auto [low, high] = std::minmax_element(option.Values.begin(), option.Values.end());
        return {*low, *high};
    }
    // Neither a range nor a list: the option takes only its current value.
    return {option.Current, option.Current};
}

// The four corners, usable when the device offers all of them in one unit
// that the dialog can show.
bool HasUsableArea(const TSaneScanOptions& options) {
    const TSaneNumberOption* corners[] = {&options.TopLeftX, &options.TopLeftY, &options.BottomRightX,
                                          &options.BottomRightY};
    // The top-left X's unit is the reference that the other three corners must share.
    const TSaneUnit unit = options.TopLeftX.Unit;
    if (unit != TSaneUnit::Millimetre && unit != TSaneUnit::Pixel)
        return false;
    for (const TSaneNumberOption* corner : corners)
        if (!corner->Present || corner->Unit != unit)
            return false;
    // The furthest right and bottom must lie beyond the nearest left and top, or no area of
    // positive size exists.
    return NumberBounds(options.BottomRightX).second > NumberBounds(options.TopLeftX).first &&
           NumberBounds(options.BottomRightY).second > NumberBounds(options.TopLeftY).first;
}

QString ResolutionText(double dotsPerInch) {
    const double whole = std::round(dotsPerInch);
    QString number;
    // Near whole numbers are shown without decimals; others keep at most two, trailing zeros
    // dropped. Example: 299.999 gives "300 dpi", 2.5 gives "2.50", then "2.5 dpi".
    if (Near(dotsPerInch, whole, 0.005)) {
        number = QString::number(qint64(whole));
    } else {
        number = QString::number(dotsPerInch, 'f', 2);
        while (number.endsWith(u'0'))
            number.chop(1);
    }
    return number + QStringLiteral(" dpi");
}

// Fills combo with the option's names in the user's words. Two names that
// read alike (a feeder's "ADF Front" and "ADF Back") keep the device's name
// beside the words, so that they stay apart.
void FillChoices(QComboBox* combo, const TSaneChoiceOption& option, const std::string& wanted,
                 QString (*textOf)(const std::string&)) {
    combo->clear();
    if (!option.Present)
        return;
    QStringList texts;
    for (const std::string& choice : option.Choices) {
        const QString words = textOf(choice);
        // When textOf has no words for a name, the device's own name is shown.
        texts.push_back(words.isEmpty() ? QString::fromStdString(choice) : words);
    }
    for (std::size_t i = 0; i < option.Choices.size(); ++i) {
        const QString name = QString::fromStdString(option.Choices[i]);
        const QString& words = texts[qsizetype(i)];
        // The item's data is always the device's name, which ChosenName reads back, whatever text
        // is shown.
        combo->addItem(texts.count(words) > 1 ? QStringLiteral("%1 (%2)").arg(words, name) : words, name);
    }
    // The wanted name is used only when the device lets the option be set and offers that name;
    // otherwise the device's current choice is selected, and the first item when that is not found
    // either.
    const bool wantedOffered = option.Settable && std::find(option.Choices.begin(), option.Choices.end(),
                                                            wanted) != option.Choices.end();
    const int index = combo->findData(QString::fromStdString(wantedOffered ? wanted : option.Current));
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// Reads the device's name stored in the item data, not the shown words.
std::string ChosenName(const QComboBox* combo) {
    return combo->currentData().toString().toStdString();
}

} // namespace

std::vector<double> ResolutionChoices(const TSaneNumberOption& resolution) {
    if (!resolution.Present)
        return {};
    std::vector<double> values;
    // For a range, the device's current value is always added, so the list is never empty and the
    // current setting can stay selected.
    if (resolution.IsRange) {
        const auto [low, high] = NumberBounds(resolution);
        for (const double value : UsualResolutions)
            if (value >= low - ResolutionTolerance && value <= high + ResolutionTolerance &&
                OnQuantum(value, resolution))
                values.push_back(value);
        values.push_back(resolution.Current);
    } else {
        values = resolution.Values;
    }
    if (values.empty())
        values.push_back(resolution.Current);
    // Sorting, then merging neighbours within the tolerance, keeps the first of each near-equal
    // run. Example: range 100 to 600 with quantum 1 and current 300 gives 100, 150, 200, 240, 300,
    // 400, 600, the second 300 merged away.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end(),
                             [](double a, double b) { return Near(a, b, ResolutionTolerance); }),
                 values.end());
    return values;
}

// Matches the four names case-insensitively; any other name gives an empty text, so FillChoices
// shows the device's name.
QString ModeText(const std::string& name) {
    using namespace text::scanner;
    static const std::pair<const char*, TTextId> known[] = {
        {"Color", ModeColor}, {"Gray", ModeGray}, {"Lineart", ModeLineart}, {"Halftone", ModeHalftone}};
    const QString spelt = QString::fromStdString(name);
    for (const auto& [sane, words] : known)
        if (spelt.compare(QLatin1String(sane), Qt::CaseInsensitive) == 0)
            return T(words);
    return {};
}

QString SourceText(const std::string& name) {
    using namespace text::scanner;
    const QString spelt = QString::fromStdString(name);
    const auto contains = [&](const char* word) {
        return spelt.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    // "ADF Duplex" is a feeder too, so both sides are asked first.
    if (contains("Duplex"))
        return T(SourceDuplex);
    // Checked in this order because a name can contain several words; anything with "Duplex" is
    // the duplex source even if it also says "ADF".
    if (contains("ADF") || contains("Feeder"))
        return T(SourceFeeder);
    if (contains("Transparency") || contains("TMA") || contains("Film"))
        return T(SourceTransparency);
    // Only the exact name, case aside, counts as the flatbed.
    if (spelt.compare(QLatin1String("Flatbed"), Qt::CaseInsensitive) == 0)
        return T(SourceFlatbed);
    return {};
}

TAcquireForm::TAcquireForm(const platform::TSaneDeviceInfo& device, const TSaneScanOptions& options,
                           const TTwainScanSettings& initial, TReload reload, QWidget* parent)
    : QDialog(parent), Options(options), Reload(std::move(reload)) {
    using namespace text::scanner;
    setObjectName(QStringLiteral("AcquireForm"));
    setWindowTitle(FormatText(T(AcquireCaption), ScannerDisplayName(device)));

    const auto makeCombo = [this](const char* name) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(name));
        // Mode and source names come from the device and may be long.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return combo;
    };
    cbMode = makeCombo("cbMode");
    cbResolution = makeCombo("cbResolution");
    cbSource = makeCombo("cbSource");
    sePages = new QSpinBox(this);
    sePages->setObjectName(QStringLiteral("sePages"));
    sePages->setRange(0, MaximumPages);
    sePages->setSpecialValueText(T(AllPages));
    // A stored limit outside 0 to 999 is clamped; 0 means all pages.
    sePages->setValue(std::clamp(initial.PageLimit, 0, MaximumPages));

    form = new QFormLayout;
    form->addRow(T(Mode), cbMode);
    form->addRow(T(Resolution), cbResolution);
    form->addRow(T(Source), cbSource);
    form->addRow(T(Pages), sePages);

    gbArea = new QGroupBox(T(ScanArea), this);
    cbArea = new QComboBox(gbArea);
    cbArea->setObjectName(QStringLiteral("cbArea"));
    cbArea->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const auto makeSpin = [this](const char* name) {
        auto* spin = new QDoubleSpinBox(gbArea);
        spin->setObjectName(QLatin1String(name));
        spin->setAccelerated(true);
        return spin;
    };
    seLeft = makeSpin("seLeft");
    seTop = makeSpin("seTop");
    seWidth = makeSpin("seWidth");
    seHeight = makeSpin("seHeight");
    auto* grid = new QGridLayout(gbArea);
    grid->addWidget(cbArea, 0, 0, 1, 4);
    grid->addWidget(new QLabel(T(AreaLeft), gbArea), 1, 0);
    grid->addWidget(seLeft, 1, 1);
    grid->addWidget(new QLabel(T(AreaTop), gbArea), 1, 2);
    grid->addWidget(seTop, 1, 3);
    grid->addWidget(new QLabel(T(text::common::Width), gbArea), 2, 0);
    grid->addWidget(seWidth, 2, 1);
    grid->addWidget(new QLabel(T(text::common::Height), gbArea), 2, 2);
    grid->addWidget(seHeight, 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(T(ScanButton));
    buttons->button(QDialogButtonBox::Cancel)->setText(T(text::common::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gbArea);
    layout->addWidget(buttons);
    // The dialog follows the layout's size as rows and the area box are hidden or shown.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // First filled from the initial settings against the options the device gave.
    ShowOptions(initial, NoAreaChoice);
    // If a settable mode or source was chosen that the device is not using, the device is reloaded
    // with it so that resolution and area bounds belong to that choice; a refused reload clears
    // the wished mode and source so the combos show what the device uses.
    if (ShowsOtherThanDevice()) {
        TTwainScanSettings wanted = initial;
        if (!ReloadDevice(ChosenSettings())) {
            // The device keeps its own mode and source; show those.
            wanted.Mode.clear();
            wanted.Source.clear();
        }
        ShowOptions(wanted, NoAreaChoice);
    }

    // Connected only after the initial fill, so building the dialog calls no handler.
    connect(cbMode, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(cbMode, ModeIndex); });
    connect(cbSource, &QComboBox::currentIndexChanged, this,
            [this] { ChoiceChanged(cbSource, SourceIndex); });
    connect(cbArea, &QComboBox::currentIndexChanged, this, &TAcquireForm::AreaChoiceChanged);
    for (QDoubleSpinBox* spin : {seLeft, seTop, seWidth, seHeight})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &TAcquireForm::AreaEdited);
}

TTwainScanSettings TAcquireForm::ChosenSettings() const {
    TTwainScanSettings settings;
    // Only settable options are filled in; the others stay at the settings' defaults.
    if (cbMode->count() > 0 && Options.Mode.Settable)
        settings.Mode = ChosenName(cbMode);
    if (cbSource->count() > 0 && Options.Source.Settable)
        settings.Source = ChosenName(cbSource);
    if (cbResolution->count() > 0 && Options.Resolution.Settable)
        settings.Resolution = cbResolution->currentData().toDouble();
    // A page limit is only given for a source whose name marks a feeder.
    if (cbSource->count() > 0 && IsFeederSourceName(ChosenName(cbSource)))
        settings.PageLimit = sePages->value();
    if (AreaShown && AreaSettable) {
        settings.HasArea = true;
        if (AreaChoice() == WholeAreaChoice) {
            // Exactly the device's limits, which the spin boxes show rounded.
            settings.Left = Bounds.MinLeft;
            settings.Top = Bounds.MinTop;
            settings.Right = Bounds.MaxRight;
            settings.Bottom = Bounds.MaxBottom;
        } else {
            // Each edge is clamped into its own device bounds; right and bottom are the shown
            // corner plus the shown size.
            settings.Left = std::clamp(seLeft->value(), Bounds.MinLeft, Bounds.MaxLeft);
            settings.Top = std::clamp(seTop->value(), Bounds.MinTop, Bounds.MaxTop);
            settings.Right = std::clamp(seLeft->value() + seWidth->value(), Bounds.MinRight, Bounds.MaxRight);
            settings.Bottom =
                std::clamp(seTop->value() + seHeight->value(), Bounds.MinBottom, Bounds.MaxBottom);
        }
    }
    return settings;
}

void TAcquireForm::ShowOptions(const TTwainScanSettings& wanted, int areaChoice) {
    // Clearing and refilling the combos fires their change signals; Updating makes the handlers
    // return at once, and the rollback restores its earlier value on exit.
    QScopedValueRollback updating(Updating, true);

    FillChoices(cbMode, Options.Mode, wanted.Mode, ModeText);
    form->setRowVisible(cbMode, cbMode->count() > 0);
    cbMode->setEnabled(Options.Mode.Settable);
    // Remembered so that ChoiceChanged can put the combo back when the device refuses a new
    // choice.
    ModeIndex = cbMode->currentIndex();

    FillChoices(cbSource, Options.Source, wanted.Source, SourceText);
    form->setRowVisible(cbSource, cbSource->count() > 0);
    cbSource->setEnabled(Options.Source.Settable);
    SourceIndex = cbSource->currentIndex();

    cbResolution->clear();
    const std::vector<double> resolutions = ResolutionChoices(Options.Resolution);
    // The device's current resolution is the target when it cannot be set or none is wanted.
    const double target =
        Options.Resolution.Settable && wanted.Resolution > 0 ? wanted.Resolution : Options.Resolution.Current;
    int nearest = -1;
    for (const double value : resolutions) {
        cbResolution->addItem(ResolutionText(value), value);
        // Picks the closest value, the first on a tie. Example: values 150, 300, 600 and target
        // 250 select 300. With no values the index stays -1 and the row is hidden.
        if (nearest < 0 || std::abs(value - target) < std::abs(resolutions[std::size_t(nearest)] - target))
            nearest = cbResolution->count() - 1;
    }
    cbResolution->setCurrentIndex(nearest);
    form->setRowVisible(cbResolution, cbResolution->count() > 0);
    cbResolution->setEnabled(Options.Resolution.Settable);

    UpdatePagesRow();
    ShowArea(wanted, areaChoice);
}

void TAcquireForm::ShowArea(const TTwainScanSettings& wanted, int areaChoice) {
    AreaShown = HasUsableArea(Options);
    gbArea->setVisible(AreaShown);
    if (!AreaShown) {
        AreaSettable = false;
        return;
    }
    AreaSettable = Options.TopLeftX.Settable && Options.TopLeftY.Settable && Options.BottomRightX.Settable &&
                   Options.BottomRightY.Settable;
    // Millimetres step by 0.1 with one decimal, pixels by 1 with none.
    Bounds.Millimetres = Options.TopLeftX.Unit == TSaneUnit::Millimetre;
    Bounds.Step = Bounds.Millimetres ? 0.1 : 1;
    std::tie(Bounds.MinLeft, Bounds.MaxLeft) = NumberBounds(Options.TopLeftX);
    std::tie(Bounds.MinTop, Bounds.MaxTop) = NumberBounds(Options.TopLeftY);
    std::tie(Bounds.MinRight, Bounds.MaxRight) = NumberBounds(Options.BottomRightX);
    std::tie(Bounds.MinBottom, Bounds.MaxBottom) = NumberBounds(Options.BottomRightY);

    for (QDoubleSpinBox* spin : {seLeft, seTop, seWidth, seHeight}) {
        spin->setDecimals(Bounds.Millimetres ? 1 : 0);
        spin->setSuffix(Bounds.Millimetres ? QStringLiteral(" mm") : QStringLiteral(" px"));
        spin->setEnabled(AreaSettable);
    }
    // A corner leaves room for the smallest area to its right and below.
    seLeft->setRange(Bounds.MinLeft,
                     std::max(Bounds.MinLeft, std::min(Bounds.MaxLeft, Bounds.MaxRight - Bounds.Step)));
    // The outer max keeps the range from inverting when the bounds are narrower than one step.
    // Example: left 0 to 215.9 with right at most 215.9 gives a left range of 0 to 215.8.
    seTop->setRange(Bounds.MinTop,
                    std::max(Bounds.MinTop, std::min(Bounds.MaxTop, Bounds.MaxBottom - Bounds.Step)));

    // Half a step of slack lets a preset fit an area that misses it only by rounding. Example: an
    // area 297.02 mm high still takes a 297 mm A4.
    const double tolerance = Bounds.Step / 2;
    const auto fits = [&](const TAreaPreset& preset) {
        return Bounds.Millimetres && preset.Width <= Bounds.MaxRight - Bounds.MinLeft + tolerance &&
               preset.Height <= Bounds.MaxBottom - Bounds.MinTop + tolerance;
    };
    cbArea->clear();
    cbArea->addItem(T(text::scanner::WholeArea), WholeAreaChoice);
    for (int i = 0; i < int(std::size(AreaPresets)); ++i)
        if (fits(AreaPresets[i]))
            cbArea->addItem(T(AreaPresets[i].Text), i);
    cbArea->addItem(T(text::scanner::CustomArea), CustomAreaChoice);
    cbArea->setEnabled(AreaSettable);

    const auto currentCorner = [](const TSaneNumberOption& corner) { return corner.Current; };
    // Order of choice: a preset still offered, then the wanted area, then the device's current
    // corners, and otherwise the whole area; asking for the whole area skips the middle two.
    if (areaChoice >= 0 && cbArea->findData(areaChoice) >= 0) {
        // Safe to index, since findData found this index among the items and items hold only valid
        // preset indices.
        const TAreaPreset& preset = AreaPresets[areaChoice];
        PutArea(Bounds.MinLeft, Bounds.MinTop, Bounds.MinLeft + preset.Width, Bounds.MinTop + preset.Height);
    } else if (areaChoice != WholeAreaChoice && wanted.HasArea && AreaSettable &&
               wanted.Right > wanted.Left && wanted.Bottom > wanted.Top) {
        PutArea(wanted.Left, wanted.Top, wanted.Right, wanted.Bottom);
    } else if (areaChoice != WholeAreaChoice &&
               currentCorner(Options.BottomRightX) > currentCorner(Options.TopLeftX) &&
               currentCorner(Options.BottomRightY) > currentCorner(Options.TopLeftY)) {
        PutArea(Options.TopLeftX.Current, Options.TopLeftY.Current, Options.BottomRightX.Current,
                Options.BottomRightY.Current);
    } else {
        PutArea(Bounds.MinLeft, Bounds.MinTop, Bounds.MaxRight, Bounds.MaxBottom);
    }
    // The combo then names what the spin boxes hold, preferring the choice that was asked for.
    SelectAreaChoice(MatchingAreaChoice(areaChoice));
}

void TAcquireForm::UpdatePagesRow() {
    form->setRowVisible(sePages, cbSource->count() > 0 && IsFeederSourceName(ChosenName(cbSource)));
}

// True when a settable mode or source shows a name other than the device's current one.
bool TAcquireForm::ShowsOtherThanDevice() const {
    return (cbMode->count() > 0 && Options.Mode.Settable && ChosenName(cbMode) != Options.Mode.Current) ||
           (cbSource->count() > 0 && Options.Source.Settable &&
            ChosenName(cbSource) != Options.Source.Current);
}

bool TAcquireForm::ReloadDevice(const TTwainScanSettings& wanted) {
    // Without a reload callback every change is taken as accepted and the options stay as they
    // are.
    if (!Reload)
        return true;
    // The callback works on a copy, so a refusal leaves Options untouched.
    TSaneScanOptions reloaded = Options;
    bool accepted = false;
    {
        // The device may take a while, and the dialog's controls must not
        // start another change meanwhile.
        QScopedValueRollback updating(Updating, true);
        accepted = Reload(wanted, reloaded);
    }
    if (accepted)
        Options = std::move(reloaded);
    return accepted;
}

void TAcquireForm::ChoiceChanged(QComboBox* combo, int& shownIndex) {
    if (Updating)
        return;
    const TTwainScanSettings wanted = ChosenSettings();
    // Taken before the reload because ShowOptions rebuilds the area combo.
    const int areaChoice = AreaChoice();
    if (!ReloadDevice(wanted)) {
        // Restoring the old index would fire this handler again; Updating stops that.
        QScopedValueRollback updating(Updating, true);
        combo->setCurrentIndex(shownIndex);
        UpdatePagesRow();
        return;
    }
    // A new choice may change resolutions, sources and area bounds, so everything is filled again
    // for the new options.
    ShowOptions(wanted, areaChoice);
}

int TAcquireForm::AreaChoice() const {
    return cbArea->count() > 0 ? cbArea->currentData().toInt() : CustomAreaChoice;
}

void TAcquireForm::SelectAreaChoice(int choice) {
    // A choice not among the items gives index -1, which leaves no item selected.
    cbArea->setCurrentIndex(cbArea->findData(choice));
}

void TAcquireForm::AreaChoiceChanged() {
    if (Updating)
        return;
    // Set so that PutArea's spin box changes do not reach AreaEdited and relabel the area.
    QScopedValueRollback updating(Updating, true);
    const int choice = AreaChoice();
    if (choice == WholeAreaChoice) {
        PutArea(Bounds.MinLeft, Bounds.MinTop, Bounds.MaxRight, Bounds.MaxBottom);
    } else if (choice >= 0) {
        const TAreaPreset& preset = AreaPresets[choice];
        PutArea(Bounds.MinLeft, Bounds.MinTop, Bounds.MinLeft + preset.Width, Bounds.MinTop + preset.Height);
    }
    // Custom keeps the values for the user to edit.
}

void TAcquireForm::AreaEdited() {
    if (Updating)
        return;
    QScopedValueRollback updating(Updating, true);
    // A moved corner changes how wide and high the area may be, so the size ranges follow before
    // the choice is matched.
    FitSizeToCorner();
    // Edits that land on the whole area or a preset select it; anything else becomes Custom.
    SelectAreaChoice(MatchingAreaChoice(AreaChoice()));
}

void TAcquireForm::PutArea(double left, double top, double right, double bottom) {
    seLeft->setValue(left);
    seTop->setValue(top);
    // The size ranges must belong to the new corner before the sizes are set, or a size could be
    // clamped to the old corner's range.
    FitSizeToCorner();
    // From the corner as shown, so that the far edge stays where it was meant.
    seWidth->setValue(right - seLeft->value());
    seHeight->setValue(bottom - seTop->value());
}

void TAcquireForm::FitSizeToCorner() {
    const double left = seLeft->value();
    const double top = seTop->value();
    // The right edge, corner plus width, is kept within the device's right bounds, and the width
    // never drops below one step. Example: right bounds 0 to 215.9 with left 10 give widths 0.1 to
    // 205.9.
    seWidth->setRange(std::max(Bounds.Step, Bounds.MinRight - left),
                      std::max(Bounds.Step, Bounds.MaxRight - left));
    seHeight->setRange(std::max(Bounds.Step, Bounds.MinBottom - top),
                       std::max(Bounds.Step, Bounds.MaxBottom - top));
}

int TAcquireForm::MatchingAreaChoice(int preferred) const {
    // The spin boxes round to their step, the device's limits do not.
    const double tolerance = Bounds.Step * 0.51;
    const double left = seLeft->value();
    const double top = seTop->value();
    const double width = seWidth->value();
    const double height = seHeight->value();
    const auto matches = [&](int choice) {
        // The whole area and every preset start at the device's nearest corner, so any other
        // corner matches nothing.
        if (!Near(left, Bounds.MinLeft, tolerance) || !Near(top, Bounds.MinTop, tolerance))
            return false;
        if (choice == WholeAreaChoice)
            return Near(left + width, Bounds.MaxRight, tolerance) &&
                   Near(top + height, Bounds.MaxBottom, tolerance);
        if (choice >= 0)
            return Near(width, AreaPresets[choice].Width, tolerance) &&
                   Near(height, AreaPresets[choice].Height, tolerance);
        return false;
    };
    // The preferred choice wins when several match, for example a preset exactly as large as the
    // whole area; otherwise items are tried in combo order.
    if (cbArea->findData(preferred) >= 0 && matches(preferred))
        return preferred;
    for (int i = 0; i < cbArea->count(); ++i)
        if (const int choice = cbArea->itemData(i).toInt(); matches(choice))
            return choice;
    return CustomAreaChoice;
}
