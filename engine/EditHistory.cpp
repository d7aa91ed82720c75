// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/EditHistory.h"

#include <algorithm>
#include <cstring>

namespace {

// Header plus pixels, summed in 64 bits so that a large picture cannot wrap the budget's count.
uint64_t PictureBytes(const TDIBImage& image) {
    return uint64_t(image.HeaderSize()) + image.ImageSize();
}

// Pixels that can be compared byte for byte: the same layout and colour
// table, whatever the resolution.
bool SameLayout(const TDIBImage& a, const TDIBImage& b) {
    // Resolution is left out, so a change of resolution alone can still be kept as a delta; the
    // facts carry the resolution instead.
    if (a.IsEmpty() || b.IsEmpty())
        return false;
    const BITMAPINFOHEADER& x = *a.Info;
    const BITMAPINFOHEADER& y = *b.Info;
    if (x.biWidth != y.biWidth || x.biHeight != y.biHeight || x.biBitCount != y.biBitCount ||
        x.biCompression != y.biCompression || a.HeaderSize() != b.HeaderSize())
        return false;
    // Compares the colour table, meaning the header bytes after the fixed part, which the equal
    // HeaderSize makes the same length in both.
    return std::memcmp(reinterpret_cast<const uint8_t*>(a.Info) + sizeof x,
                       reinterpret_cast<const uint8_t*>(b.Info) + sizeof y, a.HeaderSize() - sizeof x) == 0;
}

} // namespace

TImageFacts FactsOf(const TDIBImage& image) {
    // A picture without a header gives a resolution of 0 in both directions.
    TImageFacts facts{image.Corrected, image.WhitePoint, image.BlackPoint, 0, 0};
    if (image.Info) {
        facts.XPelsPerMeter = image.Info->biXPelsPerMeter;
        facts.YPelsPerMeter = image.Info->biYPelsPerMeter;
    }
    return facts;
}

void ApplyFacts(TDIBImage& image, const TImageFacts& facts) {
    image.Corrected = facts.Corrected;
    image.WhitePoint = facts.WhitePoint;
    image.BlackPoint = facts.BlackPoint;
    if (image.Info) {
        image.Info->biXPelsPerMeter = facts.XPelsPerMeter;
        image.Info->biYPelsPerMeter = facts.YPelsPerMeter;
    }
}

bool CopyPicture(const TDIBImage& source, TDIBImage& copy) {
    if (!copy.CreateLike(source))
        return false;
    // Copies ImageSize bytes of the source's pixels into the freshly created copy.
    std::memcpy(copy.Bits, source.Bits, source.ImageSize());
    copy.Corrected = source.Corrected;
    copy.WhitePoint = source.WhitePoint;
    copy.BlackPoint = source.BlackPoint;
    return true;
}

void THistoryBudget::SetLimit(uint64_t limitBytes) {
    LimitBytes = limitBytes;
    (void)MakeRoom(0);
}

void THistoryBudget::Register(TEditHistory* history) {
    Histories.push_back(history);
}

void THistoryBudget::Unregister(TEditHistory* history) {
    Histories.erase(std::remove(Histories.begin(), Histories.end(), history), Histories.end());
}

bool THistoryBudget::MakeRoom(uint64_t bytes) {
    // A request larger than the whole limit fails before anything is dropped.
    if (bytes > LimitBytes)
        return false;
    // Each pass drops the single oldest thing across all histories. Ties keep the history
    // registered first, because the comparison is strict. For example, with a limit of 100, 80
    // bytes used and a request for 30, steps are dropped until at most 70 bytes are in use.
    while (UsedBytes + bytes > LimitBytes) {
        TEditHistory* oldest = nullptr;
        uint64_t oldestStamp = 0;
        for (TEditHistory* history : Histories)
            if (const std::optional<uint64_t> stamp = history->OldestStamp();
                stamp && (!oldest || *stamp < oldestStamp)) {
                oldest = history;
                oldestStamp = *stamp;
            }
        if (!oldest)
            return false;
        oldest->DropOldest();
    }
    return true;
}

