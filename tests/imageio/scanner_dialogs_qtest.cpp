// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner windows against devices made by hand: what the acquire dialog
// offers and hands back, how Select Source keeps the user's row, how the
// progress window passes on Cancel and which box reports which problem.

#include "SandboxedTestMain.h"

#include "imageio/AcquireForm.h"
#include "imageio/ScanProgressForm.h"
#include "imageio/ScannerDialogs.h"
#include "imageio/SelectSourceForm.h"
#include "lang/LanguageUnit.h"
#include "lang/TextIds.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::TSaneChoiceOption;
using platform::TSaneDeviceInfo;
using platform::TSaneNumberOption;
using platform::TSaneScanOptions;
using platform::TSaneUnit;
using platform::TTwainProblem;
using platform::TTwainScanSettings;

// Registering these types with the meta-type system lets them travel inside QVariant, which
// QTest::addColumn and QFETCH need for the data-driven tests below.
Q_DECLARE_METATYPE(TTwainProblem)
Q_DECLARE_METATYPE(TMessageBoxKind)
Q_DECLARE_METATYPE(TSaneNumberOption)
Q_DECLARE_METATYPE(TTwainScanSettings)

namespace {

// Folder of the language files, fixed at build time; the trailing slash lets a file name be
// appended directly.
const QString DataFolder = QStringLiteral(HUEBROOK_DATA_DIR "/Language/");

// Builds a present, settable range option with the given limits, step and current value. The unit
// defaults to dpi so the resolution rows need only four numbers, while the scan-area corners pass
// millimetres or pixels.
TSaneNumberOption Range(double minimum, double maximum, double quantum, double current,
                        TSaneUnit unit = TSaneUnit::Dpi) {
    TSaneNumberOption option;
    option.Present = option.Settable = option.IsRange = true;
    option.Unit = unit;
    option.Minimum = minimum;
    option.Maximum = maximum;
    option.Quantum = quantum;
    option.Current = current;
    return option;
}

// Builds a list option: IsRange stays at its default and the allowed values come from Values. The
// resolution rows expect such a list to come back sorted and without duplicates, as {600, 75, 150,
// 300, 150} gives {75, 150, 300, 600}.
TSaneNumberOption List(std::vector<double> values, double current) {
    TSaneNumberOption option;
    option.Present = option.Settable = true;
    option.Unit = TSaneUnit::Dpi;
    option.Values = std::move(values);
    option.Current = current;
    return option;
}

// Builds a present, settable choice option; the current name is not checked against the list, so a
// test can set any starting value.
TSaneChoiceOption Choice(std::vector<std::string> choices, std::string current) {
    TSaneChoiceOption option;
    option.Present = option.Settable = true;
    option.Choices = std::move(choices);
    option.Current = std::move(current);
    return option;
}

// The width of the bed as a device gives it in fixed point: a hair over the
// 215.9 that the spin boxes show.
constexpr double BedWidth = 215.900009;
// Flatbed length and feeder length in millimetres; ShowSource picks one of them for the Y corners
// by the current source.
constexpr double BedLength = 297;
constexpr double FeederLength = 355.6;

// A scanner with a flatbed and a feeder whose pages may be longer, that
// scans up to 1200 dpi on the flatbed and 600 dpi from the feeder. It takes
// every mode and source it offers except those named in Refused.
struct TFakeScanner {
    // The fake device's present state; Reload changes it and copies it out to the form.
    TSaneScanOptions Options;
    // Mode or source names that Reload refuses, returning false before anything in Options
    // changes.
    std::vector<std::string> Refused;
    // Every settings value Reload was called with, in order, so tests can count how often the form
    // asked the device.
    std::vector<TTwainScanSettings> Asked;

    // Resolution is not yet present here, so the first ShowSource starts it at 150 dpi.
    TFakeScanner() {
        Options.Mode = Choice({"Color", "Gray", "Lineart"}, "Color");
        Options.Source = Choice({"Flatbed", "ADF", "ADF Duplex"}, "Flatbed");
        ShowSource();
    }

    // Rebuilds resolution and corner ranges from the current source; any source other than
    // "Flatbed" counts as a feeder. The current resolution is kept but capped: 1200 dpi on the
    // flatbed becomes min(1200, 600) = 600 after a switch to "ADF". The width is always BedWidth,
    // the length 297 or 355.6, and the corners are reset to the whole area.
    void ShowSource() {
        const bool feeder = Options.Source.Current != "Flatbed";
        const double resolution = Options.Resolution.Present ? Options.Resolution.Current : 150;
        Options.Resolution = Range(50, feeder ? 600 : 1200, 0, std::min(resolution, feeder ? 600.0 : 1200.0));
        const double length = feeder ? FeederLength : BedLength;
        Options.TopLeftX = Range(0, BedWidth, 0, 0, TSaneUnit::Millimetre);
        Options.TopLeftY = Range(0, length, 0, 0, TSaneUnit::Millimetre);
        Options.BottomRightX = Range(0, BedWidth, 0, BedWidth, TSaneUnit::Millimetre);
        Options.BottomRightY = Range(0, length, 0, length, TSaneUnit::Millimetre);
    }

