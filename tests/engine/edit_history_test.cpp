// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/EditHistory.h"
#include "engine/Geometry.h"
#include "tests/engine/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using testimages::Random;

// A failing CopyPicture is reported through the test, but the copy is still returned and the
// caller goes on with it.
std::unique_ptr<TDIBImage> Copy(const TDIBImage& image) {
    auto copy = std::make_unique<TDIBImage>();
    EXPECT_TRUE(CopyPicture(image, *copy));
    return copy;
}

// Same header, colour table, pixels, padding and facts.
::testing::AssertionResult SamePicture(const TDIBImage& a, const TDIBImage& b) {
    // HeaderSize covers the colour table and ImageSize whole padded rows, so table and padding
    // bytes are compared too.
    if (a.HeaderSize() != b.HeaderSize() || a.ImageSize() != b.ImageSize() ||
        std::memcmp(a.Info, b.Info, a.HeaderSize()) != 0)
        return ::testing::AssertionFailure() << "headers differ";
    if (std::memcmp(a.Bits, b.Bits, a.ImageSize()) != 0)
        return ::testing::AssertionFailure() << "pixels differ";
    if (!(FactsOf(a) == FactsOf(b)))
        return ::testing::AssertionFailure() << "facts differ";
    return ::testing::AssertionSuccess();
}

// The operations a window runs in place, each making its result from the
// picture as it is.
struct TChange {
    // Make builds a new picture from the current one without changing it, so the same change can
    // be made twice with equal results.
    const char* Name;
    std::function<std::unique_ptr<TDIBImage>(const TDIBImage&)> Make;
    // Whether the history is expected to keep the old picture whole rather than only the bytes
    // that changed.
    bool KeptWhole;
};

// Flips the middle byte of each 24-bit pixel in the rectangle, given as Left, Top, Right, Bottom:
// {3, 4, 9, 7} covers 6 columns by 3 rows, 18 bytes. The corrected flag and white point change as
// well, so undoing must restore more than pixels.
std::unique_ptr<TDIBImage> ChangeRect(const TDIBImage& image, TRect rect) {
    auto result = Copy(image);
    for (int32_t y = rect.Top; y < rect.Bottom; ++y)
        for (int32_t x = rect.Left; x < rect.Right; ++x)
            result->Row(y)[3 * x + 1] ^= 0x5A;
    result->Corrected = true;
    result->WhitePoint = ColorTriple(240, 230, 220);
    return result;
}

// Built once and shared by every test. The crop changes the size (33 x 17 becomes 18 x 12 in the
// first test), and the resolution change touches a single header field.
const std::vector<TChange>& Changes() {
    static const std::vector<TChange> changes{
        {"a layer of a few pixels", [](const TDIBImage& i) { return ChangeRect(i, {3, 4, 9, 7}); }, false},
        {"every pixel",
         [](const TDIBImage& i) {
             auto result = Copy(i);
             for (uint32_t k = 0; k < result->ImageSize(); ++k)
                 result->Bits[k] = uint8_t(~result->Bits[k]);
             return result;
         },
         true},
        {"a crop",
         [](const TDIBImage& i) {
             std::unique_ptr<TDIBImage> cropped;
             EXPECT_EQ(CropImage(i, TRect{2, 1, 20, 13}, cropped, {}), GeometryDone);
             return cropped;
         },
         true},
        {"the resolution only",
         [](const TDIBImage& i) {
             auto result = Copy(i);
             result->Info->biXPelsPerMeter = 11811;
             return result;
         },
         false},
    };
    return changes;
}

TEST(EditHistory, EachChangeIsUndoneAndRedoneByteForByte) {
    for (const TChange& change : Changes()) {
        SCOPED_TRACE(change.Name);
        THistoryBudget budget(1 << 20);
        TEditHistory history(budget);
        std::unique_ptr<TDIBImage> current = Random(33, 17, 5);
        const auto original = Copy(*current);
        const auto expected = change.Make(*current);
        // Make runs again rather than handing over expected, so Commit gets a picture of its own.
        // It leaves current holding that picture, as the next check shows.
        history.Commit(current, change.Make(*current), TStepInfo{7, "a.png", "Untitled 1"});
        ASSERT_TRUE(SamePicture(*current, *expected));
        // A change kept whole costs the old picture; a delta only what changed.
        if (change.KeptWhole)
            EXPECT_EQ(history.MemoryBytes(), original->HeaderSize() + original->ImageSize());
        else
            EXPECT_LT(history.MemoryBytes(), original->ImageSize() / 4);
        // At 33 x 17 and 24 bits a row is 99 bytes padded to 100, so a whole step costs 40 + 1700
        // = 1740 bytes, while a delta must stay under 425. The budget's use equals the history's
        // because no other history charges it.
        EXPECT_EQ(budget.Used(), history.MemoryBytes());

        std::unique_ptr<TDIBImage> scratch;
        // Before gives the picture the next undo would bring back, building it in scratch where
        // needed, without changing current.
        const TDIBImage* before = history.Before(*current, scratch);
        ASSERT_NE(before, nullptr);
        EXPECT_TRUE(SamePicture(*before, *original));

        // Undo restores current and returns the step's information; with nothing left to undo it
        // returns nothing.
        const std::optional<TStepInfo> undone = history.Undo(current);
        ASSERT_TRUE(undone);
        EXPECT_EQ(undone->Operation, 7);
        EXPECT_EQ(undone->NameBefore, "a.png");
        EXPECT_TRUE(SamePicture(*current, *original));
        EXPECT_FALSE(history.Undo(current));
        ASSERT_TRUE(history.Redo(current));
        EXPECT_TRUE(SamePicture(*current, *expected));
        EXPECT_FALSE(history.Redo(current));
    }
}