TEditHistory::TEditHistory(THistoryBudget& budget) : Budget(budget) {
    Budget.Register(this);
}

TEditHistory::~TEditHistory() {
    // Returns every step's and the origin's bytes to the budget before unregistering, so the
    // budget's total stays right after this history is gone.
    Forget();
    SetOrigin(nullptr);
    Budget.Unregister(this);
}

void TEditHistory::Account(TStep& step, uint64_t bytes) {
    // step.Bytes is what the step currently counts. The totals move by the difference, and setting
    // 0 removes the step from both totals.
    OwnBytes = OwnBytes - step.Bytes + bytes;
    Budget.UsedBytes = Budget.UsedBytes - step.Bytes + bytes;
    step.Bytes = bytes;
}

void TEditHistory::Push(TStep step) {
    const uint64_t bytes = step.Bytes;
    // Zeroed so that Account adds the full size. The fresh stamp makes this the youngest step, the
    // last to be dropped.
    step.Bytes = 0;
    step.Stamp = Budget.NextStamp();
    UndoSteps.push_back(std::move(step));
    Account(UndoSteps.back(), bytes);
}

void TEditHistory::Commit(std::unique_ptr<TDIBImage>& current, std::unique_ptr<TDIBImage> result, TStepInfo info) {
    if (!result)
        return;
    TStep step;
    step.Info = std::move(info);
    bool delta = false;
    // Build is given half the picture's size and returns false when more bytes than that changed,
    // which falls through to keeping the old picture whole.
    if (current && SameLayout(*current, *result)) {
        // A change of more than half the bytes is cheaper kept whole, and
        // then undone by a swap.
        delta = step.Delta.Build(current->Bits, result->Bits, current->ImageSize(), current->ImageSize() / 2);
        step.FactsBefore = FactsOf(*current);
        step.FactsAfter = FactsOf(*result);
    }
    if (delta) {
        step.Bytes = step.Delta.MemoryBytes();
        current = std::move(result);
    } else {
        step.Other = std::move(current);
        current = std::move(result);
        // With no old picture, Other stays null and the step counts nothing.
        step.Bytes = step.Other ? PictureBytes(*step.Other) : 0;
    }
    DropRedo();
    // A saved position beyond this one was reached only through the redo steps just dropped, so it
    // can no longer be returned to.
    if (SavedPosition && *SavedPosition > Position())
        SavedPosition.reset();
    // Without an old picture or a delta there is nothing to go back to.
    if (!step.Other && !delta) {
        Forget();
        return;
    }
    // MakeRoom may drop this history's own oldest steps; the new step is not counted until Push.
    if (!Budget.MakeRoom(step.Bytes)) {
        Forget();
        return;
    }
    Push(std::move(step));
}

void TEditHistory::CommitFacts(const TDIBImage& current, const TImageFacts& before, TStepInfo info) {
    TStep step;
    step.Info = std::move(info);
    // Has no Other and no delta, counts 0 bytes, and needs no room from the budget.
    step.FactsBefore = before;
    step.FactsAfter = FactsOf(current);
    DropRedo();
    if (SavedPosition && *SavedPosition > Position())
        SavedPosition.reset();
    Push(std::move(step));
}

void TEditHistory::Forget() {
    while (!UndoSteps.empty()) {
        // Pops from the back. Base is unchanged, and SavedPosition is cleared below.
        Account(UndoSteps.back(), 0);
        UndoSteps.pop_back();
    }
    DropRedo();
    SavedPosition.reset();
}

void TEditHistory::DropRedo() {
    for (TStep& step : RedoSteps)
        Account(step, 0);
    RedoSteps.clear();
}

void TEditHistory::Apply(TStep& step, std::unique_ptr<TDIBImage>& current, bool back) {
    if (step.Other) {
        // A swap is its own inverse: current gets the stored picture and the step keeps the one it
        // replaced, so the same step serves in both directions. It is then recounted at the size
        // of the picture it now holds.
        std::swap(current, step.Other);
        Account(step, PictureBytes(*step.Other));
        return;
    }
    // Applying the XOR delta a second time restores the bytes, so only the facts depend on the
    // direction.
    step.Delta.ApplyTo(current->Bits);
    ApplyFacts(*current, back ? step.FactsBefore : step.FactsAfter);
}