    // The callback captures this, so the scanner must outlive any form holding it. An empty Mode
    // or Source keeps the device's current one; on success the new options are written to the
    // caller's out-parameter, on refusal it is left as it was.
    TAcquireForm::TReload Reload() {
        return [this](const TTwainScanSettings& settings, TSaneScanOptions& options) {
            Asked.push_back(settings);
            for (const std::string& name : Refused)
                if (settings.Mode == name || settings.Source == name)
                    return false;
            if (!settings.Mode.empty())
                Options.Mode.Current = settings.Mode;
            if (!settings.Source.empty())
                Options.Source.Current = settings.Source;
            ShowSource();
            options = Options;
            return true;
        };
    }
};

// The first field is the name the Select Source tests look for as "test:0"; the second and third
// make up the window title.
const TSaneDeviceInfo TestDevice{"test:0", "Noname", "frontend-tester", "virtual device"};

// Chooses by item data, not text, because the shown text may be translated, such as "Black and
// white" for "Lineart". If no item holds the data, QVERIFY2 records the failure and returns from
// Pick only, leaving the combo as it was.
void Pick(QComboBox* combo, const QVariant& data) {
    const int index = combo->findData(data);
    QVERIFY2(index >= 0, qPrintable(data.toString()));
    combo->setCurrentIndex(index);
}

// Shown texts of all items in order, for comparing the whole list at once.
QStringList ItemTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.push_back(combo->itemText(i));
    return texts;
}

// Item data of all items as numbers; the resolution combo keeps each dpi value as data.
QList<double> ItemNumbers(const QComboBox* combo) {
    QList<double> numbers;
    for (int i = 0; i < combo->count(); ++i)
        numbers.push_back(combo->itemData(i).toDouble());
    return numbers;
}

// Runs act on the modal dialog once its event loop runs, and rejects the
// dialog if act left it open, so that a failing test cannot hang.
void WhenModal(std::function<void(QDialog&)> act) {
    // A zero-time single shot is queued on the event loop, so it fires only once the modal
    // dialog's exec() spins; WhenModal must therefore be called before the blocking call that
    // opens the dialog.
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            // Records a failure if no modal dialog came up, for instance if the call under test
            // returned without showing one.
            QTest::qFail("no modal dialog came up", __FILE__, __LINE__);
            return;
        }
        act(*dialog);
        // Closes a dialog that act left open, so the blocking call under test returns.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Stands in for the user at the message boxes and keeps what each said.
struct TSeenBoxes : TMessageBoxHandler {
    // Always answers yes and keeps the kind and text in two parallel lists, one entry per box
    // shown.
    bool Answer(TMessageBoxKind kind, const QString&, const QString& text) override {
        Kinds.push_back(kind);
        Texts.push_back(text);
        return true;
    }
    QList<TMessageBoxKind> Kinds;
    QStringList Texts;
};

} // namespace

