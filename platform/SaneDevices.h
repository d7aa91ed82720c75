// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Scanners through SANE: one session per program, the devices it lists, and
// an opened device whose few options the acquire dialog offers and whose pages
// arrive as packed DIBs in movable memory blocks that the caller then owns.
// Every call answers with a result code; nothing here throws.

#include "platform/GlobalMemory.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class TSaneResult {
    Ok,
    Unavailable,  // the session did not start, or another one is running
    NoSuchDevice, // also: the option asked for is not offered by the device
    Busy,
    Invalid,      // a value the device refused
    AccessDenied,
    DeviceError,
    NoMemory,
};

enum class TSanePageResult {
    PageRead,
    NoMorePages,  // the feeder ran empty after at least one page
    FeederEmpty,  // the feeder had no page at all
    Cancelled,
    Unsupported,  // a frame this program cannot hold (16 bits, colour line art, ...)
    DeviceError,
    NoMemory,     // also: a page larger than a bitmap can be
};

struct TSaneDeviceInfo {
    std::string Name; // what Open takes
    std::string Vendor;
    std::string Model;
    std::string Type;
};

enum class TSaneUnit { None, Pixel, Bit, Millimetre, Dpi, Percent, Microsecond };

// A number the device offers either as a range or as a list of values.
struct TSaneNumberOption {
    bool Present = false;
    bool Settable = false;
    TSaneUnit Unit = TSaneUnit::None;
    bool IsRange = false;
    double Minimum = 0;
    double Maximum = 0;
    double Quantum = 0; // 0: any value in the range
    std::vector<double> Values;
    double Current = 0;
};

// A choice among names as the backend spells them ("Color", "Gray", "Flatbed").
struct TSaneChoiceOption {
    bool Present = false;
    bool Settable = false;
    std::vector<std::string> Choices;
    std::string Current;
};

struct TSaneScanOptions {
    TSaneChoiceOption Mode;
    TSaneNumberOption Resolution;
    TSaneChoiceOption Source;
    TSaneNumberOption TopLeftX;
    TSaneNumberOption TopLeftY;
    TSaneNumberOption BottomRightX;
    TSaneNumberOption BottomRightY;
    TSaneNumberOption BitDepth;
};

// What a device answered to a value it was given.
struct TSaneSetInfo {
    bool Inexact = false;        // it stored a nearby value instead
    bool ReloadOptions = false;  // other options changed with it: read them again
};

class TSaneDevice {
public:
    ~TSaneDevice();
    TSaneDevice(const TSaneDevice&) = delete;
    TSaneDevice& operator=(const TSaneDevice&) = delete;

    // The options as the device offers them now; ends a run of pages.
    [[nodiscard]] TSaneResult ReadOptions(TSaneScanOptions& options);

    // Each ends a run of pages first. NoSuchDevice when the option is absent
    // or inactive, Invalid when the device refuses the value.
    [[nodiscard]] TSaneResult SetMode(const std::string& mode, TSaneSetInfo* info = nullptr);
    [[nodiscard]] TSaneResult SetSource(const std::string& source, TSaneSetInfo* info = nullptr);
    [[nodiscard]] TSaneResult SetResolution(double dotsPerInch, TSaneSetInfo* info = nullptr);
    // Bits per colour channel.
    [[nodiscard]] TSaneResult SetBitDepth(int bits, TSaneSetInfo* info = nullptr);
    // In the unit the device gives for the area (usually millimetres).
    [[nodiscard]] TSaneResult SetScanArea(double topLeftX, double topLeftY, double bottomRightX,
                                          double bottomRightY, TSaneSetInfo* info = nullptr);

    // Scans one page. On PageRead, page holds a packed bottom-up DIB: 24-bit
    // BGR for colour, 8-bit with a gray table or 1-bit with a white/black
    // table for gray frames; the caller owns it. Consecutive calls take the
    // next pages of a run, which ends with NoMorePages, with EndPages, with
    // any failure or with a change of options.
    [[nodiscard]] TSanePageResult ReadPage(UniqueMemoryBlock& page);
    void EndPages();

    // Safe from any thread while ReadPage blocks in another: that ReadPage
    // answers Cancelled. A cancel that arrives between pages of a run ends
    // the run: the next ReadPage answers Cancelled before it scans. Must not
    // race with the device's destruction.
    void Cancel();

    // How much of the page in ReadPage has arrived, in [0, 1]; negative while
    // the device does not say how long the page is. Safe from any thread.
    double PageFraction() const { return Fraction.load(); }

    // The backend's words for the last failure, for the log.
    const std::string& LastMessage() const { return Message; }

private:
    friend class TSaneSession;
    explicit TSaneDevice(void* handle) : Handle(handle) {}

    TSaneResult SetValue(const char* name, const void* text, double number, TSaneSetInfo* info);
    TSanePageResult Fail(TSanePageResult result, int status);

    void* Handle;
    bool RunOpen = false;
    int PagesInRun = 0;
    std::atomic<bool> CancelRequested = false;
    std::atomic<double> Fraction = 0.0;
    std::string Message;
};

class TSaneSession {
public:
    // Starts SANE; only one session may live at a time in a program.
    TSaneSession();
    ~TSaneSession();
    TSaneSession(const TSaneSession&) = delete;
    TSaneSession& operator=(const TSaneSession&) = delete;

    bool Available() const { return Started; }

    // localOnly skips devices reached over the network, which can take long to find.
    [[nodiscard]] TSaneResult Devices(std::vector<TSaneDeviceInfo>& devices, bool localOnly = false) const;
    // Devices must be destroyed before their session.
    [[nodiscard]] TSaneResult Open(const std::string& name, std::unique_ptr<TSaneDevice>& device) const;

private:
    bool Started = false;
};

} // namespace platform
