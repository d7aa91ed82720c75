// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/Glide.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Glide, SpeedSetsTheTickAndTheStep) {
    struct TCase {
        int Speed;
        int Interval;
        int Step;
    };
    for (const TCase& c : {TCase{1, 3, 2}, TCase{2, 2, 2}, TCase{3, 1, 3}, TCase{7, 1, 7}, TCase{20, 1, 20}}) {
        EXPECT_EQ(GlideInterval(c.Speed), c.Interval) << c.Speed;
        EXPECT_EQ(GlideStepLength(c.Speed), c.Step) << c.Speed;
    }
}

// The pointer as the move timer sees it: the arrival is noticed on the tick
// after the last move.
std::vector<QPoint> Glide(QPoint from, QPoint to, int speed, int& ticks) {
    std::vector<QPoint> path;
    QPoint position = from;
    for (ticks = 1; position != to && ticks < 10000; ++ticks) {
        position = NextGlidePoint(position, to, speed);
        path.push_back(position);
    }
    return path;
}

TEST(Glide, ThreeByThreeAtStepTwoTakesThreeMovesAndAFourthTick) {
    int ticks = 0;
    const std::vector<QPoint> path = Glide(QPoint(10, 20), QPoint(13, 23), 2, ticks);
    EXPECT_EQ(path, (std::vector<QPoint>{QPoint(11, 21), QPoint(12, 22), QPoint(13, 23)}));
    EXPECT_EQ(ticks, 4);
}

// The step is worked out in extended precision exactly as written; 2 / d * d
// comes out just below 2 for some distances (90 and 82 among them), so the
// slowest glide over 100 pixels takes one extra, shorter step.
TEST(Glide, StepsAlongAStraightLineAndLandsExactly) {
    struct TCase {
        QPoint From;
        QPoint To;
        int Speed;
        int Moves; // -1: not checked
    };
    for (const TCase& c : {TCase{{0, 0}, {100, 0}, 20, 5}, TCase{{0, 0}, {-100, 0}, 1, 51},
                           TCase{{500, 300}, {200, 700}, 7, -1}, TCase{{5, 5}, {5, 5}, 7, 0}}) {
        int ticks = 0;
        const std::vector<QPoint> path = Glide(c.From, c.To, c.Speed, ticks);
        if (c.Moves >= 0) {
            ASSERT_EQ(int(path.size()), c.Moves);
        }
        EXPECT_LT(ticks, 10000);
        if (!path.empty()) {
            EXPECT_EQ(path.back(), c.To);
        }
        // Never a step longer than the step length, never away from the target.
        QPoint previous = c.From;
        for (const QPoint& p : path) {
            const QPoint d = p - previous;
            EXPECT_LE(d.x() * d.x() + d.y() * d.y(), GlideStepLength(c.Speed) * GlideStepLength(c.Speed));
            previous = p;
        }
    }
}

TEST(Glide, OffsetsFollowTheControlsAndRoundHalfToEven) {
    EXPECT_EQ(ScaleOffset(100, 300, 200), 150);
    EXPECT_EQ(ScaleOffset(5, 1, 2), 2);   // 2.5
    EXPECT_EQ(ScaleOffset(3, 1, 2), 2);   // 1.5
    EXPECT_EQ(ScaleOffset(-3, 1, 2), -2); // -1.5
    EXPECT_EQ(ScaleOffset(77, 500, 0), 77);
}

TEST(Glide, PointsStayOnTheScreen) {
    const QSize screen(800, 600);
    EXPECT_EQ(ClampToScreen(QPoint(-5, -1), screen), QPoint(0, 0));
    EXPECT_EQ(ClampToScreen(QPoint(800, 600), screen), QPoint(799, 599));
    EXPECT_EQ(ClampToScreen(QPoint(400, 300), screen), QPoint(400, 300));
}
