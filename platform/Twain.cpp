// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Twain.h"

#include "platform/Registry.h"
#include "platform/WidenedPage.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

namespace platform {

namespace {

// Keys of the settings section.
constexpr char KeyDefaultSource[] = "DefaultSource";
constexpr char KeyDefaultVendor[] = "DefaultSourceVendor";
constexpr char KeyDefaultModel[] = "DefaultSourceModel";
// InitialSettings restores the stored mode, source, resolution, area and page limit only when this
// name equals the open device's name; for another device only the mode from the preferred page
// kind is used.
constexpr char KeyLastDevice[] = "LastDevice";
constexpr char KeyMode[] = "Mode";
constexpr char KeyResolution[] = "Resolution";
constexpr char KeySource[] = "Source";
// Stored as four numbers separated by spaces, left, top, right and bottom, or as an empty string
// when the chosen settings had no area.
constexpr char KeyArea[] = "Area";
// The page limit of a run; 0, and any negative value read back, means no limit.
constexpr char KeyPages[] = "Pages";

// How often the progress window follows a page and passes on a Cancel.
constexpr int ProgressPollMs = 50;

// Holds the state that every entry point below shares: at most one session, at most one open
// device, what the caller negotiated for that opening, and how far its run has gone. ResetOpening
// clears the per-opening fields and leaves the interface, hook, session and device alone.
struct TLayer {
    // Not owned. When null no dialog can be shown, so AskAndApplySettings fails, and Report drops
    // its problems.
    TTwainUserInterface* UserInterface = nullptr;
    // Called on the worker thread just before each ReadPage, with the page's number counted from 1
    // within the opening.
    std::function<void(TSaneDevice&, int)> PageHook;

    // Made on the worker by EnsureSession, dropped again when it reports itself unavailable, and
    // reset by TWAIN_CloseSourceManager.
    std::unique_ptr<TSaneSession> Session;
    // Null while no source is open; nearly every entry point refuses without it.
    std::unique_ptr<TSaneDevice> Device;
    TSaneDeviceInfo DeviceInfo;

    // What the caller asked for this opening.
    int AcceptedPixelTypes = TwainPixelAny;
    // The device's own spelling of its colour mode; a chosen mode that differs from it counts as
    // gray or line art when deciding whether to widen a page.
    std::string ColourMode;
    // 0 leaves the device's own depth.
    int BitDepth = 0;
    // Decides the mode the dialog offers first when no stored settings belong to this device.
    int CurrentPixelType = TwainPixelRgb;
    // Together with a feeder source this lets one opening deliver several pages; without it the
    // run ends after the first.
    bool MultiTransfer = false;

    // How this opening goes.
    bool SettingsAsked = false;
    TTwainScanSettings Chosen;
    bool FeederRun = false;
    int PagesDelivered = 0;
    // Set after a page that ends the run; the next acquire then closes the source and returns
    // null.
    bool RunOver = false;
    std::unique_ptr<TTwainProgress> Progress;

    // A SANE call is running on the worker thread.
    bool Working = false;
    // Set by Escape in the message hook and read both by the poll in RunWorking and at the start
    // of each acquire.
    bool CancelledByKey = false;

