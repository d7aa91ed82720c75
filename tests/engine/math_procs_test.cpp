// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MathProcs.h"

#include <gtest/gtest.h>

TEST(LinearTable, PassesThroughBothPointsAndClamps) {
    TToneTable t;
    BuildLinearTable(t, 10, 0, 245, 255);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[10], 0);
    EXPECT_EQ(t[245], 255);
    EXPECT_EQ(t[255], 255);
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(t[i], t[i - 1]);

    BuildLinearTable(t, 0, 255, 255, 0); // falling line
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[255], 0);
    EXPECT_EQ(t[128], 127);
}

TEST(LinearTable, EqualInputsGiveAHardStep) {
    TToneTable t;
    BuildLinearTable(t, 100, 0, 100, 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t[i], i <= 100 ? 0 : 255) << i;
    BuildLinearTable(t, 100, 40, 100, 40);
    EXPECT_EQ(t[99], 0);
    EXPECT_EQ(t[100], 40);
    EXPECT_EQ(t[101], 255);
}

TEST(LinearTable, SlopeIsStoredAsFloat) {
    // Slope 1/3 is not exact in a float; the table follows the float value:
    // at i = 3 the product is just above or below 1, and ties round to even.
    TToneTable t;
    BuildLinearTable(t, 0, 0, 3, 1);
    const float slope = static_cast<float>(1.0L / 3.0L);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t[i], ClampToByte(Round((long double)i * slope))) << i;
}

TEST(CurveTable, NarrowSpanIsTheStraightLine) {
    TToneTable curve, line;
    BuildCurveTable({10, 20}, {10, 100}, {11, 40}, curve);
    for (int i = 0; i < 256; ++i)
        line[i] = ClampToByte(Round(20.0L * i - 180.0L));
    EXPECT_EQ(curve, line);
}

TEST(CurveTable, BendsThroughTheMiddlePoint) {
    TToneTable t;
    BuildCurveTable({0, 0}, {128, 180}, {255, 255}, t);
    // Later samples overwrite earlier ones at the same index, so entry 0 holds
    // the last sample before X reaches 1, not the end point itself.
    EXPECT_LE(t[0], 2);
    EXPECT_EQ(t[255], 255);
    EXPECT_NEAR(t[128], 180, 1);
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(t[i], t[i - 1]) << i;

    // Outside its span the curve continues the line through the end points.
    BuildCurveTable({50, 30}, {100, 120}, {150, 130}, t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[20], 0);
    EXPECT_EQ(t[40], 20);
    EXPECT_EQ(t[200], 180);
    EXPECT_EQ(t[255], 235);
    EXPECT_NEAR(t[100], 120, 1);
}

TEST(GammaFactors, OneLeavesBrightnessAlone) {
    TFloatTable f;
    BuildGammaFactors(f, 1.0f);
    EXPECT_EQ(f[0], 0.0f);
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(f[i], 1.0f) << i;
}

TEST(GammaFactors, AboveOneLiftsBelowOneLowersSymmetrically) {
    TFloatTable up, down;
    BuildGammaFactors(up, 2.0f);
    BuildGammaFactors(down, 0.5f);
    for (int i = 1; i < 255; ++i) {
        EXPECT_GT(up[i], 1.0f) << i;
        EXPECT_LT(down[i], 1.0f) << i;
        // The lower curve is the upper one mirrored through the centre.
        EXPECT_NEAR(down[i] * i, 255.0f - up[255 - i] * (255 - i), 1e-3f) << i;
    }
    EXPECT_FLOAT_EQ(up[255], 1.0f);
    EXPECT_FLOAT_EQ(up[64], static_cast<float>(static_cast<float>(255.0L * std::pow(64.0L / 255.0L, 0.5L)) / 64.0L));
}

TEST(GammaRamp, RisesToOneOverCountEntries) {
    TFloatTable r;
    BuildGammaRamp(0, r, 0.7f);
    for (float v : r)
        EXPECT_EQ(v, 1.0f);

    BuildGammaRamp(4, r, 1.0f);
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r[i], expected[i]) << i;

    BuildGammaRamp(10, r, 0.5f);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_FLOAT_EQ(r[5], static_cast<float>(1.0L - std::pow(0.5L, 0.5L)));
    EXPECT_EQ(r[200], 1.0f);
}

TEST(SortedOf3, PicksByRank) {
    struct {
        int32_t a, b, c;
        int index;
        int32_t expected;
    } cases[] = {{7, 3, 5, 3, 7}, {7, 3, 5, 1, 3}, {7, 3, 5, 2, 5}, {1, 1, 0, 2, 1}, {-4, 9, 2, 1, -4}};
    for (const auto& c : cases)
        EXPECT_EQ(SortedOf3(c.a, c.b, c.c, c.index), c.expected);
}

TEST(Histogram, MeanAndThresholds) {
    THistogram h{};
    EXPECT_EQ(HistogramMean(h), 0);
    EXPECT_EQ(HistogramThreshold(h, 1, 1), 0);
    EXPECT_EQ(HistogramThreshold(h, 1, 2), 255);
    EXPECT_EQ(HistogramThreshold(h, 1, 3), 0);

    h[10] = 1;
    h[11] = 1; // mean 10.5 rounds to the even 10
    EXPECT_EQ(HistogramMean(h), 10);
    h[13] = 2; // (10 + 11 + 26) / 4 = 11.75
    EXPECT_EQ(HistogramMean(h), 12);
    EXPECT_EQ(HistogramThreshold(h, 2, 1), 11);
    EXPECT_EQ(HistogramThreshold(h, 2, 2), 13);
    EXPECT_EQ(HistogramThreshold(h, 3, 2), 11);
    EXPECT_EQ(HistogramThreshold(h, 5, 1), 0);
    EXPECT_EQ(HistogramThreshold(h, 5, 2), 255);
}
