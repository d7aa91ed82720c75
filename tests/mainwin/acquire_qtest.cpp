// SPDX-License-Identifier: GPL-3.0-or-later
// "Acquire..." and "Select Source..." through the main window, against the
// real SANE library and its virtual "test" scanner, which a private
// configuration folder makes the only device there is. A scripted stand-in
// answers the scanner windows; SANE, the device and the pages are real.

#include "engine/DIBImageUnit.h"
#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/MDIParent.h"
#include "platform/Registry.h"
#include "platform/Twain.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <cstdlib>
#include <optional>

#include "RecordingBoxes.h"
#include "SandboxedTestMain.h"

// The virtual scanner's reader thread leaks its buffer when a scan is
// cancelled. Keeping its library loaded past sane_exit lets the leak checker
// name it, and so pass over it alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so"; }

namespace {

constexpr char Feeder[] = "Automatic Document Feeder";

struct TScript {
    std::string Source = "Flatbed";
    std::string Mode = "Color";
    double Resolution = 25;
    // 40 by 30 millimetres: small pages keep the runs fast.
    double Right = 40;
    double Bottom = 30;
    int PageLimit = 0;
    bool AcceptScan = true;
    std::string ChooseName; // empty: Cancel in the list of scanners
    // Cancel once this page is partly read.
    int CancelOnPage = 0;
    // Sent to the main window while this page is read.
    int EscapeOnPage = 0;
};

class TStandInProgress : public platform::TTwainProgress {
public:
    TStandInProgress(const TScript& script, QWidget* mainWindow) : Script(script), MainWindow(mainWindow) {}
    void ShowSearching() override {}
    void ShowPage(int number, double fraction) override {
        if (number == Script.CancelOnPage && fraction > 0)
            Cancel = true;
        if (number == Script.EscapeOnPage && MainWindow) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(MainWindow, &escape);
            Script.EscapeOnPage = 0;
        }
    }
    bool CancelRequested() const override { return Cancel; }
    QWidget* Window() override { return &Own; }

    TScript Script;
    QWidget* MainWindow;
    QWidget Own;
    bool Cancel = false;
};

class TScriptedScanner : public platform::TTwainUserInterface {
public:
    bool ChooseSource(QWidget*, std::vector<platform::TSaneDeviceInfo>& devices, std::string& chosen,
                      const std::function<std::vector<platform::TSaneDeviceInfo>()>&) override {
        ++SourceLists;
        Listed = devices;
        if (Script.ChooseName.empty())
            return false;
        chosen = Script.ChooseName;
        return true;
    }
    bool AskScanSettings(QWidget*, const platform::TSaneDeviceInfo& device, platform::TSaneScanOptions& options,
                         platform::TTwainScanSettings& settings,
                         const std::function<bool(const platform::TTwainScanSettings&, platform::TSaneScanOptions&)>&)
        override {
        AskedDevice = device.Name;
        Options = options;
        Offered = settings;
        if (!Script.AcceptScan)
            return false;
        settings.Source = Script.Source;
        settings.Mode = Script.Mode;
        settings.Resolution = Script.Resolution;
        settings.HasArea = true;
        settings.Left = 0;
        settings.Top = 0;
        settings.Right = Script.Right;
        settings.Bottom = Script.Bottom;
        settings.PageLimit = Script.PageLimit;
        return true;
    }
    std::unique_ptr<platform::TTwainProgress> CreateProgress(QWidget* parent) override {
        auto progress = std::make_unique<TStandInProgress>(Script, parent);
        LastProgress = progress.get();
        return progress;
    }
    void Report(QWidget*, platform::TTwainProblem problem, const QString&) override { Problems.push_back(problem); }

    TScript Script;
    int SourceLists = 0;
    std::vector<platform::TSaneDeviceInfo> Listed;
    std::string AskedDevice;
    platform::TSaneScanOptions Options;
    std::optional<platform::TTwainScanSettings> Offered;
    TStandInProgress* LastProgress = nullptr;
    std::vector<platform::TTwainProblem> Problems;
};

QString Setting(const char* key) {
    return platform::ReadRegString(QString::fromLatin1(platform::TwainSettingsSection), QString::fromLatin1(key),
                                   QString());
}

} // namespace

class AcquireTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir ConfigFolder;
    std::unique_ptr<TfrmMDIParent> Window;
    TScriptedScanner Scanner;
    TRecordingBoxes Boxes;
    TMessageBoxHandler* PreviousBoxes = nullptr;

    void WriteConfig(int devices, bool withBackend = true) {
        QFile dll(ConfigFolder.filePath(QStringLiteral("dll.conf")));
        QVERIFY(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dll.write(withBackend ? "test\n" : "");
        dll.close();
        QFile test(ConfigFolder.filePath(QStringLiteral("test.conf")));
        QVERIFY(test.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A short delay per transfer leaves a large page in flight long
        // enough to be cancelled, and costs little on small ones.
        test.write(QStringLiteral("number_of_devices %1\n"
                                  "mode Color\n"
                                  "depth 8\n"
                                  "test-picture \"Color pattern\"\n"
                                  "read-delay true\n"
                                  "read-delay-duration 1000\n")
                       .arg(devices)
                       .toUtf8());
        test.close();
        // SANE reads its configuration when it starts.
        platform::TWAIN_CloseSourceManager(nullptr);
    }

    int Windows() const { return static_cast<int>(Window->ImageWindows().size()); }

private slots:
    void initTestCase() {
        QVERIFY(ConfigFolder.isValid());
        // Without a trailing colon SANE searches this folder alone, so no
        // backend of the machine is loaded or probes the network.
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(ConfigFolder.path()));
        WriteConfig(1);
        QVERIFY(platform::TWAIN_IsAvailable());
        platform::TWAIN_SelectImageSource(nullptr);
        QVERIFY(dlopen("libsane-test.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr);
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_DATA_DIR));
        PreviousBoxes = SetMessageBoxHandler(&Boxes);
    }

    void cleanupTestCase() {
        SetMessageBoxHandler(PreviousBoxes);
        platform::TWAIN_CloseSourceManager(nullptr);
    }

    void init() {
        Window = std::make_unique<TfrmMDIParent>();
        Window->ShowTechniquesAtStart = false;
        QVERIFY(Window->Initialise());
        Window->show();
        // The window installs its own scanner windows; the script takes their place.
        platform::SetTwainUserInterface(&Scanner);
        Scanner = TScriptedScanner();
        Boxes.Texts.clear();
        platform::SetTwainPageHook(nullptr);
        for (const char* key : {"DefaultSource", "LastDevice"})
            QVERIFY(platform::WriteRegString(QString::fromLatin1(platform::TwainSettingsSection),
                                             QString::fromLatin1(key), QString()));
    }

    void cleanup() {
        platform::SetTwainPageHook(nullptr);
        Window.reset();
        platform::SetTwainUserInterface(nullptr);
    }

    // Every page of a run comes into a window of its own, as a 24-bit
    // picture of the scanned size.
    void pagesOfARunOpenOneWindowEach_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("pageLimit");
        QTest::addColumn<int>("windows");
        QTest::newRow("three pages from the feeder") << QString::fromLatin1(Feeder) << 3 << 3;
        // The virtual feeder holds ten sheets.
        QTest::newRow("all the feeder holds") << QString::fromLatin1(Feeder) << 0 << 10;
        QTest::newRow("flatbed gives one page") << QStringLiteral("Flatbed") << 0 << 1;
    }
    void pagesOfARunOpenOneWindowEach() {
        QFETCH(QString, source);
        QFETCH(int, pageLimit);
        QFETCH(int, windows);
        Scanner.Script.Source = source.toStdString();
        Scanner.Script.PageLimit = pageLimit;
        Window->mnAcquireClick();
        QVERIFY2(Boxes.Texts.isEmpty(), qPrintable(Boxes.Texts.join('\n')));
        QVERIFY(Scanner.Problems.empty());
        QCOMPARE(Windows(), windows);
        for (TfrmMDIChild* child : Window->ImageWindows()) {
            const TDIBImage& image = child->Image();
            QCOMPARE(image.BitCount(), uint16_t{24});
            QVERIFY(qAbs(image.Width() - 40 / 25.4 * 25) <= 1);
            QVERIFY(qAbs(image.Height() - 30 / 25.4 * 25) <= 1);
        }
        // The only device became the default, and the dialog's values are
        // kept for the next time.
        QCOMPARE(Setting("DefaultSource"), QStringLiteral("test:0"));
        QCOMPARE(Setting("LastDevice"), QStringLiteral("test:0"));
        QCOMPARE(Setting("Source"), source);
        QCOMPARE(Setting("Area"), QStringLiteral("0 0 40 30"));
    }

    // A page that is not 24-bit ends the run with the error; the pages
    // before it stay open.
    void grayPageAfterTwoColourPagesEndsTheRun() {
        Scanner.Script.Source = Feeder;
        platform::SetTwainPageHook([](platform::TSaneDevice& device, int number) {
            if (number == 3)
                (void)device.SetMode("Gray");
        });
        Window->mnAcquireClick();
        QCOMPARE(Windows(), 2);
        QCOMPARE(Boxes.Texts, QStringList({Language().GetText(text::common::ErrorNot24Bit)}));
        QVERIFY(Scanner.Problems.empty());
    }

    // Gray scans the user asks for come as 24-bit gray pictures.
    void grayModeGivesAGrayColourPicture() {
        Scanner.Script.Mode = "Gray";
        Window->mnAcquireClick();
        QVERIFY(Boxes.Texts.isEmpty());
        QCOMPARE(Windows(), 1);
        const TDIBImage& image = Window->ImageWindows().front()->Image();
        QCOMPARE(image.BitCount(), uint16_t{24});
        bool sawNonBlack = false;
        for (int32_t y = 0; y < image.Height(); ++y) {
            const uint8_t* pixel = image.Row(y);
            for (int32_t x = 0; x < image.Width(); ++x, pixel += 3) {
                QCOMPARE(pixel[0], pixel[1]);
                QCOMPARE(pixel[1], pixel[2]);
                sawNonBlack = sawNonBlack || pixel[0] != 0;
            }
        }
        QVERIFY(sawNonBlack);
    }

    // Cancel while a large page is partly read leaves no half window, says
    // nothing, and the scanner works again the next time.
    void cancelDuringAPageLeavesNoWindow_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Cancel in the progress window") << false;
        QTest::newRow("Escape in the main window") << true;
    }
    void cancelDuringAPageLeavesNoWindow() {
        QFETCH(bool, byEscape);
        Scanner.Script.Resolution = 300;
        Scanner.Script.Right = 200;
        Scanner.Script.Bottom = 200;
        (byEscape ? Scanner.Script.EscapeOnPage : Scanner.Script.CancelOnPage) = 1;
        Window->mnAcquireClick();
        QCOMPARE(Windows(), 0);
        QVERIFY(Boxes.Texts.isEmpty());
        QVERIFY(Scanner.Problems.empty());

        Scanner.Script = TScript();
        Window->mnAcquireClick();
        QCOMPARE(Windows(), 1);
    }

    // Cancel in the acquire dialog scans nothing and leaves the device free.
    void cancelledDialogScansNothing() {
        Scanner.Script.AcceptScan = false;
        Window->mnAcquireClick();
        QCOMPARE(Windows(), 0);
        QVERIFY(Boxes.Texts.isEmpty());
        // The dialog offered colour first, the kind of page the command wants.
        QVERIFY(Scanner.Offered);
        QCOMPARE(Scanner.Offered->Mode, std::string("Color"));

        Scanner.Script.AcceptScan = true;
        Window->mnAcquireClick();
        QCOMPARE(Windows(), 1);
        // The last values come back as the first offer next time.
        Window->mnAcquireClick();
        QCOMPARE(Scanner.Offered->Resolution, 25.0);
        QCOMPARE(Scanner.Offered->Right, 40.0);
    }

    // With no scanner the layer says so and the command opens nothing.
    void noDeviceOpensNothing() {
        WriteConfig(1, false);
        Window->mnAcquireClick();
        QCOMPARE(Windows(), 0);
        QVERIFY(Boxes.Texts.isEmpty());
        QCOMPARE(Scanner.Problems, std::vector<platform::TTwainProblem>{platform::TTwainProblem::NoDevices});
        WriteConfig(1);
    }

    // The scanner chosen in the list is the one Acquire opens; without a
    // choice among several, Acquire asks.
    void selectSourceChoosesTheScanner() {
        WriteConfig(2);
        Scanner.Script.ChooseName = "test:1";
        Window->mnSelectSourceClick();
        QCOMPARE(Scanner.SourceLists, 1);
        QCOMPARE(Scanner.Listed.size(), std::size_t{2});
        QCOMPARE(Setting("DefaultSource"), QStringLiteral("test:1"));
        Window->mnAcquireClick();
        QCOMPARE(Scanner.SourceLists, 1);
        QCOMPARE(Scanner.AskedDevice, std::string("test:1"));
        QCOMPARE(Windows(), 1);

        QVERIFY(platform::WriteRegString(QString::fromLatin1(platform::TwainSettingsSection),
                                         QStringLiteral("DefaultSource"), QString()));
        Scanner.Script.ChooseName.clear();
        Window->mnAcquireClick();
        QCOMPARE(Scanner.SourceLists, 2);
        QCOMPARE(Windows(), 1);
        WriteConfig(1);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(AcquireTest)
#include "acquire_qtest.moc"
