// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The scanner layer the acquire commands talk to: ten entry points over SANE.
//
// How the pieces map:
// - the source manager is a SANE session, started when first needed and
//   ended by TWAIN_CloseSourceManager;
// - a source is a SANE device; the default source is the one chosen last in
//   "Select Source" (kept in the settings), or the only device there is;
// - SANE devices have no windows of their own, so the first AcquireNative
//   after a source opens shows the program's acquire dialog, and every page is
//   read on a worker thread while a progress window offers Cancel;
// - pixel types are bits (TwainPixel...). Asking for RGB pages makes the layer
//   widen the gray and line-art pages the user asked for to 24 bits, so the
//   receiver gets colour bitmaps; a page of a kind nobody asked for is handed
//   on unchanged, for the receiver to refuse;
// - several transfers per opening are the pages of a document feeder; a
//   flatbed gives one page per opening.
//
// Every SANE call runs on a worker thread while the calling (interface)
// thread keeps handling events; the message hook meanwhile keeps the user's
// input away from every window but the layer's own.

#include "platform/GlobalMemory.h"
#include "platform/SaneDevices.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QObject;
class QWidget;

namespace platform {

inline constexpr int TwainPixelAny = 0;
inline constexpr int TwainPixelBlackWhite = 0x1;
inline constexpr int TwainPixelGray = 0x2;
inline constexpr int TwainPixelRgb = 0x4;

// One acquisition as the acquire dialog settles it. Names are the device's
// own spellings ("Color", "Automatic Document Feeder").
struct TTwainScanSettings {
    std::string Mode;      // empty: leave the device's
    double Resolution = 0; // dots per inch; 0: leave the device's
    std::string Source;    // empty: leave the device's (or it has none)
    bool HasArea = false;  // the four corners below are meant
    double Left = 0;       // in the unit the device gives for its area,
    double Top = 0;        // usually millimetres
    double Right = 0;
    double Bottom = 0;
    int PageLimit = 0;     // pages taken from a feeder; 0: all it holds
};

enum class TTwainProblem {
    NoDevices,       // no scanner was found
    OpenFailed,      // detail: the device's name, then its words
    SettingsRefused, // detail: the device's words
    FeederEmpty,
    ScanFailed,      // detail: the device's words
    UnsupportedPage, // a page this program cannot hold (16 bits, ...)
    NoMemory,
};

// The window that shows the layer at work.
class TTwainProgress {
public:
    virtual ~TTwainProgress() = default;
    // While devices are searched for or a device opens: no fraction, no Cancel.
    virtual void ShowSearching() = 0;
    // While page number (from 1) is read; fraction in [0, 1], negative when
    // the device does not say how long its pages are.
    virtual void ShowPage(int number, double fraction) = 0;
    // True once the user pressed Cancel (or closed the window).
    virtual bool CancelRequested() const = 0;
    // The window itself: the only one that takes input while the layer works.
    virtual QWidget* Window() = 0;
};

// The program's windows for the layer, in the program's language.
class TTwainUserInterface {
public:
    virtual ~TTwainUserInterface() = default;

    // The list of scanners. chosen holds the current default on entry (may be
    // empty or absent from the list) and the user's choice on return; false
    // when the user cancels. searchAgain lists the devices anew.
    virtual bool ChooseSource(QWidget* parent, std::vector<TSaneDeviceInfo>& devices, std::string& chosen,
                              const std::function<std::vector<TSaneDeviceInfo>()>& searchAgain) = 0;

    // The acquire dialog for device. options are the device's now; settings
    // hold the values to show first on entry and the user's on return; false
    // when the user cancels. Mode and source change what a device offers
    // (resolutions, the size of the area): reload gives them to the device and
    // answers its options anew, false when the device refused them.
    virtual bool AskScanSettings(
        QWidget* parent, const TSaneDeviceInfo& device, TSaneScanOptions& options, TTwainScanSettings& settings,
        const std::function<bool(const TTwainScanSettings&, TSaneScanOptions&)>& reload) = 0;

    virtual std::unique_ptr<TTwainProgress> CreateProgress(QWidget* parent) = 0;

    // Tells the user why a scan did not happen.
    virtual void Report(QWidget* parent, TTwainProblem problem, const QString& detail) = 0;
};

// Installs the program's windows (null: none, so every question counts as
// cancelled and nothing is reported); answers the one it replaces.
TTwainUserInterface* SetTwainUserInterface(TTwainUserInterface* userInterface);

// The ten entry points. Handles of windows are the widgets themselves.
int TWAIN_IsAvailable();
int TWAIN_SelectImageSource(QWidget* mainWindow);
int TWAIN_OpenDefaultSource(QWidget* mainWindow);
int TWAIN_NegotiatePixelTypes(int pixelTypes);
// Bits per colour channel asked of the device (where it lets one choose).
int TWAIN_SetBitDepth(int bits);
// The kind of page the acquire dialog offers first.
int TWAIN_SetCurrentPixelType(int pixelType);
// Nonzero: a feeder may give all its pages in one opening.
int TWAIN_SetMultiTransfer(int multiple);
// A packed DIB the caller owns, or null when no (further) page comes; then
// the source is closed again.
HMemoryBlock TWAIN_AcquireNative(QWidget* mainWindow, int pixelTypes);
int TWAIN_CloseSourceManager(QWidget* mainWindow);
// Nonzero when the event belonged to the layer and must go no further.
int TWAIN_MessageHook(QObject* receiver, QEvent* event);

// Whether a source, as the device names it, takes its pages from a document
// feeder ("ADF", "Automatic Document Feeder", "ADF Duplex"): only those give
// more than one page per opening.
bool IsTwainFeederSource(const std::string& source);

// Where the settings store keeps the layer's choices.
inline constexpr char TwainSettingsSection[] = "Scanner";

// Runs on the scanning thread before page number (from 1) of an opening is
// read. Lets tests play a device that changes what it sends midway.
void SetTwainPageHook(std::function<void(TSaneDevice& device, int number)> hook);

} // namespace platform
