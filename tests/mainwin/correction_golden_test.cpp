// SPDX-License-Identifier: GPL-3.0-or-later
// "Correct image" from reference regions, end to end: the correction builder
// and the kernel together against a slow second computation that shares no
// code with them, byte for byte, for a table of levels, flags, gamma values,
// gray references and background answers.
#include "engine/CorrectImage.h"
#include "engine/Lists.h"
#include "engine/TestImages.h"
#include "mainwin/CorrectionBuilder.h"
#include "mainwin/ReferenceCorrection.h"
#include "mainwin/Settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

void PrintTo(const TColorTriple& c, std::ostream* os) {
    *os << "(R " << int(c.R) << ", G " << int(c.G) << ", B " << int(c.B) << ")";
}

namespace {

namespace ref = referencecorrection;

constexpr int32_t FixtureWidth = 24;
constexpr int32_t FixtureHeight = 16;

// Where the fixture's patches lie; Right and Bottom exclusive.
constexpr TRect WhitePatch{17, 1, 23, 6};
constexpr TRect BlownRow{17, 1, 23, 2}; // every pixel has red 255
constexpr TRect DarkPatch{1, 10, 7, 15};
constexpr TRect CrushedRow{1, 14, 7, 15}; // every pixel has green 0
constexpr TRect PinkPatch{9, 1, 14, 5};   // bright in red and blue only
constexpr TRect LightGrayPatch{9, 10, 14, 14};
constexpr TRect DarkGrayPatch{15, 10, 20, 14};
constexpr TRect DarkGreenPatch{1, 2, 6, 6}; // green is its largest channel
// Single gradient pixels whose largest channel lies on the gray threshold
// (95, see the cases) and one above it.
constexpr TRect GrayAtThreshold{4, 6, 5, 7};
constexpr TRect GrayAboveThreshold{6, 0, 7, 1};

constexpr bool Inside(TRect r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// A warm, slightly noisy gradient like a photograph, with a sheet of paper
// (including blown highlights), a dark bluish shadow (including crushed
// pixels), a dark green shadow, a magenta-ish object, and a light and a dark
// gray card. The light
// card has two stray bluish pixels that must not pull its average.
TColorTriple FixturePixel(int x, int y) {
    if (Inside(WhitePatch, x, y)) {
        if (y == BlownRow.Top)
            return ColorTriple(255, uint8_t(240 + (x * 3 + y) % 7), uint8_t(226 + (x + 2 * y) % 9));
        if (x == 20 && y == 3)
            return ColorTriple(255, 252, 250);
        if (x == 18 && y == 4)
            return ColorTriple(230, 224, 210);
        return ColorTriple(uint8_t(247 + (x + y) % 6), uint8_t(240 + (x * 3 + y) % 7),
                           uint8_t(226 + (x + 2 * y) % 9));
    }
    if (Inside(DarkPatch, x, y)) {
        if (y == CrushedRow.Top)
            return ColorTriple(uint8_t(12 + (x + y) % 5), 0, uint8_t(24 + (x + 3 * y) % 8));
        if (x == 3 && y == 11)
            return ColorTriple(5, 6, 9);
        if (x == 5 && y == 12)
            return ColorTriple(2, 0, 3);
        return ColorTriple(uint8_t(12 + (x + y) % 5), uint8_t(14 + (2 * x + y) % 6),
                           uint8_t(24 + (x + 3 * y) % 8));
    }
    if (Inside(PinkPatch, x, y))
        return ColorTriple(uint8_t(244 + (x + y) % 5), uint8_t(98 + (x * 2 + y) % 9),
                           uint8_t(232 + (x + y * 2) % 7));
    if (Inside(LightGrayPatch, x, y)) {
        if ((x == 11 && y == 11) || (x == 12 && y == 12))
            return ColorTriple(120, 150, 230);
        return ColorTriple(uint8_t(182 + (x + y) % 3), uint8_t(176 + (x * 2 + y) % 4),
                           uint8_t(168 + (x + 2 * y) % 5));
    }
    if (Inside(DarkGreenPatch, x, y))
        return ColorTriple(uint8_t(10 + (x + y) % 5), uint8_t(30 + (x * 2 + y) % 7),
                           uint8_t(16 + (x + 2 * y) % 5));
    if (Inside(DarkGrayPatch, x, y))
        return ColorTriple(uint8_t(62 + (x + y) % 3), uint8_t(58 + (x + y) % 4), uint8_t(52 + x % 3));
    const int jitter = (x * 7 + y * 13) % 5 - 2;
    const int jitter2 = (x * 11 + y * 5) % 7 - 3;
    return ColorTriple(uint8_t(60 + 6 * x + 2 * y + jitter), uint8_t(50 + 5 * x + 4 * y + jitter2),
                       uint8_t(40 + 3 * x + 6 * y - jitter));
}

// Stored points of the image as its loading would have measured them; not
// neutral, so that the mappings without white sheet or black paint have
// something to neutralise.
constexpr TColorTriple StoredWhitePoint = ColorTriple(250, 243, 231);
constexpr TColorTriple StoredBlackPoint = ColorTriple(14, 16, 28);

std::unique_ptr<TDIBImage> MakeFixture() {
    auto image = testimages::Blank(FixtureWidth, FixtureHeight);
    if (!image)
        return nullptr;
    for (int y = 0; y < FixtureHeight; ++y)
        for (int x = 0; x < FixtureWidth; ++x)
            testimages::SetPixel(*image, x, y, FixturePixel(x, y));
    image->WhitePoint = StoredWhitePoint;
    image->BlackPoint = StoredBlackPoint;
    return image;
}

// Answers the builder's questions as a case says and counts them.
class TScriptedQuestions : public TCorrectionQuestions {
public:
    TBackgroundAnswer Background = TBackgroundAnswer::Usual;
    // A coefficient the user types into the dialog before answering.
    std::optional<long double> TypedCoefficient;
    bool GoOnWhenBlackNearWhite = true;

    int BackgroundAsked = 0;
    int BlackNearWhiteAsked = 0;
    int AreasNoted = 0;
    int RegionMovesAsked = 0;

    TBackgroundAnswer AskBackground(TConfigSettings& settings) override {
        ++BackgroundAsked;
        if (TypedCoefficient)
            settings.SetBackgroundValue(*TypedCoefficient);
        return Background;
    }
    void InformAreasNotUsed() override { ++AreasNoted; }
    bool ConfirmBlackNearWhite() override {
        ++BlackNearWhiteAsked;
        return GoOnWhenBlackNearWhite;
    }
    bool ConfirmRegionColorMoved() override {
        ++RegionMovesAsked;
        return true;
    }
};

struct TGoldenCase {
    const char* Name;
    uint8_t WhiteLevel;
    uint8_t BlackLevel;
    bool ContrastWhite;
    bool ContrastBlack;
    bool WhiteSheet;
    bool BlackPaint;
    float Gamma;
    TRect White;
    TRect Black;
    std::optional<TRect> Gray = std::nullopt;
    TBackgroundAnswer Answer = TBackgroundAnswer::Usual;
    long double StoredCoefficient = 1.0L;
    std::optional<long double> TypedCoefficient = std::nullopt;
    bool GoOnWhenBlackNearWhite = true;
};

// The case's name is enough in failure messages.
void PrintTo(const TGoldenCase& testCase, std::ostream* os) {
    *os << testCase.Name;
}

ref::BackgroundAnswer ReferenceAnswer(TBackgroundAnswer answer) {
    switch (answer) {
    case TBackgroundAnswer::Special:
        return ref::BackgroundAnswer::Special;
    case TBackgroundAnswer::Usual:
        return ref::BackgroundAnswer::Usual;
    case TBackgroundAnswer::Cancel:
        break;
    }
    return ref::BackgroundAnswer::Cancel;
}

void PutRegion(TRefRegionList& list, uint8_t kind, TRect rect) {
    TRect oldRect;
    list.PutUnique(testimages::MakeRegion(kind, rect), oldRect);
}

// The first few differing bytes, with position and channel, for the message.
std::string PixelDifferences(const TDIBImage& image, const std::vector<uint8_t>& expected) {
    static const char* const channelNames[3] = {"B", "G", "R"};
    std::ostringstream text;
    int shown = 0;
    int total = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const int actual = image.Row(y)[3 * x + c];
                const int wanted = expected[(static_cast<std::size_t>(y) * image.Width() + x) * 3 + c];
                if (actual == wanted)
                    continue;
                if (shown++ < 12)
                    text << "  (" << x << ", " << y << ") " << channelNames[c] << ": got " << actual
                         << ", reference " << wanted << " (source pixel "
                         << testing::PrintToString(FixturePixel(x, y)) << ")\n";
                ++total;
            }
    if (total != 0)
        text << "  " << total << " bytes differ\n";
    return text.str();
}

std::string TableDifferences(const TToneTable& actual, const ref::ByteTable& expected) {
    std::ostringstream text;
    int shown = 0;
    for (int i = 0; i < 256; ++i)
        if (actual[i] != expected[i] && shown++ < 8)
            text << " [" << i << "] got " << int(actual[i]) << ", reference " << int(expected[i]) << ";";
    return text.str();
}

// Light colours at t = 95 and above replace the white point: the stored points
// reach 250 and 28 at most, and round(222 * 0.3) + 28 = 95.
const TGoldenCase GoldenCases[] = {
    {"PhotoPreset", 2, 2, true, true, true, true, 1.0f, WhitePatch, DarkPatch},
    {"SupersoftWithGammaUp", 1, 1, true, true, true, true, 1.7f, WhitePatch, DarkPatch},
    {"MeanAveragesWithoutContrastGammaDown", 3, 3, false, false, true, true, 0.6f, WhitePatch, DarkPatch},
    {"DeepFromImagePoints", 4, 4, true, true, false, false, 1.0f, WhitePatch, DarkPatch},
    {"SoftWhiteFromImagePointMeanBlackPaint", 2, 3, false, true, false, true, 1.7f, WhitePatch, DarkPatch},
    {"MeanWhiteSheetSupersoftBlackFromImagePoint", 3, 1, true, false, true, false, 0.6f, WhitePatch,
     DarkPatch},
    {"DeepWhiteSoftBlackAllFlagsOff", 4, 2, false, false, false, false, 1.0f, WhitePatch, DarkPatch},
    {"SupersoftWhiteDeepBlack", 1, 4, false, true, true, false, 1.7f, WhitePatch, DarkPatch},
    {"WhiteLevelNoneKeepsPureWhite", 0, 2, true, true, true, true, 1.0f, WhitePatch, DarkPatch},
    {"BlackLevelNoneKeepsPureBlack", 2, 0, true, false, false, true, 0.6f, WhitePatch, DarkPatch},
    {"BlownAndCrushedRegionsFallBack", 2, 2, true, true, true, true, 1.0f, BlownRow, CrushedRow},
    {"LightGrayReplacesWhite", 2, 2, true, true, true, true, 1.0f, WhitePatch, DarkPatch, LightGrayPatch},
    {"DarkGrayReplacesBlack", 4, 1, true, true, false, false, 1.7f, WhitePatch, DarkPatch, DarkGrayPatch},
    {"LightGrayWithImagePoints", 3, 3, true, true, false, false, 0.6f, WhitePatch, DarkPatch, LightGrayPatch},
    {"BackgroundSpecialSquareRoot", 2, 2, true, true, true, true, 1.0f, PinkPatch, DarkPatch, std::nullopt,
     TBackgroundAnswer::Special, 0.5L},
    {"BackgroundSpecialCoefficientTypedWhileAsked", 3, 3, true, true, false, false, 1.7f, PinkPatch,
     DarkPatch, std::nullopt, TBackgroundAnswer::Special, 1.0L, 2.0L},
    {"BackgroundSpecialWithGray", 1, 2, true, true, true, true, 0.6f, PinkPatch, DarkPatch, DarkGrayPatch,
     TBackgroundAnswer::Special, 1.25L},
    {"BackgroundSpecialGreenShadow", 2, 2, true, true, true, true, 1.0f, PinkPatch, DarkGreenPatch,
     std::nullopt, TBackgroundAnswer::Special, 0.5L},
    {"GrayOnThresholdReplacesBlack", 2, 2, true, true, true, true, 1.0f, WhitePatch, DarkPatch,
     GrayAtThreshold},
    {"GrayAboveThresholdReplacesWhite", 2, 2, true, true, true, true, 1.7f, WhitePatch, DarkPatch,
     GrayAboveThreshold},
    {"BackgroundUsual", 2, 2, true, true, true, true, 1.0f, PinkPatch, DarkPatch, std::nullopt,
     TBackgroundAnswer::Usual},
    {"BackgroundCancelled", 2, 2, true, true, true, true, 1.0f, PinkPatch, DarkPatch, std::nullopt,
     TBackgroundAnswer::Cancel},
    {"BlackNearWhiteAccepted", 1, 1, true, true, true, true, 1.0f, WhitePatch, WhitePatch},
    {"BlackNearWhiteRejected", 1, 1, true, true, true, true, 1.0f, WhitePatch, WhitePatch, std::nullopt,
     TBackgroundAnswer::Usual, 1.0L, std::nullopt, false},
};

// The second computation of a case on the fixture.
ref::Result ReferenceResult(const TDIBImage& image, const TGoldenCase& c) {
    ref::Regions regions;
    regions.White = c.White;
    regions.Black = c.Black;
    regions.Gray = c.Gray;
    ref::Settings settings;
    settings.WhiteLevel = c.WhiteLevel;
    settings.BlackLevel = c.BlackLevel;
    settings.ContrastWhite = c.ContrastWhite;
    settings.ContrastBlack = c.ContrastBlack;
    settings.WhiteSheet = c.WhiteSheet;
    settings.BlackPaint = c.BlackPaint;
    settings.Gamma = c.Gamma;
    // The coefficient in force is the one the user leaves in the dialog.
    settings.BackgroundCoefficient = c.TypedCoefficient.value_or(c.StoredCoefficient);
    settings.AutoCorrection = true;
    ref::Answers answers;
    answers.Background = ReferenceAnswer(c.Answer);
    answers.GoOnWhenBlackNearWhite = c.GoOnWhenBlackNearWhite;
    const ref::Pixels pixels{image.Row(0), -static_cast<std::ptrdiff_t>(image.Stride()), image.Width(),
                             image.Height()};
    return ref::CorrectWithRegions(pixels, image.WhitePoint, image.BlackPoint, regions, settings, answers);
}

class CorrectionGolden : public testing::TestWithParam<TGoldenCase> {};

TEST_P(CorrectionGolden, MatchesReferenceByteForByte) {
    const TGoldenCase& testCase = GetParam();
    const auto image = MakeFixture();
    ASSERT_NE(image, nullptr);

    TRefRegionList regions;
    PutRegion(regions, RegionWhite, testCase.White);
    PutRegion(regions, RegionBlack, testCase.Black);
    if (testCase.Gray)
        PutRegion(regions, RegionGray, *testCase.Gray);
    const TRefRegionList areas;

    TConfigSettings settings = DefaultConfigSettings(TWindowPlacement{});
    settings.WhiteLevel = testCase.WhiteLevel;
    settings.BlackLevel = testCase.BlackLevel;
    settings.ContrastWhite = testCase.ContrastWhite;
    settings.ContrastBlack = testCase.ContrastBlack;
    settings.WhiteSheet = testCase.WhiteSheet;
    settings.BlackPaint = testCase.BlackPaint;
    settings.Gamma = testCase.Gamma;
    settings.AutoCorrection = 1;
    settings.SetBackgroundValue(testCase.StoredCoefficient);

    TScriptedQuestions questions;
    questions.Background = testCase.Answer;
    questions.TypedCoefficient = testCase.TypedCoefficient;
    questions.GoOnWhenBlackNearWhite = testCase.GoOnWhenBlackNearWhite;

    // Both reference regions are always given, so the automatic search must
    // not run even though the correction counts as automatic.
    TToneTableList tables;
    CorrectionParams params;
    params.AutoCorrection = true;
    params.UseMask = false;
    params.ToneTables = &tables;
    TCorrectionTrace trace;
    const TCorrectionInputs inputs{image.get(), &regions, &areas, &settings};
    const TBuildResult built = BuildCorrectionParams(inputs, questions, params, nullptr, &trace);

    const ref::Result expected = ReferenceResult(*image, testCase);
    ASSERT_NE(expected.Status, ref::Outcome::NotCovered);

    EXPECT_EQ(questions.BlackNearWhiteAsked, expected.AskedBlackNearWhite ? 1 : 0);
    EXPECT_EQ(questions.BackgroundAsked, expected.AskedBackground ? 1 : 0);
    EXPECT_EQ(questions.AreasNoted, 0);
    EXPECT_EQ(questions.RegionMovesAsked, 0);

    if (expected.Status == ref::Outcome::Abandoned) {
        EXPECT_EQ(built, TBuildResult::Abandoned);
        return;
    }
    ASSERT_EQ(built, TBuildResult::Built);

    EXPECT_FALSE(trace.AutomaticSearch);
    EXPECT_EQ(trace.White, expected.White);
    EXPECT_EQ(trace.Black, expected.Black);
    EXPECT_EQ(trace.HasGray, expected.HasGray);
    if (expected.HasGray) {
        EXPECT_EQ(trace.Gray, expected.Gray);
        EXPECT_EQ(trace.GrayIsWhite, expected.GrayIsWhite);
    }
    EXPECT_EQ(trace.WhiteMapping.Source, expected.WhiteSource);
    EXPECT_EQ(trace.WhiteMapping.Target, expected.WhiteTarget);
    EXPECT_EQ(trace.BlackMapping.Source, expected.BlackSource);
    EXPECT_EQ(trace.BlackMapping.Target, expected.BlackTarget);

    EXPECT_EQ(params.UseBackgroundDamping, expected.UseDamping);
    if (expected.UseDamping) {
        EXPECT_EQ(params.DampedChannel, expected.DampedChannel);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(params.DampingCurve[i], expected.DampingCurve[i]) << "damping curve at " << i;
    }
    EXPECT_EQ(params.UseBrightnessCurve, expected.UseBrightness);
    if (expected.UseBrightness) {
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(params.BrightnessFactors[i], expected.BrightnessFactors[i])
                << "brightness factor at " << i;
    }
    EXPECT_EQ(tables.Count(), 1);

    static const char* const channelNames[3] = {"blue", "green", "red"};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(params.SummaryTables[c], expected.Tables[static_cast<std::size_t>(c)])
            << channelNames[c] << " table:" << TableDifferences(params.SummaryTables[c], expected.Tables[c]);

    const auto newPoint = [&params](TColorTriple stored) {
        return TColorTriple{params.SummaryTables[0][stored.B], params.SummaryTables[1][stored.G],
                            params.SummaryTables[2][stored.R]};
    };
    EXPECT_EQ(newPoint(image->WhitePoint), expected.NewWhitePoint);
    EXPECT_EQ(newPoint(image->BlackPoint), expected.NewBlackPoint);

    ASSERT_TRUE(CorrectImage(*image, *image, params, {}));
    EXPECT_EQ(PixelDifferences(*image, expected.Corrected), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CorrectionGolden, testing::ValuesIn(GoldenCases),
                         [](const testing::TestParamInfo<TGoldenCase>& info) {
                             return std::string(info.param.Name);
                         });

// The reference itself must see what the fixture was built to show, or the
// golden comparison would prove little.
TEST(CorrectionGoldenFixture, CasesReachTheBranchesTheyAreNamedFor) {
    const auto image = MakeFixture();
    ASSERT_NE(image, nullptr);
    const auto run = [&](const TGoldenCase& c) { return ReferenceResult(*image, c); };
    const auto find = [](const std::string& name) -> const TGoldenCase& {
        for (const TGoldenCase& c : GoldenCases)
            if (name == c.Name)
                return c;
        ADD_FAILURE() << name;
        return GoldenCases[0];
    };

    // Exclusion matters: the saturated and the zero pixels are skipped at
    // "soft" and taken at "supersoft".
    EXPECT_EQ(run(find("PhotoPreset")).White, ColorTriple(251, 246, 232));
    EXPECT_EQ(run(find("PhotoPreset")).Black, ColorTriple(5, 6, 9));
    EXPECT_EQ(run(find("SupersoftWithGammaUp")).White, ColorTriple(255, 252, 250));
    EXPECT_EQ(run(find("SupersoftWithGammaUp")).Black, ColorTriple(2, 0, 3));
    // "Deep" takes the other end of each region.
    EXPECT_EQ(run(find("DeepFromImagePoints")).White, ColorTriple(230, 224, 210));
    // Regions where every pixel is excluded fall back to the plain extreme.
    EXPECT_EQ(run(find("BlownAndCrushedRegionsFallBack")).White.R, 255);
    EXPECT_EQ(run(find("BlownAndCrushedRegionsFallBack")).Black.G, 0);
    // The stray bluish pixels of the light card are outvoted.
    const ref::Result light = run(find("LightGrayReplacesWhite"));
    EXPECT_TRUE(light.GrayIsWhite);
    EXPECT_GE(light.Gray.R, light.Gray.G);
    EXPECT_GE(light.Gray.G, light.Gray.B);
    EXPECT_FALSE(run(find("DarkGrayReplacesBlack")).GrayIsWhite);
    EXPECT_EQ(run(find("GrayOnThresholdReplacesBlack")).Black, ColorTriple(95, 95, 89));
    EXPECT_EQ(run(find("GrayAboveThresholdReplacesWhite")).White, ColorTriple(96, 80, 58));
    // The magenta object leaves green with a small spread: damping green.
    const ref::Result damped = run(find("BackgroundSpecialSquareRoot"));
    EXPECT_TRUE(damped.AskedBackground);
    EXPECT_TRUE(damped.UseDamping);
    EXPECT_EQ(damped.DampedChannel, DampedGreen);
    // In the green shadow the damped channel is the black point's largest, so
    // the factor at its largest channel differs from the factor the kernel
    // would use for that pixel (the largest of the other two).
    const ref::Result greenShadow = run(find("BackgroundSpecialGreenShadow"));
    EXPECT_TRUE(greenShadow.UseDamping);
    EXPECT_EQ(greenShadow.DampedChannel, DampedGreen);
    EXPECT_FALSE(run(find("PhotoPreset")).AskedBackground);
    EXPECT_TRUE(run(find("BlackNearWhiteAccepted")).AskedBlackNearWhite);
    EXPECT_FALSE(run(find("PhotoPreset")).AskedBlackNearWhite);
}

} // namespace