// Data-driven Qt Test slots: each X_data slot fills rows and X runs once per row.
class ScannerDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Every expected English string below depends on this file being loaded; speaksGerman switches
    // languages and loads English again before it compares.
    void initTestCase() { QVERIFY(Language().LoadLanguageFile(DataFolder + QStringLiteral("English.ini"))); }

    // Runs after every test function and fails it if any top-level dialog still exists.
    void cleanup() {
        // A dialog left behind by one test would answer the next one's search.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* window) { return qobject_cast<QDialog*>(window) != nullptr; }),
                 0);
    }

    // The rows show the rule: steps reachable from the minimum by the quantum and lying within the
    // limits are kept, and the current value is added when it is not among them. With 75 to 600 by
    // 75, the steps 75, 150, 300 and 600 qualify, 240 does not, and the current 225 is added. With
    // 30 to 45 only the current 40 remains.
    void resolutionChoices_data() {
        QTest::addColumn<TSaneNumberOption>("option");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("range with a quantum from 50")
            << Range(50, 1200, 25, 300) << QList<double>{50, 75, 100, 150, 200, 300, 400, 600, 800, 1200};
        QTest::newRow("quantum off the usual steps adds the current value")
            << Range(75, 600, 75, 225) << QList<double>{75, 150, 225, 300, 600};
        QTest::newRow("range without a quantum")
            << Range(100, 600, 0, 300) << QList<double>{100, 150, 200, 240, 300, 400, 600};
        // Limits read in fixed point that miss 75 and 300 by a hair still admit them.
        QTest::newRow("fixed-point limits a hair off the steps")
            << Range(74.9999, 300.0001, 0, 150) << QList<double>{75, 100, 150, 200, 240, 300};
        QTest::newRow("range holding no usual step") << Range(30, 45, 1, 40) << QList<double>{40};
        QTest::newRow("list as given, in order")
            << List({600, 75, 150, 300, 150}, 150) << QList<double>{75, 150, 300, 600};
    }

    // Checks that the free function and the form list the same choices, that the form selects the
    // option's current value and that each item's text ends in " dpi". The form gets empty
    // settings and no reload callback.
    void resolutionChoices() {
        QFETCH(TSaneNumberOption, option);
        QFETCH(QList<double>, expected);
        const std::vector<double> choices = ResolutionChoices(option);
        QCOMPARE(QList<double>(choices.begin(), choices.end()), expected);

        TSaneScanOptions options;
        options.Resolution = option;
        TAcquireForm form(TestDevice, options, {}, {});
        QCOMPARE(ItemNumbers(form.cbResolution), expected);
        QCOMPARE(form.cbResolution->currentData().toDouble(), option.Current);
        QVERIFY(form.cbResolution->currentText().endsWith(QStringLiteral(" dpi")));
    }

    // Names the device spells one way are shown in the user's words; two
    // that would read alike keep the device's name to tell them apart.
    void choicesInTheUsersWords() {
        // The mode and source names mix ones the form translates with ones it does not know, such
        // as "Infrared" and "Slide", which it shows as given.
        TSaneScanOptions options;
        options.Mode = Choice({"Color", "Gray", "Lineart", "Halftone", "Infrared"}, "Color");
        options.Source = Choice({"Flatbed", "Automatic Document Feeder", "ADF Duplex", "Transparency Adapter",
                                 "ADF Front", "Slide"},
                                "Flatbed");
        TAcquireForm form(TestDevice, options, {}, {});
        QCOMPARE(
            ItemTexts(form.cbMode),
            (QStringList{QStringLiteral("Color"), QStringLiteral("Gray"), QStringLiteral("Black and white"),
                         QStringLiteral("Halftone"), QStringLiteral("Infrared")}));
        // The shown text is translated, but the item data keeps the device's own name, which is
        // what gets sent back.
        QCOMPARE(form.cbMode->itemData(2).toString(), QStringLiteral("Lineart"));
        // "Automatic Document Feeder" and "ADF Front" would both read "Document feeder", so each
        // keeps the device name in parentheses, while "ADF Duplex" reads differently and needs
        // none.
        QCOMPARE(ItemTexts(form.cbSource),
                 (QStringList{
                     QStringLiteral("Flatbed"), QStringLiteral("Document feeder (Automatic Document Feeder)"),
                     QStringLiteral("Document feeder, both sides"), QStringLiteral("Transparency unit"),
                     QStringLiteral("Document feeder (ADF Front)"), QStringLiteral("Slide")}));
        QCOMPARE(form.windowTitle(), QStringLiteral("Scan from Noname frontend-tester"));
        // The lower-case "adf duplex" shows the match ignores case; the empty name is not a
        // feeder.
        for (const char* feeder : {"ADF", "Automatic Document Feeder", "adf duplex", "ADF Front"})
            QVERIFY2(IsFeederSourceName(feeder), feeder);
        for (const char* other : {"Flatbed", "Transparency Adapter", ""})
            QVERIFY2(!IsFeederSourceName(other), other);
    }

    // Each row gives saved settings and what the form should show for them, plus how often the
    // form should have asked the device.
    void initialValues_data() {
        QTest::addColumn<TTwainScanSettings>("settings");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("resolution");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<double>>("area"); // left, top, width, height as shown
        QTest::addColumn<QString>("areaItem");
        QTest::addColumn<int>("reloads");

        TTwainScanSettings valid;
        valid.Mode = "Gray";
        valid.Resolution = 310;
        valid.Source = "Flatbed";
        valid.HasArea = true;
        valid.Left = 10;
        valid.Top = 20;
        valid.Right = 110;
        valid.Bottom = 170;
        // 310 dpi is not a choice and shows as 300; the area is 110 − 10 = 100 wide and 170 − 20 =
        // 150 high. Gray differs from the device's Color, so the device is told once.
        QTest::newRow("from the settings; a new mode reaches the device first")
            << valid << "Gray" << 300.0 << "Flatbed" << QList<double>{10, 20, 100, 150} << "Custom" << 1;

        TTwainScanSettings strange;
        strange.Mode = "Infrared";
        strange.Resolution = 0;
        strange.Source = "Moon";
        // Names and values the device does not have fall back to its current Color, 150 dpi and
        // Flatbed; with no area the whole 215.9 × 297 bed is shown and nothing is sent to the
        // device.
        QTest::newRow("names the device lacks give its current values")
            << strange << "Color" << 150.0 << "Flatbed" << QList<double>{0, 0, 215.9, 297} << "Whole area"
            << 0;

        TTwainScanSettings feeder;
        feeder.Source = "ADF";
        feeder.Resolution = 1200;
        feeder.HasArea = true;
        feeder.Left = -5;
        feeder.Top = 0;
        feeder.Right = 400;
        feeder.Bottom = 340;
        // The feeder source is sent first, so the feeder's limits apply: 1200 dpi becomes 600,
        // Left −5 is raised to 0, Right 400 is cut to the bed width 215.9, and Bottom 340 fits
        // under the 355.6 feeder length.
        QTest::newRow("the feeder's limits, once the device has been told")
            << feeder << "Color" << 600.0 << "ADF" << QList<double>{0, 0, 215.9, 340} << "Custom" << 1;

        TTwainScanSettings letter;
        letter.HasArea = true;
        letter.Right = 215.9;
        letter.Bottom = 279.4;
        // An area exactly matching a preset selects that preset rather than Custom.
        QTest::newRow("an area that is a preset shows as the preset")
            << letter << "Color" << 150.0 << "Flatbed" << QList<double>{0, 0, 215.9, 279.4}
            << "Letter (216 × 279 mm)" << 0;
    }

    // The form is built from a copy of the scanner's options, and any reload it needs happens
    // inside the constructor, before the checks.
    void initialValues() {
        QFETCH(TTwainScanSettings, settings);
        TFakeScanner scanner;
        TAcquireForm form(TestDevice, scanner.Options, settings, scanner.Reload());
        // QTEST compares against the row's column of that name.
        QTEST(form.cbMode->currentData().toString(), "mode");
        QTEST(form.cbResolution->currentData().toDouble(), "resolution");
        QTEST(form.cbSource->currentData().toString(), "source");
        QFETCH(QList<double>, area);
        QCOMPARE(form.seLeft->value(), area[0]);
        QCOMPARE(form.seTop->value(), area[1]);
        QCOMPARE(form.seWidth->value(), area[2]);
        QCOMPARE(form.seHeight->value(), area[3]);
        QTEST(form.cbArea->currentText(), "areaItem");
        QTEST(int(scanner.Asked.size()), "reloads");
    }

    // Options the device does not let be set show its own values whatever the settings ask, their
    // combos are disabled, the device is never asked and ChosenSettings leaves those fields empty
    // or zero.
    void lockedOptionsShowTheDevicesValues() {
        TFakeScanner scanner;
        scanner.Options.Mode.Settable = false;
        scanner.Options.Resolution.Settable = false;
        TTwainScanSettings settings;
        settings.Mode = "Gray";
        settings.Resolution = 600;
        TAcquireForm form(TestDevice, scanner.Options, settings, scanner.Reload());
        QCOMPARE(form.cbMode->currentData().toString(), QStringLiteral("Color"));
        QVERIFY(!form.cbMode->isEnabled());
        QCOMPARE(form.cbResolution->currentData().toDouble(), 150.0);
        QVERIFY(!form.cbResolution->isEnabled());
        QVERIFY(scanner.Asked.empty());
        // Nothing for the device to be told about what it does not let be set.
        QCOMPARE(form.ChosenSettings().Mode, std::string());
        QCOMPARE(form.ChosenSettings().Resolution, 0.0);
    }

    // The page limit is shown only for a feeder source. A value of 0 displays as "All". The limit
    // is kept when moving between feeder sources, and a flatbed reports 0 whatever the spin box
    // holds.
    void pagesOnlyFromAFeeder() {
        TFakeScanner scanner;
        TTwainScanSettings settings;
        settings.PageLimit = 3;
        TAcquireForm form(TestDevice, scanner.Options, settings, scanner.Reload());
        QVERIFY(!form.sePages->isVisibleTo(&form));
        Pick(form.cbSource, QStringLiteral("ADF"));
        QVERIFY(form.sePages->isVisibleTo(&form));
        QCOMPARE(form.ChosenSettings().PageLimit, 3);
        form.sePages->setValue(0);
        QCOMPARE(form.sePages->text(), QStringLiteral("All"));
        form.sePages->setValue(5);
        Pick(form.cbSource, QStringLiteral("ADF Duplex"));
        QVERIFY(form.sePages->isVisibleTo(&form));
        QCOMPARE(form.ChosenSettings().PageLimit, 5);
        Pick(form.cbSource, QStringLiteral("Flatbed"));
        QVERIFY(!form.sePages->isVisibleTo(&form));
        QCOMPARE(form.ChosenSettings().PageLimit, 0);
    }

    // A preset sets width and height; any manual change turns the area to Custom, and returning to
    // the preset's values selects it again.
    void presetsAndCustomArea() {
        TFakeScanner scanner;
        TAcquireForm form(TestDevice, scanner.Options, {}, scanner.Reload());
        QCOMPARE(form.cbArea->currentText(), QStringLiteral("Whole area"));
        // The device's own limit, not the rounded one the spin boxes show.
        QCOMPARE(form.ChosenSettings().Right, BedWidth);
        QCOMPARE(form.seWidth->suffix(), QStringLiteral(" mm"));

        form.cbArea->setCurrentText(QStringLiteral("A5 (148 × 210 mm)"));
        QCOMPARE(form.seWidth->value(), 148.0);
        QCOMPARE(form.seHeight->value(), 210.0);
        form.seLeft->setValue(20);
        QCOMPARE(form.cbArea->currentText(), QStringLiteral("Custom"));
        TTwainScanSettings chosen = form.ChosenSettings();
        QVERIFY(chosen.HasArea);
        QCOMPARE(chosen.Left, 20.0);
        // Right is Left plus width: 20 + 148 = 168.
        QCOMPARE(chosen.Right, 168.0);
        QCOMPARE(chosen.Bottom, 210.0);
        form.seLeft->setValue(0);
        QCOMPARE(form.cbArea->currentText(), QStringLiteral("A5 (148 × 210 mm)"));

        // A corner moved right takes the width down with it, never past the bed.
        form.cbArea->setCurrentText(QStringLiteral("Whole area"));
        form.seLeft->setValue(100);
        // With the corner at 100 the width can reach at most 215.9 − 100 = 115.9.
        QCOMPARE(form.seWidth->maximum(), 115.9);
        chosen = form.ChosenSettings();
        QVERIFY(chosen.Right <= BedWidth);
        QCOMPARE(form.cbArea->currentText(), QStringLiteral("Custom"));
    }

    // Only presets that fit a 150 × 210 mm area are offered, plus Whole area and Custom.
    void presetsOnlyWhereTheyFit() {
        TSaneScanOptions small;
        small.TopLeftX = Range(0, 150, 0, 0, TSaneUnit::Millimetre);
        small.TopLeftY = Range(0, 210, 0, 0, TSaneUnit::Millimetre);
        small.BottomRightX = Range(0, 150, 0, 150, TSaneUnit::Millimetre);
        small.BottomRightY = Range(0, 210, 0, 210, TSaneUnit::Millimetre);
        TAcquireForm form(TestDevice, small, {}, {});
        QCOMPARE(ItemTexts(form.cbArea),
                 (QStringList{QStringLiteral("Whole area"), QStringLiteral("A5 (148 × 210 mm)"),
                              QStringLiteral("A6 (105 × 148 mm)"), QStringLiteral("10 × 15 cm"),
                              QStringLiteral("13 × 18 cm"), QStringLiteral("Custom")}));

        // Pixels know no paper sizes; a corner missing means no area at all.
        for (TSaneNumberOption* corner :
             {&small.TopLeftX, &small.TopLeftY, &small.BottomRightX, &small.BottomRightY})
            corner->Unit = TSaneUnit::Pixel;
        // The same area in pixels drops every paper preset and shows a px suffix.
        TAcquireForm pixels(TestDevice, small, {}, {});
        QCOMPARE(ItemTexts(pixels.cbArea),
                 (QStringList{QStringLiteral("Whole area"), QStringLiteral("Custom")}));
        QCOMPARE(pixels.seWidth->suffix(), QStringLiteral(" px"));
        // With one corner missing the area box is hidden and no area is sent.
        small.BottomRightY.Present = false;
        TAcquireForm partial(TestDevice, small, {}, {});
        QVERIFY(!partial.gbArea->isVisibleTo(&partial));
        QVERIFY(!partial.ChosenSettings().HasArea);
    }

    // The mode change asks the device once and the resolution change does not, so only two calls
    // are seen. The source request carries the chosen mode along.
    void changingSourceAsksTheDevice() {
        TFakeScanner scanner;
        scanner.Refused = {"ADF Duplex"};
        TAcquireForm form(TestDevice, scanner.Options, {}, scanner.Reload());
        Pick(form.cbMode, QStringLiteral("Gray"));
        Pick(form.cbResolution, 1200.0);
        Pick(form.cbSource, QStringLiteral("ADF"));
        QCOMPARE(scanner.Asked.size(), std::size_t(2));
        QCOMPARE(scanner.Asked.back().Source, std::string("ADF"));
        QCOMPARE(scanner.Asked.back().Mode, std::string("Gray"));
        // The feeder's options: 600 dpi at most, longer pages; the whole area
        // stays the whole area.
        QCOMPARE(form.cbResolution->currentData().toDouble(), 600.0);
        QCOMPARE(form.cbMode->currentData().toString(), QStringLiteral("Gray"));
        QCOMPARE(form.cbArea->currentText(), QStringLiteral("Whole area"));
        QCOMPARE(form.seHeight->value(), FeederLength);
        QCOMPARE(form.DeviceOptions().Source.Current, std::string("ADF"));

        // The device refuses the duplex feeder: the request is counted, the combo goes back to ADF
        // and the form keeps the options it already had.
        Pick(form.cbSource, QStringLiteral("ADF Duplex"));
        QCOMPARE(scanner.Asked.size(), std::size_t(3));
        QCOMPARE(form.cbSource->currentData().toString(), QStringLiteral("ADF"));
        QCOMPARE(form.DeviceOptions().Source.Current, std::string("ADF"));
        QVERIFY(form.sePages->isVisibleTo(&form));
    }

    // Columns that are empty, zero or −1 mean that control is left alone. Each row gives the
    // settings the dialog hands back after Scan.
    void settingsOnScan_data() {
        QTest::addColumn<bool>("bare");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("resolution");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("areaItem");
        QTest::addColumn<TTwainScanSettings>("expected");

        TTwainScanSettings defaults;
        defaults.Mode = "Color";
        defaults.Resolution = 150;
        defaults.Source = "Flatbed";
        defaults.HasArea = true;
        defaults.Right = BedWidth;
        defaults.Bottom = BedLength;
        // Even untouched, every value is reported, and the area uses the device's exact bed width;
        // the starting page limit 9 becomes 0 because the source is the flatbed.
        QTest::newRow("untouched") << false << "" << 0.0 << "" << -1 << "" << defaults;

        TTwainScanSettings a5 = defaults;
        a5.Mode = "Lineart";
        a5.Resolution = 300;
        a5.Right = 148;
        a5.Bottom = 210;
        QTest::newRow("line art at 300 dpi on A5")
            << false << "Lineart" << 300.0 << "" << -1 << "A5 (148 × 210 mm)" << a5;

        TTwainScanSettings feeder = defaults;
        feeder.Source = "ADF Duplex";
        feeder.Bottom = FeederLength;
        feeder.PageLimit = 4;
        // Four pages from the duplex feeder replace the starting limit 9, and the bottom follows
        // the feeder's length.
        QTest::newRow("four pages from the feeder")
            << false << "" << 0.0 << "ADF Duplex" << 4 << "" << feeder;

        // With no options at all, the settings come back equal to a default-constructed
        // TTwainScanSettings.
        QTest::newRow("a device without options")
            << true << "" << 0.0 << "" << -1 << "" << TTwainScanSettings{};
    }

    // The action is queued before AskScanSettings, which blocks in the dialog's loop, so capturing
    // the locals by reference is fine while it runs. The OK button is labelled Scan; clicking it
    // makes AskScanSettings return true and write the chosen values into settings.
    void settingsOnScan() {
        QFETCH(bool, bare);
        QFETCH(QString, mode);
        QFETCH(double, resolution);
        QFETCH(QString, source);
        QFETCH(int, pages);
        QFETCH(QString, areaItem);
        QFETCH(TTwainScanSettings, expected);
        TFakeScanner scanner;
        TSaneScanOptions options = bare ? TSaneScanOptions{} : scanner.Options;
        TTwainScanSettings settings;
        settings.PageLimit = 9;
        WhenModal([&](QDialog& dialog) {
            auto* found = qobject_cast<TAcquireForm*>(&dialog);
            QVERIFY(found != nullptr);
            TAcquireForm& form = *found;
            if (!mode.isEmpty())
                Pick(form.cbMode, mode);
            if (resolution > 0)
                Pick(form.cbResolution, resolution);
            if (!source.isEmpty())
                Pick(form.cbSource, source);
            if (pages >= 0)
                form.sePages->setValue(pages);
            if (!areaItem.isEmpty())
                form.cbArea->setCurrentText(areaItem);
            auto* scan = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            QCOMPARE(scan->text(), QStringLiteral("&Scan"));
            scan->click();
        });
        TScannerWindows windows;
        QVERIFY(windows.AskScanSettings(nullptr, TestDevice, options, settings, scanner.Reload()));
        QCOMPARE(settings.Mode, expected.Mode);
        QCOMPARE(settings.Resolution, expected.Resolution);
        QCOMPARE(settings.Source, expected.Source);
        QCOMPARE(settings.HasArea, expected.HasArea);
        QCOMPARE(settings.Left, expected.Left);
        QCOMPARE(settings.Top, expected.Top);
        QCOMPARE(settings.Right, expected.Right);
        QCOMPARE(settings.Bottom, expected.Bottom);
        QCOMPARE(settings.PageLimit, expected.PageLimit);
    }

    // Cancel keeps the settings, but the options say what the device now is.
    void cancelKeepsTheSettings() {
        TFakeScanner scanner;
        TSaneScanOptions options = scanner.Options;
        TTwainScanSettings settings;
        settings.Mode = "Gray";
        settings.PageLimit = 7;
        WhenModal([](QDialog& dialog) {
            auto* form = qobject_cast<TAcquireForm*>(&dialog);
            QVERIFY(form != nullptr);
            Pick(form->cbSource, QStringLiteral("ADF"));
            dialog.reject();
        });
        TScannerWindows windows;
        QVERIFY(!windows.AskScanSettings(nullptr, TestDevice, options, settings, scanner.Reload()));
        QCOMPARE(settings.Mode, std::string("Gray"));
        QCOMPARE(settings.Source, std::string());
        QCOMPARE(settings.PageLimit, 7);
        QCOMPARE(options.Source.Current, std::string("ADF"));
        QCOMPARE(options.BottomRightY.Maximum, FeederLength);
    }

    // The current row is the one whose name matches chosen. Columns are vendor and model, type,
    // and name; a device with no vendor or model shows its name in the first column.
    void selectSourceKeepsTheChosenRow() {
        std::vector<TSaneDeviceInfo> devices{
            {"a:0", "Acme", "One", "flatbed scanner"}, TestDevice, {"c:2", "", "", "sheetfed scanner"}};
        std::string chosen = "test:0";
        WhenModal([](QDialog& dialog) {
            auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lvDevices"));
            QCOMPARE(list->topLevelItemCount(), 3);
            QTreeWidgetItem* row = list->currentItem();
            QCOMPARE(row->text(0), QStringLiteral("Noname frontend-tester"));
            QCOMPARE(row->text(1), QStringLiteral("virtual device"));
            QCOMPARE(row->text(2), QStringLiteral("test:0"));
            QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("c:2"));
            // A double click chooses the row.
            QTreeWidgetItem* last = list->topLevelItem(2);
            // A single click first makes the row current; the double click then chooses it and
            // closes the dialog.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(last).center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(last).center());
        });
        TScannerWindows windows;
        QVERIFY(windows.ChooseSource(nullptr, devices, chosen, {}));
        QCOMPARE(chosen, std::string("c:2"));

        // A default that is gone selects the first row; Cancel keeps the default.
        chosen = "gone:9";
        WhenModal([](QDialog& dialog) {
            auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lvDevices"));
            QCOMPARE(list->currentItem(), list->topLevelItem(0));
            // Select is enabled because there are rows; Search again is disabled because no search
            // callback was given.
            QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("btSelect"))->isEnabled());
            QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("btSearchAgain"))->isEnabled());
            dialog.reject();
        });
        QVERIFY(!windows.ChooseSource(nullptr, devices, chosen, {}));
        QCOMPARE(chosen, std::string("gone:9"));
    }

    // With no devices, a label replaces the list and Select is disabled. Each search replaces the
    // list, keeps the current row by device name even when its position changes, and writes the
    // found devices back into the caller's vector, while Cancel leaves chosen empty.
    void selectSourceSearchesAgain() {
        std::vector<TSaneDeviceInfo> devices;
        std::string chosen;
        int searches = 0;
        const auto searchAgain = [&searches] {
            ++searches;
            // The second search finds the same scanners in another order.
            return searches == 1
                       ? std::vector<TSaneDeviceInfo>{{"a:0", "Acme", "One", "flatbed scanner"}, TestDevice}
                       : std::vector<TSaneDeviceInfo>{TestDevice, {"a:0", "Acme", "One", "flatbed scanner"}};
        };
        WhenModal([](QDialog& dialog) {
            auto* select = dialog.findChild<QPushButton*>(QStringLiteral("btSelect"));
            auto* again = dialog.findChild<QPushButton*>(QStringLiteral("btSearchAgain"));
            auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("lvDevices"));
            auto* none = dialog.findChild<QLabel*>(QStringLiteral("lbNoDevices"));
            QVERIFY(!select->isEnabled());
            QVERIFY(none->isVisible());
            QVERIFY(!list->isVisible());
            QVERIFY(none->text().startsWith(QStringLiteral("No scanner was found.")));

            QTest::mouseClick(again, Qt::LeftButton);
            QVERIFY(list->isVisible());
            QCOMPARE(list->topLevelItemCount(), 2);
            QVERIFY(select->isEnabled());
            list->setCurrentItem(list->topLevelItem(1));
            QCOMPARE(list->currentItem()->text(2), QStringLiteral("test:0"));

            QTest::mouseClick(again, Qt::LeftButton);
            QCOMPARE(list->currentItem()->text(2), QStringLiteral("test:0"));
            QCOMPARE(list->indexOfTopLevelItem(list->currentItem()), 0);
            dialog.reject();
        });
        TScannerWindows windows;
        QVERIFY(!windows.ChooseSource(nullptr, devices, chosen, searchAgain));
        QCOMPARE(searches, 2);
        QCOMPARE(devices.size(), std::size_t(2));
        QCOMPARE(devices.front().Name, std::string("test:0"));
        QVERIFY(chosen.empty());
    }

    // The progress window is a visible, non-modal top-level window parented to the given widget.
    // The page fraction is scaled to 0–1000 steps, so 0.25 shows 250, and a negative fraction or a
    // search gives a busy bar with maximum 0.
    void progressPassesOnCancel() {
        QWidget parent;
        parent.resize(600, 400);
        parent.show();
        TScannerWindows windows;
        std::unique_ptr<platform::TTwainProgress> progress = windows.CreateProgress(&parent);
        QWidget* window = progress->Window();
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QVERIFY(!window->isModal());
        QCOMPARE(window->objectName(), QStringLiteral("ScanProgress"));
        auto* state = window->findChild<QLabel*>(QStringLiteral("lbState"));
        auto* bar = window->findChild<QProgressBar*>(QStringLiteral("pbPage"));
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("btCancel"));

        progress->ShowSearching();
        QCOMPARE(state->text(), QStringLiteral("Looking for scanners…"));
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(!cancel->isVisible());
        // Nothing to stop while devices are searched for.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->close());
        QVERIFY(!progress->CancelRequested());

        progress->ShowPage(2, 0.25);
        QCOMPARE(state->text(), QStringLiteral("Scanning page 2…"));
        QCOMPARE(bar->maximum(), 1000);
        QCOMPARE(bar->value(), 250);
        progress->ShowPage(2, -1);
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(cancel->isVisible());
        // After Cancel, the state text stays on Stopping and later page updates do not overwrite
        // it; the window stays open.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(progress->CancelRequested());
        QCOMPARE(state->text(), QStringLiteral("Stopping…"));
        progress->ShowPage(2, 0.5);
        QCOMPARE(state->text(), QStringLiteral("Stopping…"));
        QVERIFY(window->isVisible());

        // Escape and the close button stop as well; the window stays until
        // the layer lets go of it.
        for (const bool byEscape : {true, false}) {
            auto another = windows.CreateProgress(&parent);
            another->ShowPage(1, 0);
            if (byEscape)
                QTest::keyClick(another->Window(), Qt::Key_Escape);
            else
                QVERIFY(!another->Window()->close());
            QVERIFY(another->CancelRequested());
            QVERIFY(another->Window()->isVisible());
        }

        // Destroying the progress handle deletes its window, which the guarded pointer sees as
        // null.
        const QPointer<QWidget> watched = window;
        progress.reset();
        QVERIFY(watched.isNull());
    }

    // The parent may go first, taking the window along; the handle must
    // neither free it twice nor let the layer wait for a Cancel that cannot come.
    void progressOutlivingItsParent() {
        auto parent = std::make_unique<QWidget>();
        auto progress = TScannerWindows().CreateProgress(parent.get());
        progress->ShowPage(1, 0.1);
        parent.reset();
        QVERIFY(progress->Window() == nullptr);
        QVERIFY(progress->CancelRequested());
        progress->ShowSearching();
    }

    // For OpenFailed the detail is the device name, a newline and the device's message; an empty
    // message ends the sentence with a period instead. A detail of only whitespace counts as no
    // words. NoDevices and FeederEmpty are informational, the rest are errors.
    void reports_data() {
        QTest::addColumn<TTwainProblem>("problem");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<TMessageBoxKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("no devices") << TTwainProblem::NoDevices << "" << TMessageBoxKind::Info
                                    << "No scanner was found. Check that it is switched on and connected; "
                                       "'scanimage -L' lists the scanners SANE can use.";
        QTest::newRow("open failed with words")
            << TTwainProblem::OpenFailed << "test:0\nDevice busy" << TMessageBoxKind::Error
            << "The scanner test:0 could not be opened: Device busy";
        QTest::newRow("open failed without words")
            << TTwainProblem::OpenFailed << "test:0\n"
            << TMessageBoxKind::Error << "The scanner test:0 could not be opened.";
        QTest::newRow("scan failed with words")
            << TTwainProblem::ScanFailed << "Document feeder jammed" << TMessageBoxKind::Error
            << "The scanner reported a problem: Document feeder jammed";
        QTest::newRow("settings refused without words")
            << TTwainProblem::SettingsRefused << " " << TMessageBoxKind::Error
            << "The scanner did not accept the settings.";
        QTest::newRow("feeder empty") << TTwainProblem::FeederEmpty << "" << TMessageBoxKind::Info
                                      << "The document feeder is empty. Put the pages in and scan again.";
        QTest::newRow("no memory") << TTwainProblem::NoMemory << "" << TMessageBoxKind::Error
                                   << "There is not enough memory to complete the operation.";
    }

    // The scoped handler sends message boxes to TSeenBoxes until it goes out of scope; exactly one
    // box must be shown for each problem.
    void reports() {
        QFETCH(TTwainProblem, problem);
        QFETCH(QString, detail);
        TSeenBoxes boxes;
        TScopedMessageBoxHandler answering(boxes);
        TScannerWindows().Report(nullptr, problem, detail);
        QCOMPARE(boxes.Kinds.size(), 1);
        QTEST(boxes.Kinds.front(), "kind");
        QTEST(boxes.Texts.front(), "text");
    }

    // The form lives in its own block so it is destroyed before the language changes back. The
    // report text is built when ScanReportFor is called, so it stays German after English is
    // reloaded. English is loaded before the compare so that a failing compare, which returns at
    // once, still leaves English for the tests that follow.
    void speaksGerman() {
        QVERIFY(Language().LoadLanguageFile(DataFolder + QStringLiteral("Deutsch.ini")));
        TFakeScanner scanner;
        {
            TAcquireForm form(TestDevice, scanner.Options, {}, {});
            QCOMPARE(form.windowTitle(), QStringLiteral("Scannen von Noname frontend-tester"));
            QCOMPARE(ItemTexts(form.cbMode),
                     (QStringList{QStringLiteral("Farbe"), QStringLiteral("Graustufen"),
                                  QStringLiteral("Schwarzweiß")}));
            QCOMPARE(form.cbArea->currentText(), QStringLiteral("Gesamte Fläche"));
        }
        const TScanReport report = ScanReportFor(TTwainProblem::FeederEmpty, {});
        QVERIFY(Language().LoadLanguageFile(DataFolder + QStringLiteral("English.ini")));
        QCOMPARE(report.Text,
                 QStringLiteral(
                     "Der Dokumenteneinzug ist leer. Legen Sie die Seiten ein und scannen Sie erneut."));
    }
};

// Runs the tests through the project's sandboxed main; the .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
HUEBROOK_SANDBOXED_TEST_MAIN(ScannerDialogsTest)
#include "scanner_dialogs_qtest.moc"
