// SPDX-License-Identifier: GPL-3.0-or-later
// The layout rules of the print dialog on a known page: units, the first
// places, the options and the centring.

#include "engine/TestImages.h"
#include "print/PrintLayout.h"

#include <gtest/gtest.h>

namespace {

// A4 at 600 dpi with a printable area 5 mm in from each edge.
TPageGeometry A4At600() {
    TPageGeometry page;
    page.DotsPerInchX = page.DotsPerInchY = 600;
    page.PhysicalWidth = 4960;
    page.PhysicalHeight = 7016;
    page.OffsetX = page.OffsetY = 118;
    page.PrintableWidthMm = 200;
    page.PrintableHeightMm = 287;
    return page;
}

std::unique_ptr<TDIBImage> ImageAt(int width, int height, int dotsPerInch) {
    auto image = testimages::Blank(width, height);
    // Pixels per metre as a file stores them.
    image->Info->biXPelsPerMeter = image->Info->biYPelsPerMeter = int32_t(dotsPerInch / 0.0254 + 0.5);
    return image;
}

struct TLayoutFixture : ::testing::Test {
    std::unique_ptr<TDIBImage> Landscape = ImageAt(600, 400, 300);
    std::unique_ptr<TDIBImage> Second = ImageAt(100, 100, 0);
    TPrintList List;
    TPrintLayout Layout{List, A4At600()};

    void SetUp() override {
        List.resize(2);
        List[0].Name = QStringLiteral("landscape.jpg");
        List[0].Image = Landscape.get();
        List[1].Name = QStringLiteral("second.png");
        List[1].Image = Second.get();
        Layout.Initialise();
    }
};

} // namespace

TEST(PrintUnits, ConvertAsTheDialogShows) {
    EXPECT_EQ(TPrintLayout::ToDots(25.4L, UnitMillimetres, 600), 600);
    EXPECT_EQ(TPrintLayout::ToDots(10.0L, UnitMillimetres, 600), 236); // truncated, not rounded
    EXPECT_EQ(TPrintLayout::ToDots(2.0L, UnitInches, 600), 1200);
    EXPECT_EQ(TPrintLayout::ToDots(1.333L, UnitInches, 600), 799);
    TPrintList none;
    TPrintLayout layout(none, A4At600());
    EXPECT_NEAR(double(layout.FromDotsX(600)), 25.4, 1e-12);
    layout.Unit = UnitInches;
    EXPECT_NEAR(double(layout.FromDotsY(300)), 0.5, 1e-12);
    EXPECT_NEAR(double(layout.PrintableWidth()), 200 / 25.4, 1e-12);
}

TEST_F(TLayoutFixture, ImagesStartCascadedAtTheirOwnResolution) {
    EXPECT_EQ(List[0].Left, 118);
    EXPECT_EQ(List[0].Top, 118);
    EXPECT_EQ(List[1].Left, 138);
    EXPECT_EQ(List[1].Top, 138);
    // 600 x 400 pixels at 300 dpi: 2 x 1.333 inches.
    EXPECT_NEAR(double(List[0].ResolutionX), 300.0, 0.01);
    EXPECT_EQ(List[0].Width, 1200);
    EXPECT_EQ(List[0].Height, 800);
    EXPECT_NEAR(double(List[0].Aspect), 400.0 / 600.0, 1e-15);
    EXPECT_EQ(List[0].Title, QStringLiteral("landscape.jpg"));
    // No resolution of its own: the printer's, one pixel per dot.
    EXPECT_EQ(List[1].ResolutionX, 600);
    EXPECT_EQ(List[1].Width, 100);
}

TEST_F(TLayoutFixture, OneToOneAndBack) {
    Layout.SetOption(TPrintOption::OneToOne, true);
    // One pixel per dot on a 600 dpi printer: 1 x 0.667 inch.
    EXPECT_EQ(List[0].Width, 600);
    EXPECT_EQ(List[0].Height, 400);
    EXPECT_FALSE(Layout.SizeEditable());
    Layout.SetOption(TPrintOption::KeepAspect, true);
    EXPECT_FALSE(List[0].OneToOne);
    Layout.SetOption(TPrintOption::OneToOne, true);
    EXPECT_FALSE(List[0].KeepAspect);
    Layout.SetOption(TPrintOption::OneToOne, false);
    EXPECT_EQ(List[0].Width, 1200);
    EXPECT_EQ(List[0].Height, 800);
}

TEST_F(TLayoutFixture, FitToPageKeepingTheAspectFillsTheWidth) {
    Layout.SetOption(TPrintOption::KeepAspect, true);
    Layout.SetOption(TPrintOption::FitToPage, true);
    const int32_t width = TPrintLayout::ToDots(200, UnitMillimetres, 600);
    EXPECT_EQ(List[0].Width, width);
    EXPECT_EQ(List[0].Height, TPrintLayout::ToDots(200.0L * 400 / 600, UnitMillimetres, 600));
    // Without the aspect the whole printable area.
    Layout.SetOption(TPrintOption::KeepAspect, false);
    EXPECT_EQ(List[0].Height, TPrintLayout::ToDots(287, UnitMillimetres, 600));
}

TEST_F(TLayoutFixture, KeptAspectLinksWidthAndHeightOnce) {
    Layout.SetOption(TPrintOption::KeepAspect, true);
    Layout.SetWidth(100); // millimetres
    EXPECT_EQ(List[0].Width, TPrintLayout::ToDots(100, UnitMillimetres, 600));
    EXPECT_EQ(List[0].Height, TPrintLayout::ToDots(100.0L * 400 / 600, UnitMillimetres, 600));
    Layout.SetHeight(30);
    EXPECT_EQ(List[0].Width, TPrintLayout::ToDots(30.0L * 600 / 400, UnitMillimetres, 600));
    // Switched on with a tall frame, the height gives way.
    Layout.SetOption(TPrintOption::KeepAspect, false);
    Layout.SetHeight(100);
    Layout.SetOption(TPrintOption::KeepAspect, true);
    const long double width = Layout.FromDotsX(List[0].Width);
    EXPECT_EQ(List[0].Height, TPrintLayout::ToDots(width * 400 / 600, UnitMillimetres, 600));
}

TEST_F(TLayoutFixture, CentringStaysInsideThePrintableArea) {
    Layout.SetOption(TPrintOption::CenterH, true);
    Layout.SetOption(TPrintOption::CenterV, true);
    EXPECT_EQ(List[0].Left, (4960 - 1200) / 2);
    EXPECT_EQ(List[0].Top, (7016 - 800) / 2);
    // Wider than the sheet: at the printable area's left edge.
    Layout.SetWidth(400);
    EXPECT_EQ(List[0].Left, 118);
}

TEST_F(TLayoutFixture, ChoosingAndDeletingImages) {
    Layout.MakeActive(1);
    EXPECT_EQ(List[0].Name, QStringLiteral("second.png"));
    EXPECT_TRUE(Layout.DeleteActive());
    EXPECT_EQ(List.size(), 1u);
    EXPECT_FALSE(Layout.DeleteActive()); // never the last one
}