TEST(EditHistory, StepsInARowWalkBackAndForthThroughEveryPicture) {
    THistoryBudget budget(1 << 20);
    TEditHistory history(budget);
    std::unique_ptr<TDIBImage> current = Random(40, 30, 9);
    std::vector<std::unique_ptr<TDIBImage>> pictures;
    // pictures[0] is the start, and each later entry is the picture after one more change, five in
    // all.
    pictures.push_back(Copy(*current));
    for (const TChange& change : Changes()) {
        history.Commit(current, change.Make(*current), TStepInfo{});
        pictures.push_back(Copy(*current));
    }
    // Walks back from the last picture to the first, then forward again through each one.
    for (std::size_t k = pictures.size() - 1; k > 0; --k) {
        ASSERT_TRUE(history.Undo(current));
        EXPECT_TRUE(SamePicture(*current, *pictures[k - 1])) << "back to " << k - 1;
    }
    for (std::size_t k = 1; k < pictures.size(); ++k) {
        ASSERT_TRUE(history.Redo(current));
        EXPECT_TRUE(SamePicture(*current, *pictures[k])) << "forward to " << k;
    }
    // A new change after going back drops the way forward.
    ASSERT_TRUE(history.Undo(current));
    ASSERT_TRUE(history.Undo(current));
    // After two undos current equals pictures[2]. The new commit removes the steps that led to
    // pictures[3] and pictures[4], so one undo lands back on pictures[2], which is pictures[size -
    // 3].
    history.Commit(current, Changes()[0].Make(*current), TStepInfo{});
    EXPECT_FALSE(history.CanRedo());
    ASSERT_TRUE(history.Undo(current));
    EXPECT_TRUE(SamePicture(*current, *pictures[pictures.size() - 3]));
}

TEST(EditHistory, TheBudgetDropsTheOldestStepsOfAnyPictureAndNeverAPicture) {
    // The every-pixel change is kept whole, so each step costs one picture: 40 header bytes plus
    // 64 rows of 192 bytes, 12328 bytes.
    auto whole = [](const TDIBImage& i) { return Changes()[1].Make(i); };
    std::unique_ptr<TDIBImage> first = Random(64, 64, 1);
    std::unique_ptr<TDIBImage> second = Random(64, 64, 2);
    const uint64_t stepBytes = first->HeaderSize() + first->ImageSize();
    // Both histories charge the same budget, which has room for exactly three such steps.
    THistoryBudget budget(3 * stepBytes);
    TEditHistory a(budget), b(budget);

    a.Commit(first, whole(*first), TStepInfo{1, {}, {}});
    b.Commit(second, whole(*second), TStepInfo{2, {}, {}});
    a.Commit(first, whole(*first), TStepInfo{3, {}, {}});
    EXPECT_EQ(budget.Used(), 3 * stepBytes);
    const auto secondNow = Copy(*second);
    // The fourth step pushes out the first one made, which was a's.
    b.Commit(second, whole(*second), TStepInfo{4, {}, {}});
    // Step 1 was the oldest, so a keeps only step 3 while b keeps steps 2 and 4.
    EXPECT_EQ(a.UndoCount(), 1u);
    EXPECT_EQ(b.UndoCount(), 2u);
    EXPECT_LE(budget.Used(), budget.Limit());
    EXPECT_EQ(a.NextUndo()->Operation, 3);

    // A lower limit drops at once, oldest first; the pictures stay.
    const auto firstNow = Copy(*first);
    // With room for a single step, only the newest of all, b's step 4, survives. Dropping steps
    // leaves the current pictures untouched.
    budget.SetLimit(stepBytes);
    EXPECT_EQ(a.UndoCount() + b.UndoCount(), 1u);
    EXPECT_EQ(b.NextUndo()->Operation, 4);
    EXPECT_TRUE(SamePicture(*first, *firstNow));
    ASSERT_TRUE(b.Undo(second));
    EXPECT_TRUE(SamePicture(*second, *secondNow));

    // A step larger than the whole budget cannot be kept, and the steps
    // before it no longer lead anywhere.
    budget.SetLimit(stepBytes - 1);
    // The new step needs 12328 bytes but the limit is 12327, so it cannot be kept, a has nothing
    // to undo, and use stays within the limit.
    a.Commit(first, whole(*first), TStepInfo{5, {}, {}});
    EXPECT_FALSE(a.CanUndo());
    EXPECT_LE(budget.Used(), budget.Limit());
}