    ~TLayer() {
        // Windows cannot outlive the application object; at exit there is
        // nothing left to show them on anyway.
        if (!QApplication::instance())
            (void)Progress.release();
    }
};

// A function-local static, built on first use and destroyed at program exit, which is why its
// destructor checks for the application object.
TLayer& Layer() {
    static TLayer layer;
    return layer;
}

std::string Lower(std::string text) {
    // The cast to unsigned char keeps tolower from receiving a negative value, which it does not
    // accept.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Both arguments must already be lower case; the match is a plain substring search.
bool Contains(const std::string& lowerText, const char* word) {
    return lowerText.find(word) != std::string::npos;
}

// Backends name their modes freely; these are the spellings in use for the
// three kinds of page.
bool IsLineArtMode(const std::string& mode) {
    const std::string lower = Lower(mode);
    // The line-art words win over any other: a mode named "Color Halftone" counts as line art,
    // while "bw" matches only as the whole name.
    return Contains(lower, "lineart") || Contains(lower, "line art") || Contains(lower, "binary") ||
           Contains(lower, "halftone") || Contains(lower, "black") || lower == "bw";
}

bool IsColourMode(const std::string& mode) {
    const std::string lower = Lower(mode);
    // A name carrying both colour and line-art words is not colour, so each mode falls into at
    // most one of the three kinds.
    return (Contains(lower, "color") || Contains(lower, "colour") || lower == "rgb") && !IsLineArtMode(mode);
}

bool IsGrayMode(const std::string& mode) {
    const std::string lower = Lower(mode);
    return (Contains(lower, "gray") || Contains(lower, "grey")) && !IsLineArtMode(mode);
}

// The device's mode for one kind of page; the plain SANE name first.
std::string ModeFor(const TSaneChoiceOption& mode, int pixelType) {
    // An empty result means there is no mode to set; ApplySourceAndMode then leaves the device's
    // mode alone.
    if (!mode.Present)
        return {};
    // Any pixel type other than RGB and gray is treated as line art here.
    const char* plain = pixelType == TwainPixelRgb    ? "Color"
                        : pixelType == TwainPixelGray ? "Gray"
                                                      : "Lineart";
    // An exact plain name is preferred, so a device offering both "Color" and another colour
    // spelling gets "Color".
    for (const std::string& choice : mode.Choices)
        if (choice == plain)
            return choice;
    // Otherwise the first choice of the right kind wins, in the device's own order.
    for (const std::string& choice : mode.Choices) {
        if ((pixelType == TwainPixelRgb && IsColourMode(choice)) ||
            (pixelType == TwainPixelGray && IsGrayMode(choice)) ||
            (pixelType == TwainPixelBlackWhite && IsLineArtMode(choice)))
            return choice;
    }
    // No mode of this kind: TWAIN_NegotiatePixelTypes refuses a pixel type that gives this.
    return {};
}

// Runs task on a worker thread while this thread goes on handling events, so
// that the windows stay alive while a device searches, opens or scans. With a
// page number, the progress window follows that page and its Cancel (or
// Escape elsewhere) stops the device.
void RunWorking(const std::function<void()>& task, int pageNumber = 0) {
    TLayer& layer = Layer();
    // Set before the loop runs, so that an entry point reached from an event handled inside the
    // loop refuses rather than starting a second task.
    layer.Working = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Atomic because the worker writes it while this thread reads it.
    std::atomic<bool> done = false;
    QEventLoop loop;
    // The worker captures locals by reference; the join below keeps them alive until the task has
    // ended.
    std::thread worker([&] {
        task();
        done = true;
        // Queued, so the quit is carried out on this thread by the loop itself.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Cancel is passed to the device once per run, however many ticks see the request.
    bool cancelPassedOn = false;
    auto follow = [&] {
        // Only page runs, which pass a page number, follow progress or cancel; searching and
        // opening cannot be stopped this way.
        if (pageNumber <= 0 || !layer.Device)
            return;
        if (layer.Progress)
            layer.Progress->ShowPage(pageNumber, layer.Device->PageFraction());
        const bool cancel = layer.CancelledByKey || (layer.Progress && layer.Progress->CancelRequested());
        if (cancel && !cancelPassedOn) {
            layer.Device->Cancel();
            cancelPassedOn = true;
        }
    };
    QTimer poll;
    poll.setInterval(ProgressPollMs);
    QObject::connect(&poll, &QTimer::timeout, follow);
    // Called once before the first tick so the page shows at once rather than after 50 ms.
    follow();
    poll.start();
    // The check only skips a loop that would have nothing to wait for; a task ending after it
    // posts a quit that exec then handles.
    if (!done)
        loop.exec();
    worker.join();
    poll.stop();
    QApplication::restoreOverrideCursor();
    // Cleared last, once the cursor is restored and the worker is gone.
    layer.Working = false;
}

void ShowSearching(QWidget* parent) {
    TLayer& layer = Layer();
    // The progress window is made on first need and kept until CloseSource or an entry point
    // resets it.
    if (!layer.Progress && layer.UserInterface)
        layer.Progress = layer.UserInterface->CreateProgress(parent);
    if (layer.Progress)
        layer.Progress->ShowSearching();
}

void Report(QWidget* parent, TTwainProblem problem, const QString& detail = {}) {
    if (TTwainUserInterface* userInterface = Layer().UserInterface)
        userInterface->Report(parent, problem, detail);
}

// SANE's own words for what went wrong, for the messages.
QString Words(TSaneResult result) {
    // Ok gives an empty string; DeviceError and any value not listed share the I/O message after
    // the switch.
    switch (result) {
    case TSaneResult::Ok:
        return {};
    case TSaneResult::Unavailable:
        return QStringLiteral("SANE is not available");
    case TSaneResult::NoSuchDevice:
        return QStringLiteral("No such device");
    case TSaneResult::Busy:
        return QStringLiteral("Device busy");
    case TSaneResult::Invalid:
        return QStringLiteral("Invalid argument");
    case TSaneResult::AccessDenied:
        return QStringLiteral("Access to resource has been denied");
    case TSaneResult::NoMemory:
        return QStringLiteral("Out of memory");
    case TSaneResult::DeviceError:
        break;
    }
    return QStringLiteral("Error during device I/O");
}

bool EnsureSession() {
    TLayer& layer = Layer();
    if (!layer.Session)
        RunWorking([&] { layer.Session = std::make_unique<TSaneSession>(); });
    // A session that is not available is discarded, so the next call tries to make one again.
    if (!layer.Session->Available()) {
        layer.Session.reset();
        return false;
    }
    return true;
}

std::vector<TSaneDeviceInfo> SearchDevices() {
    TLayer& layer = Layer();
    std::vector<TSaneDeviceInfo> devices;
    // The result of Devices is ignored; without a session, or on failure, the caller gets whatever
    // list was filled, possibly empty.
    if (layer.Session)
        RunWorking([&] { (void)layer.Session->Devices(devices); });
    return devices;
}

void ResetOpening() {
    TLayer& layer = Layer();
    layer.AcceptedPixelTypes = TwainPixelAny;
    layer.ColourMode.clear();
    layer.BitDepth = 0;
    layer.CurrentPixelType = TwainPixelRgb;
    layer.MultiTransfer = false;
    layer.SettingsAsked = false;
    layer.Chosen = {};
    layer.FeederRun = false;
    layer.PagesDelivered = 0;
    layer.RunOver = false;
    layer.CancelledByKey = false;
}

void CloseSource() {
    TLayer& layer = Layer();
    // The progress window goes first, before the device is closed.
    layer.Progress.reset();
    if (layer.Device) {
        // Closing may wait for the mechanism to stop.
        std::unique_ptr<TSaneDevice> device = std::move(layer.Device);
        RunWorking([&] { device.reset(); });
    }
    layer.DeviceInfo = {};
    ResetOpening();
}

void StoreDefaultSource(const TSaneDeviceInfo& device) {
    const QString section = QString::fromLatin1(TwainSettingsSection);
    (void)WriteRegString(section, QString::fromLatin1(KeyDefaultSource), QString::fromStdString(device.Name));
    (void)WriteRegString(section, QString::fromLatin1(KeyDefaultVendor), QString::fromStdString(device.Vendor));
    (void)WriteRegString(section, QString::fromLatin1(KeyDefaultModel), QString::fromStdString(device.Model));
}

QString ReadSetting(const char* key) {
    return ReadRegString(QString::fromLatin1(TwainSettingsSection), QString::fromLatin1(key), QString());
}

// The settings the dialog shows first: the last ones used with this device,
// else the kind of page the caller prefers and the device's own values.
TTwainScanSettings InitialSettings(const TSaneScanOptions& options) {
    TLayer& layer = Layer();
    TTwainScanSettings settings;
    // Set first from the preferred page kind so that it survives the early return for another
    // device.
    settings.Mode = ModeFor(options.Mode, layer.CurrentPixelType);
    if (ReadSetting(KeyLastDevice).toStdString() != layer.DeviceInfo.Name)
        return settings;
    const std::string mode = ReadSetting(KeyMode).toStdString();
    // An empty stored mode keeps the preferred one.
    if (!mode.empty())
        settings.Mode = mode;
    settings.Source = ReadSetting(KeySource).toStdString();
    bool ok = false;
    const double resolution = ReadSetting(KeyResolution).toDouble(&ok);
    // A resolution that does not parse or is not positive leaves the device's own.
    if (ok && resolution > 0)
        settings.Resolution = resolution;
    const QStringList corners = ReadSetting(KeyArea).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (corners.size() == 4) {
        double values[4];
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            values[i] = corners[i].toDouble(&ok);
            all = all && ok;
        }
        // Example: "0 0 210 297" gives an area from (0, 0) to (210, 297); "10 0 5 297" is ignored
        // because left is not below right.
        if (all && values[0] < values[2] && values[1] < values[3]) {
            settings.HasArea = true;
            settings.Left = values[0];
            settings.Top = values[1];
            settings.Right = values[2];
            settings.Bottom = values[3];
        }
    }
    settings.PageLimit = std::max(0, ReadRegInteger(QString::fromLatin1(TwainSettingsSection),
                                                     QString::fromLatin1(KeyPages), 0));
    return settings;
}

void StoreSettings(const TTwainScanSettings& settings) {
    const QString section = QString::fromLatin1(TwainSettingsSection);
    auto write = [&](const char* key, const QString& value) {
        (void)WriteRegString(section, QString::fromLatin1(key), value);
    };
    // Written with the settings so that InitialSettings restores them only for this same device.
    write(KeyLastDevice, QString::fromStdString(Layer().DeviceInfo.Name));
    write(KeyMode, QString::fromStdString(settings.Mode));
    write(KeySource, QString::fromStdString(settings.Source));
    // Up to 10 significant digits; a resolution of 0 is stored as empty, which fails to parse when
    // read back and so keeps the device's value.
    write(KeyResolution, settings.Resolution > 0 ? QString::number(settings.Resolution, 'g', 10) : QString());
    write(KeyArea, settings.HasArea ? QStringLiteral("%1 %2 %3 %4")
                                          .arg(settings.Left, 0, 'g', 10)
                                          .arg(settings.Top, 0, 'g', 10)
                                          .arg(settings.Right, 0, 'g', 10)
                                          .arg(settings.Bottom, 0, 'g', 10)
                                    : QString());
    (void)WriteRegInteger(section, QString::fromLatin1(KeyPages), settings.PageLimit);
}

// A device without the option keeps its own value; that is no failure.
bool Applied(TSaneResult result) {
    // NoSuchDevice from a setter is taken to mean the device lacks that option.
    return result == TSaneResult::Ok || result == TSaneResult::NoSuchDevice;
}

// Gives source and mode to the device; the other values depend on them.
TSaneResult ApplySourceAndMode(TSaneDevice& device, const TTwainScanSettings& settings) {
    // Source goes before mode, and the first refusal ends the call with its result.
    if (!settings.Source.empty())
        if (const TSaneResult result = device.SetSource(settings.Source); !Applied(result))
            return result;
    if (!settings.Mode.empty())
        if (const TSaneResult result = device.SetMode(settings.Mode); !Applied(result))
            return result;
    return TSaneResult::Ok;
}

TSaneResult ApplySettings(TSaneDevice& device, const TTwainScanSettings& settings, int bitDepth) {
    if (const TSaneResult result = ApplySourceAndMode(device, settings); result != TSaneResult::Ok)
        return result;
    // Line art has one bit a pixel whatever was asked; elsewhere a device
    // that offers more than 8 bits a channel would send what this program
    // cannot hold.
    if (bitDepth > 0 && !IsLineArtMode(settings.Mode))
        (void)device.SetBitDepth(bitDepth);
    // Resolution before area, after source, mode and depth; the first refused value stops the
    // rest.
    if (settings.Resolution > 0)
        if (const TSaneResult result = device.SetResolution(settings.Resolution); !Applied(result))
            return result;
    if (settings.HasArea)
        if (const TSaneResult result =
                device.SetScanArea(settings.Left, settings.Top, settings.Right, settings.Bottom);
            !Applied(result))
            return result;
    return TSaneResult::Ok;
}

// The acquire dialog, then its values given to the device.
bool AskAndApplySettings(QWidget* parent) {
    TLayer& layer = Layer();
    if (!layer.UserInterface)
        return false;
    TSaneDevice& device = *layer.Device;
    TSaneScanOptions options;
    // The result is ignored; a failed read leaves the options empty for the dialog.
    RunWorking([&] { (void)device.ReadOptions(options); });
    // A caller that negotiated no colour still needs the colour spelling to decide later whether
    // to widen.
    if (layer.ColourMode.empty())
        layer.ColourMode = ModeFor(options.Mode, TwainPixelRgb);
    TTwainScanSettings settings = InitialSettings(options);
    // The dialog calls this when source or mode change, since the other choices depend on them:
    // those two are given to the device and its options read again.
    auto reload = [&](const TTwainScanSettings& partial, TSaneScanOptions& reloaded) {
        TSaneResult result = TSaneResult::Ok;
        RunWorking([&] {
            result = ApplySourceAndMode(device, partial);
            if (result == TSaneResult::Ok)
                result = device.ReadOptions(reloaded);
        });
        return result == TSaneResult::Ok;
    };
    // A cancelled dialog returns false, and the acquire then closes the source.
    if (!layer.UserInterface->AskScanSettings(parent, layer.DeviceInfo, options, settings, reload))
        return false;
    // Stored before being applied, so settings the device then refuses are still shown next time.
    StoreSettings(settings);

    TSaneResult result = TSaneResult::Ok;
    RunWorking([&] { result = ApplySettings(device, settings, layer.BitDepth); });
    if (result != TSaneResult::Ok) {
        // The device's own message is preferred to the generic words for the result.
        const QString words = device.LastMessage().empty() ? Words(result)
                                                           : QString::fromStdString(device.LastMessage());
        Report(parent, result == TSaneResult::Invalid ? TTwainProblem::SettingsRefused : TTwainProblem::ScanFailed,
               words);
        return false;
    }
    layer.Chosen = settings;
    // With no source chosen, the device's current source decides whether this is a feeder run.
    const std::string source = settings.Source.empty() ? options.Source.Current : settings.Source;
    layer.FeederRun = layer.MultiTransfer && IsTwainFeederSource(source);
    return true;
}

// Input that TWAIN_MessageHook swallows while a task runs.
bool IsInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop:
    // A window closed under a running scan would take the page's receiver
    // with it.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsTwainFeederSource(const std::string& source) {
    // Example: "ADF Duplex" lowers to "adf duplex" and counts as a feeder; "Flatbed" does not.
    const std::string lower = Lower(source);
    return Contains(lower, "adf") || Contains(lower, "feeder") || Contains(lower, "duplex");
}

TTwainUserInterface* SetTwainUserInterface(TTwainUserInterface* userInterface) {
    // Returns the interface that was set before.
    return std::exchange(Layer().UserInterface, userInterface);
}

void SetTwainPageHook(std::function<void(TSaneDevice&, int)> hook) {
    Layer().PageHook = std::move(hook);
}

int TWAIN_IsAvailable() {
    return EnsureSession() ? 1 : 0;
}

// Only lets the user pick and stores the pick as default; no device is opened.
int TWAIN_SelectImageSource(QWidget* mainWindow) {
    TLayer& layer = Layer();
    if (!EnsureSession() || layer.Working)
        return 0;
    ShowSearching(mainWindow);
    std::vector<TSaneDeviceInfo> devices = SearchDevices();
    layer.Progress.reset();
    // The dialog starts on the stored default and writes the user's pick back into chosen.
    std::string chosen = ReadSetting(KeyDefaultSource).toStdString();
    auto searchAgain = [] { return SearchDevices(); };
    if (!layer.UserInterface || !layer.UserInterface->ChooseSource(mainWindow, devices, chosen, searchAgain))
        return 0;
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const TSaneDeviceInfo& device) { return device.Name == chosen; });
    // A name missing from the list is stored with empty vendor and model.
    StoreDefaultSource(found != devices.end() ? *found : TSaneDeviceInfo{chosen, {}, {}, {}});
    return 1;
}

int TWAIN_OpenDefaultSource(QWidget* mainWindow) {
    TLayer& layer = Layer();
    if (layer.Working || !EnsureSession())
        return 0;
    // Any source still open from an earlier opening is closed, and the opening's negotiated values
    // reset.
    CloseSource();
    ShowSearching(mainWindow);

    TSaneDeviceInfo device{ReadSetting(KeyDefaultSource).toStdString(), ReadSetting(KeyDefaultVendor).toStdString(),
                           ReadSetting(KeyDefaultModel).toStdString(), {}};
    // Starts as NoSuchDevice so that an empty stored default falls straight into the search.
    TSaneResult result = TSaneResult::NoSuchDevice;
    if (!device.Name.empty())
        RunWorking([&] { result = layer.Session->Open(device.Name, layer.Device); });
    // A default that has gone away gives way to what is there now.
    if (result == TSaneResult::NoSuchDevice) {
        std::vector<TSaneDeviceInfo> devices = SearchDevices();
        if (devices.empty()) {
            layer.Progress.reset();
            Report(mainWindow, TTwainProblem::NoDevices);
            return 0;
        }
        // A single device is opened without asking.
        if (devices.size() == 1) {
            device = devices.front();
        } else {
            layer.Progress.reset();
            std::string chosen = device.Name;
            auto searchAgain = [] { return SearchDevices(); };
            if (!layer.UserInterface ||
                !layer.UserInterface->ChooseSource(mainWindow, devices, chosen, searchAgain))
                return 0;
            const auto found = std::find_if(devices.begin(), devices.end(),
                                            [&](const TSaneDeviceInfo& each) { return each.Name == chosen; });
            device = found != devices.end() ? *found : TSaneDeviceInfo{chosen, {}, {}, {}};
            // The searching window was dropped for the dialog and shows again while the pick
            // opens.
            ShowSearching(mainWindow);
        }
        RunWorking([&] { result = layer.Session->Open(device.Name, layer.Device); });
        // Only a device reached through the search becomes the new default.
        if (result == TSaneResult::Ok)
            StoreDefaultSource(device);
    }
    layer.Progress.reset();
    if (result != TSaneResult::Ok) {
        // Whatever Open left behind is discarded so that no half-opened device stays.
        layer.Device.reset();
        Report(mainWindow, TTwainProblem::OpenFailed,
               QString::fromStdString(device.Name) + QLatin1Char('\n') + Words(result));
        return 0;
    }
    layer.DeviceInfo = device;
    return 1;
}

int TWAIN_NegotiatePixelTypes(int pixelTypes) {
    TLayer& layer = Layer();
    if (!layer.Device || layer.Working)
        return 0;
    // Any pixel type is accepted without asking the device.
    if (pixelTypes == TwainPixelAny) {
        layer.AcceptedPixelTypes = TwainPixelAny;
        return 1;
    }
    TSaneScanOptions options;
    RunWorking([&] { (void)layer.Device->ReadOptions(options); });
    // A device without a choice of mode sends what it sends.
    for (const int kind : {TwainPixelBlackWhite, TwainPixelGray, TwainPixelRgb})
        if ((pixelTypes & kind) && ModeFor(options.Mode, kind).empty())
            return 0;
    layer.AcceptedPixelTypes = pixelTypes;
    if (pixelTypes & TwainPixelRgb)
        layer.ColourMode = ModeFor(options.Mode, TwainPixelRgb);
    return 1;
}

int TWAIN_SetBitDepth(int bits) {
    // Setters like this only record a value; it takes effect when the dialog's settings are
    // applied on the first acquire of an opening.
    Layer().BitDepth = bits;
    return 1;
}

int TWAIN_SetCurrentPixelType(int pixelType) {
    Layer().CurrentPixelType = pixelType;
    return 1;
}

int TWAIN_SetMultiTransfer(int multiple) {
    // Read when the dialog closes, so it must be set before the first acquire of an opening.
    Layer().MultiTransfer = multiple != 0;
    return 1;
}

// Each call delivers one page; null ends the run and, except when refused at the start, the source
// is closed.
HMemoryBlock TWAIN_AcquireNative(QWidget* mainWindow, int pixelTypes) {
    TLayer& layer = Layer();
    if (!layer.Device || layer.Working)
        return nullptr;
    if (!layer.SettingsAsked) {
        layer.SettingsAsked = true;
        if (!AskAndApplySettings(mainWindow)) {
            CloseSource();
            return nullptr;
        }
    }
    const bool cancelled = layer.CancelledByKey || (layer.Progress && layer.Progress->CancelRequested());
    // Example: with a limit of 3 and 3 pages delivered, the run is over and the source closes.
    const bool enough = layer.Chosen.PageLimit > 0 && layer.PagesDelivered >= layer.Chosen.PageLimit;
    if (layer.RunOver || enough || cancelled) {
        CloseSource();
        return nullptr;
    }
    if (!layer.Progress && layer.UserInterface)
        layer.Progress = layer.UserInterface->CreateProgress(mainWindow);

    const int number = layer.PagesDelivered + 1;
    TSaneDevice& device = *layer.Device;
    UniqueMemoryBlock page;
    TSanePageResult result = TSanePageResult::DeviceError;
    // The page number makes RunWorking follow this page in the progress window and pass a Cancel
    // to the device.
    RunWorking(
        [&] {
            if (layer.PageHook)
                layer.PageHook(device, number);
            result = device.ReadPage(page);
        },
        number);

    if (result == TSanePageResult::PageRead) {
        ++layer.PagesDelivered;
        // Outside a feeder run the first page ends the run.
        layer.RunOver = !layer.FeederRun;
        // Gray or line art the user chose comes as colour to a caller that
        // holds colour only; any other kind is the caller's to judge.
        const bool widen = (pixelTypes & TwainPixelRgb) && !(pixelTypes & (TwainPixelGray | TwainPixelBlackWhite)) &&
                           !layer.Chosen.Mode.empty() && layer.Chosen.Mode != layer.ColourMode;
        if (widen && !WidenPageTo24Bits(page)) {
            CloseSource();
            Report(mainWindow, TTwainProblem::NoMemory);
            return nullptr;
        }
        // Ownership of the page passes to the caller.
        return page.release();
    }

    // Taken before CloseSource destroys the device that holds the message.
    const QString words = QString::fromStdString(device.LastMessage());
    CloseSource();
    switch (result) {
    case TSanePageResult::FeederEmpty:
        Report(mainWindow, TTwainProblem::FeederEmpty);
        break;
    case TSanePageResult::Unsupported:
        Report(mainWindow, TTwainProblem::UnsupportedPage);
        break;
    case TSanePageResult::DeviceError:
        Report(mainWindow, TTwainProblem::ScanFailed, words);
        break;
    case TSanePageResult::NoMemory:
        Report(mainWindow, TTwainProblem::NoMemory);
        break;
    case TSanePageResult::PageRead:
    // A run that ran out of pages or was cancelled ends without a message.
    case TSanePageResult::NoMorePages:
    case TSanePageResult::Cancelled:
        break;
    }
    return nullptr;
}

int TWAIN_CloseSourceManager(QWidget*) {
    TLayer& layer = Layer();
    // Refused while a task runs, since the worker may be using the session or device.
    if (layer.Working)
        return 0;
    CloseSource();
    if (layer.Session)
        RunWorking([&] { layer.Session.reset(); });
    return 1;
}

// Returns 1 to swallow the event, 0 to let it through.
int TWAIN_MessageHook(QObject* receiver, QEvent* event) {
    TLayer& layer = Layer();
    if (!layer.Working || !event || !IsInputEvent(event->type()))
        return 0;
    // Window-level events reach the widgets next, and are judged there.
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return 0;
    QWidget* own = layer.Progress ? layer.Progress->Window() : nullptr;
    // The progress window's own input passes, so its Cancel button keeps working.
    if (own && (widget == own || own->isAncestorOf(widget)))
        return 0;
    // Escape anywhere else both requests a cancel and is swallowed.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        layer.CancelledByKey = true;
    return 1;
}

} // namespace platform
