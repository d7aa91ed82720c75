// SPDX-License-Identifier: GPL-3.0-or-later
// Runs against the real SANE library and its virtual "test" scanner, which a
// private configuration folder makes the only device there is.
#include "platform/BitmapHeader.h"
#include "platform/SaneDevices.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace platform;

// The virtual scanner's reader thread leaks its buffer when a scan is
// cancelled. Keeping its library loaded past sane_exit lets the leak checker
// name it, and so pass over it alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so"; }

namespace {

constexpr const char* Feeder = "Automatic Document Feeder";

struct TPageShape {
    BITMAPINFOHEADER Header;
    std::size_t BlockBytes;
    std::vector<RGBQUAD> Table;
};

TPageShape Shape(const UniqueMemoryBlock& page) {
    TPageShape shape{};
    const auto* bytes = static_cast<const uint8_t*>(LockBlock(page.get()));
    std::memcpy(&shape.Header, bytes, sizeof shape.Header);
    shape.BlockBytes = BlockSize(page.get());
    const auto* table = reinterpret_cast<const RGBQUAD*>(bytes + sizeof shape.Header);
    shape.Table.assign(table, table + std::min<uint32_t>(shape.Header.biClrUsed, 256));
    UnlockBlock(page.get());
    return shape;
}

// What every page must be, whatever its depth: a packed DIB whose block holds
// exactly the header, the table and the padded rows it announces.
void ExpectPackedDib(const TPageShape& shape, uint16_t bitCount) {
    const BITMAPINFOHEADER& header = shape.Header;
    EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(header.biBitCount, bitCount);
    EXPECT_GT(header.biWidth, 0);
    EXPECT_GT(header.biHeight, 0);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biCompression, BI_RGB);
    EXPECT_EQ(header.biSizeImage, DibStride(header.biWidth, bitCount) * header.biHeight);
    EXPECT_EQ(shape.BlockBytes, sizeof header + header.biClrUsed * sizeof(RGBQUAD) + header.biSizeImage);
}

class SaneDevices : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "sane_devices_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        ConfigDir = new fs::path(pattern);
        std::ofstream(*ConfigDir / "dll.conf") << "test\n";
        // A short delay per transfer leaves a large page in flight long
        // enough to be cancelled, and costs little on small ones.
        std::ofstream(*ConfigDir / "test.conf") << "number_of_devices 1\n"
                                                   "mode Color\n"
                                                   "depth 8\n"
                                                   "test-picture \"Color pattern\"\n"
                                                   "read-delay true\n"
                                                   "read-delay-duration 1000\n";
        // Without a trailing colon SANE searches this folder alone, so no
        // backend of the machine is loaded or probes the network.
        setenv("SANE_CONFIG_DIR", ConfigDir->c_str(), 1);
        Session = new TSaneSession;
        std::vector<TSaneDeviceInfo> devices;
        ASSERT_EQ(Session->Devices(devices), TSaneResult::Ok);
        ASSERT_NE(dlopen("libsane-test.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE), nullptr);
    }
    static void TearDownTestSuite() {
        delete Session;
        fs::remove_all(*ConfigDir);
        delete ConfigDir;
    }

    void SetUp() override {
        ASSERT_TRUE(Session->Available());
        ASSERT_EQ(Session->Open("test:0", Device), TSaneResult::Ok);
        // The virtual scanner keeps its settings from one opening to the next.
        ASSERT_EQ(Device->SetMode("Color"), TSaneResult::Ok);
        ASSERT_EQ(Device->SetSource("Flatbed"), TSaneResult::Ok);
        // A small page keeps the runs fast.
        ASSERT_EQ(Device->SetResolution(25), TSaneResult::Ok);
        ASSERT_EQ(Device->SetScanArea(0, 0, 40, 30), TSaneResult::Ok);
    }

    static inline fs::path* ConfigDir = nullptr;
    static inline TSaneSession* Session = nullptr;
    std::unique_ptr<TSaneDevice> Device;
};

TEST_F(SaneDevices, ListsDevicesAndRefusesUnknownNames) {
    std::vector<TSaneDeviceInfo> devices;
    ASSERT_EQ(Session->Devices(devices), TSaneResult::Ok);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].Name, "test:0");
    EXPECT_FALSE(devices[0].Vendor.empty());
    EXPECT_FALSE(devices[0].Model.empty());

    std::unique_ptr<TSaneDevice> other;
    EXPECT_EQ(Session->Open("test:7", other), TSaneResult::NoSuchDevice);
    EXPECT_EQ(other, nullptr);
    // A second session would call sane_init again under the running one.
    TSaneSession second;
    EXPECT_FALSE(second.Available());
}