std::optional<TStepInfo> TEditHistory::Move(std::unique_ptr<TDIBImage>& current, bool back) {
    auto take = [](auto& steps) {
        TStep step = std::move(steps.back());
        steps.pop_back();
        return step;
    };
    if (back ? UndoSteps.empty() : RedoSteps.empty())
        return std::nullopt;
    TStep step = back ? take(UndoSteps) : take(RedoSteps);
    Apply(step, current, back);
    TStepInfo info = step.Info;
    // Restamped so that a step just used is dropped last. Every list then has its stamps rising
    // from front to back.
    step.Stamp = Budget.NextStamp();
    if (back)
        RedoSteps.push_back(std::move(step));
    else
        UndoSteps.push_back(std::move(step));
    // A swap may keep a larger picture than before.
    (void)Budget.MakeRoom(0);
    return info;
}

std::optional<TStepInfo> TEditHistory::Undo(std::unique_ptr<TDIBImage>& current) {
    return Move(current, true);
}

std::optional<TStepInfo> TEditHistory::Redo(std::unique_ptr<TDIBImage>& current) {
    return Move(current, false);
}

void TEditHistory::SetOrigin(std::unique_ptr<TDIBImage> origin) {
    if (Origin) {
        // The old origin is released before room is sought. If the new one does not fit, it is not
        // kept.
        OwnBytes -= PictureBytes(*Origin);
        Budget.UsedBytes -= PictureBytes(*Origin);
        Origin.reset();
    }
    if (!origin || !Budget.MakeRoom(PictureBytes(*origin)))
        return;
    Origin = std::move(origin);
    OriginStamp = Budget.NextStamp();
    OwnBytes += PictureBytes(*Origin);
    Budget.UsedBytes += PictureBytes(*Origin);
}

const TDIBImage* TEditHistory::Before(const TDIBImage& current, std::unique_ptr<TDIBImage>& scratch) const {
    // Null when there is neither a step nor an origin.
    if (UndoSteps.empty())
        return Origin.get();
    const TStep& step = UndoSteps.back();
    if (step.Other)
        return step.Other.get();
    // scratch belongs to the caller and is replaced on each rebuild.
    scratch = std::make_unique<TDIBImage>();
    if (!CopyPicture(current, *scratch)) {
        scratch.reset();
        return nullptr;
    }
    step.Delta.ApplyTo(scratch->Bits);
    ApplyFacts(*scratch, step.FactsBefore);
    return scratch.get();
}

std::optional<uint64_t> TEditHistory::OldestStamp() const {
    std::optional<uint64_t> oldest;
    auto consider = [&oldest](uint64_t stamp) {
        if (!oldest || stamp < *oldest)
            oldest = stamp;
    };
    // Stamps rise from front to back, so each front holds its list's oldest stamp.
    if (!UndoSteps.empty())
        consider(UndoSteps.front().Stamp);
    if (!RedoSteps.empty())
        consider(RedoSteps.front().Stamp);
    if (Origin)
        consider(OriginStamp);
    return oldest;
}

void TEditHistory::DropOldest() {
    const std::optional<uint64_t> oldest = OldestStamp();
    if (!oldest)
        return;
    if (!UndoSteps.empty() && UndoSteps.front().Stamp == *oldest) {
        Account(UndoSteps.front(), 0);
        UndoSteps.pop_front();
        // This is the bottom undo step, and raising Base keeps Position, and with it
        // SavedPosition, counting from the first picture.
        ++Base;
    } else if (!RedoSteps.empty() && RedoSteps.front().Stamp == *oldest) {
        Account(RedoSteps.front(), 0);
        // This is the redo step farthest from the current picture.
        RedoSteps.erase(RedoSteps.begin());
    } else {
        // Neither front matched, so the oldest is the origin.
        SetOrigin(nullptr);
    }
}