TEST(EditHistory, TheSavedMarkFollowsTheSteps) {
    THistoryBudget budget(1 << 20);
    TEditHistory history(budget);
    std::unique_ptr<TDIBImage> current = Random(20, 20, 3);
    auto change = [](const TDIBImage& i) { return Changes()[0].Make(i); };
    // Marking before any step makes the untouched picture the saved one.
    history.MarkSaved();
    EXPECT_TRUE(history.AtSaved());
    history.Commit(current, change(*current), TStepInfo{});
    EXPECT_FALSE(history.AtSaved());
    ASSERT_TRUE(history.Undo(current));
    EXPECT_TRUE(history.AtSaved());
    ASSERT_TRUE(history.Redo(current));
    // The saved picture is now the one after the step, so one undo moves away from it.
    history.MarkSaved();
    ASSERT_TRUE(history.Undo(current));
    EXPECT_FALSE(history.AtSaved());
    // The saved picture was on the way forward that a new change drops.
    history.Commit(current, change(*current), TStepInfo{});
    EXPECT_FALSE(history.AtSaved());
    ASSERT_TRUE(history.Undo(current));
    EXPECT_FALSE(history.AtSaved());
    // A change no step records leaves nothing to return to.
    history.MarkSaved();
    // After Forget, AtSaved is false even straight after MarkSaved.
    history.Forget();
    EXPECT_FALSE(history.AtSaved());
}

TEST(EditHistory, ANewWindowShowsItsOriginAsBeforeUntilItHasStepsOfItsOwn) {
    THistoryBudget budget(1 << 20);
    TEditHistory history(budget);
    std::unique_ptr<TDIBImage> current = Random(16, 16, 4);
    std::unique_ptr<TDIBImage> scratch;
    // A fresh history with no origin and no steps has no before picture.
    EXPECT_EQ(history.Before(*current, scratch), nullptr);
    auto origin = Random(24, 12, 8);
    const auto originCopy = Copy(*origin);
    // The origin need not match the current picture's size: 24 x 12 against 16 x 16.
    history.SetOrigin(std::move(origin));
    const TDIBImage* before = history.Before(*current, scratch);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(SamePicture(*before, *originCopy));
    // The origin is shown by Before but is not an undo step.
    EXPECT_FALSE(history.CanUndo());
    // Memory runs short: the origin is the oldest thing and goes first.
    budget.SetLimit(0);
    EXPECT_EQ(history.Before(*current, scratch), nullptr);
    EXPECT_EQ(budget.Used(), 0u);
}

TEST(ImageDelta, AnyPatternOfChangesIsKeptExactlyAndWithinItsLimit) {
    std::mt19937 generator(11);
    for (int trial = 0; trial < 200; ++trial) {
        // Buffers of 1 to 3000 random bytes with up to 11 changed runs. Every third run may be up
        // to 200 bytes long, the others up to 5.
        const std::size_t size = 1 + generator() % 3000;
        std::vector<uint8_t> before(size), after;
        for (uint8_t& byte : before)
            byte = uint8_t(generator());
        after = before;
        // Scattered single bytes, short bursts and long spans.
        const int changes = int(generator() % 12);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = generator() % size;
            const std::size_t length = std::min<std::size_t>(size - at, 1 + generator() % (c % 3 == 0 ? 200 : 5));
            // Adding 1 to 255 modulo 256 always changes the byte it touches.
            for (std::size_t k = at; k < at + length; ++k)
                after[k] = uint8_t(after[k] + 1 + generator() % 255);
        }
        TImageDelta delta;
        ASSERT_TRUE(delta.Build(before.data(), after.data(), size, SIZE_MAX));
        std::vector<uint8_t> walked = before;
        // Applying the delta once turns before into after, and applying it again turns it back, so
        // one delta serves both undo and redo.
        delta.ApplyTo(walked.data());
        ASSERT_EQ(walked, after) << "trial " << trial;
        delta.ApplyTo(walked.data());
        ASSERT_EQ(walked, before) << "trial " << trial;
        TImageDelta limited;
        if (delta.MemoryBytes() > 0) {
            // One byte below the delta's own size, the build must fail and leave the delta empty.
            // A delta of zero bytes has no smaller limit to try.
            EXPECT_FALSE(limited.Build(before.data(), after.data(), size, delta.MemoryBytes() - 1));
            EXPECT_TRUE(limited.IsEmpty());
        }
    }
}

} // namespace