TEST_F(SaneDevices, ReadsTheOptionsTheDialogOffers) {
    TSaneScanOptions options;
    ASSERT_EQ(Device->ReadOptions(options), TSaneResult::Ok);
    ASSERT_TRUE(options.Mode.Present);
    EXPECT_EQ(options.Mode.Choices, (std::vector<std::string>{"Gray", "Color"}));
    EXPECT_EQ(options.Mode.Current, "Color");
    ASSERT_TRUE(options.Resolution.Present);
    EXPECT_TRUE(options.Resolution.IsRange);
    EXPECT_EQ(options.Resolution.Unit, TSaneUnit::Dpi);
    EXPECT_EQ(options.Resolution.Current, 25);
    EXPECT_EQ(options.Resolution.Minimum, 1);
    EXPECT_EQ(options.Resolution.Maximum, 1200);
    ASSERT_TRUE(options.Source.Present);
    EXPECT_EQ(options.Source.Choices, (std::vector<std::string>{"Flatbed", Feeder}));
    for (const TSaneNumberOption* corner :
         {&options.TopLeftX, &options.TopLeftY, &options.BottomRightX, &options.BottomRightY}) {
        ASSERT_TRUE(corner->Present);
        EXPECT_TRUE(corner->Settable);
        EXPECT_EQ(corner->Unit, TSaneUnit::Millimetre);
        EXPECT_LT(corner->Minimum, corner->Maximum);
    }
    EXPECT_DOUBLE_EQ(options.BottomRightX.Current, 40);
    EXPECT_DOUBLE_EQ(options.BottomRightY.Current, 30);
    ASSERT_TRUE(options.BitDepth.Present);
    EXPECT_EQ(options.BitDepth.Values, (std::vector<double>{1, 8, 16}));
    EXPECT_EQ(options.BitDepth.Current, 8);

    EXPECT_EQ(Device->SetMode("Sepia"), TSaneResult::Invalid);
    EXPECT_EQ(Device->SetResolution(NAN), TSaneResult::Invalid);
    EXPECT_EQ(Device->SetScanArea(30, 0, 10, 30), TSaneResult::Invalid);
    EXPECT_EQ(Device->SetBitDepth(8), TSaneResult::Ok);
    TSaneSetInfo info;
    ASSERT_EQ(Device->SetMode("Gray", &info), TSaneResult::Ok);
    EXPECT_TRUE(info.ReloadOptions);
}

// The resolution both sizes the page and is recorded in it.
TEST_F(SaneDevices, ResolutionShowsInThePage) {
    struct {
        double DotsPerInch;
        int32_t PixelsPerMetre;
    } const rows[] = {{25, 984}, {100, 3937}, {300, 11811}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.DotsPerInch);
        ASSERT_EQ(Device->SetResolution(row.DotsPerInch), TSaneResult::Ok);
        UniqueMemoryBlock page;
        ASSERT_EQ(Device->ReadPage(page), TSanePageResult::PageRead);
        const TPageShape shape = Shape(page);
        ExpectPackedDib(shape, 24);
        EXPECT_EQ(shape.Header.biXPelsPerMeter, row.PixelsPerMetre);
        EXPECT_EQ(shape.Header.biYPelsPerMeter, row.PixelsPerMetre);
        // 40 by 30 millimetres at this resolution.
        EXPECT_NEAR(shape.Header.biWidth, 40 / 25.4 * row.DotsPerInch, 1.0);
        EXPECT_NEAR(shape.Header.biHeight, 30 / 25.4 * row.DotsPerInch, 1.0);
        Device->EndPages();
    }
}

// The virtual feeder holds ten sheets; after them the run ends with "no more
// pages".
TEST_F(SaneDevices, FeederGivesColourPagesUntilItIsEmpty) {
    ASSERT_EQ(Device->SetSource(Feeder), TSaneResult::Ok);
    int pages = 0;
    TSanePageResult result;
    for (;;) {
        UniqueMemoryBlock page;
        result = Device->ReadPage(page);
        if (result != TSanePageResult::PageRead) {
            EXPECT_EQ(page, nullptr);
            break;
        }
        ++pages;
        ExpectPackedDib(Shape(page), 24);
        ASSERT_LE(pages, 10);
    }
    EXPECT_EQ(result, TSanePageResult::NoMorePages);
    EXPECT_EQ(pages, 10);
}

TEST_F(SaneDevices, GrayPageIsAnEightBitDibWithAGrayTable) {
    ASSERT_EQ(Device->SetMode("Gray"), TSaneResult::Ok);
    UniqueMemoryBlock page;
    ASSERT_EQ(Device->ReadPage(page), TSanePageResult::PageRead);
    const TPageShape shape = Shape(page);
    ExpectPackedDib(shape, 8);
    ASSERT_EQ(shape.Table.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(shape.Table[i].rgbRed, i);
        EXPECT_EQ(shape.Table[i].rgbGreen, i);
        EXPECT_EQ(shape.Table[i].rgbBlue, i);
    }
}

// A large page is still in flight when another thread cancels it; the device
// then scans again as if nothing had happened.
TEST_F(SaneDevices, CancelFromAnotherThreadEndsTheReadAndTheDeviceStaysUsable) {
    ASSERT_EQ(Device->SetResolution(600), TSaneResult::Ok);
    ASSERT_EQ(Device->SetScanArea(0, 0, 200, 200), TSaneResult::Ok);
    UniqueMemoryBlock page;
    TSanePageResult result = TSanePageResult::PageRead;
    std::thread reader([&] { result = Device->ReadPage(page); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Part of the page has arrived, and the device says how long it is.
    const double fraction = Device->PageFraction();
    Device->Cancel();
    reader.join();
    EXPECT_EQ(result, TSanePageResult::Cancelled);
    EXPECT_EQ(page, nullptr);
    EXPECT_GT(fraction, 0.0);
    EXPECT_LT(fraction, 1.0);

    ASSERT_EQ(Device->SetResolution(25), TSaneResult::Ok);
    ASSERT_EQ(Device->SetScanArea(0, 0, 40, 30), TSaneResult::Ok);
    ASSERT_EQ(Device->ReadPage(page), TSanePageResult::PageRead);
    ExpectPackedDib(Shape(page), 24);
    EXPECT_EQ(Device->PageFraction(), 1.0);
}

} // namespace
