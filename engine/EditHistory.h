// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The undo history of one picture, and the memory budget all histories share.
//
// A step goes back from the picture as it is to the picture before one
// change, and forward again. A change that replaced the picture (a new size,
// or nearly every byte changed) keeps the other picture whole, and undoing it
// swaps the two; a change to part of the picture keeps only the bytes it
// changed (an XOR delta). The automatic points and the resolution travel with
// each step. The histories together stay within their budget: when a new step
// does not fit, the steps used longest ago go first, from whichever picture;
// the pictures themselves are never touched.

#include "engine/DIBImageUnit.h"
#include "engine/ImageDelta.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TEditHistory;

// What of a picture is not its pixels but changes with an operation.
struct TImageFacts {
    bool Corrected = false;
    TColorTriple WhitePoint;
    TColorTriple BlackPoint;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    friend bool operator==(const TImageFacts&, const TImageFacts&) = default;
};
TImageFacts FactsOf(const TDIBImage& image);
void ApplyFacts(TDIBImage& image, const TImageFacts& facts);

// A copy of the whole picture, header, colour table and facts; false when
// memory is short.
[[nodiscard]] bool CopyPicture(const TDIBImage& source, TDIBImage& copy);

// What a step tells its window: the operation that made it (the caller's own
// number, for the menu's text) and the picture's name before and after.
struct TStepInfo {
    int Operation = 0;
    std::string NameBefore;
    std::string NameAfter;
};

class THistoryBudget {
public:
    // Histories belong to windows that close before their budget goes.
    explicit THistoryBudget(uint64_t limitBytes) : LimitBytes(limitBytes) {}
    THistoryBudget(const THistoryBudget&) = delete;
    THistoryBudget& operator=(const THistoryBudget&) = delete;

    // A lower limit drops the oldest steps at once.
    void SetLimit(uint64_t limitBytes);
    uint64_t Limit() const { return LimitBytes; }
    uint64_t Used() const { return UsedBytes; }

private:
    friend class TEditHistory;
    void Register(TEditHistory* history);
    void Unregister(TEditHistory* history);
    // Drops the steps used longest ago, of every history, until bytes more fit
    // under the limit; false (nothing more dropped) when they never can.
    bool MakeRoom(uint64_t bytes);
    uint64_t NextStamp() { return ++Clock; }

    std::vector<TEditHistory*> Histories;
    uint64_t LimitBytes;
    uint64_t UsedBytes = 0;
    uint64_t Clock = 0;
};

class TEditHistory {
public:
    explicit TEditHistory(THistoryBudget& budget);
    ~TEditHistory();
    TEditHistory(const TEditHistory&) = delete;
    TEditHistory& operator=(const TEditHistory&) = delete;

    // The picture became result: current takes it, and a step back to the
    // old picture is kept when the budget allows (otherwise every step is
    // forgotten, since the older ones would no longer lead anywhere). Steps
    // that could be redone are dropped.
    void Commit(std::unique_ptr<TDIBImage>& current, std::unique_ptr<TDIBImage> result, TStepInfo info);
    // Only the facts of current changed, from before.
    void CommitFacts(const TDIBImage& current, const TImageFacts& before, TStepInfo info);
    // The picture changed in a way no step records: every step is dropped.
    void Forget();

    bool CanUndo() const { return !UndoSteps.empty(); }
    bool CanRedo() const { return !RedoSteps.empty(); }
    // The step Undo (Redo) would take; null when none.
    const TStepInfo* NextUndo() const { return CanUndo() ? &UndoSteps.back().Info : nullptr; }
    const TStepInfo* NextRedo() const { return CanRedo() ? &RedoSteps.back().Info : nullptr; }
    // Turns current back (forward) by one step and tells which; nothing when
    // there is none.
    std::optional<TStepInfo> Undo(std::unique_ptr<TDIBImage>& current);
    std::optional<TStepInfo> Redo(std::unique_ptr<TDIBImage>& current);

    // The picture as it is now is the one in its file.
    void MarkSaved() { SavedPosition = Position(); }
    // The picture was never saved as it is now.
    void MarkUnsaved() { SavedPosition.reset(); }
    bool AtSaved() const { return SavedPosition == Position(); }

    // The picture a new window's result was made from, shown as its "before"
    // until the window has steps of its own; dropped first when memory runs
    // short, as the oldest thing in the history.
    void SetOrigin(std::unique_ptr<TDIBImage> origin);
    // The picture before the last step (or the origin): a stored one, or one
    // rebuilt into scratch from current. Null when there is none or memory is
    // short.
    const TDIBImage* Before(const TDIBImage& current, std::unique_ptr<TDIBImage>& scratch) const;

    // Whether Before has a picture to give.
    bool HasBefore() const { return CanUndo() || Origin != nullptr; }

    // The memory the steps take.
    uint64_t MemoryBytes() const { return OwnBytes; }
    std::size_t UndoCount() const { return UndoSteps.size(); }
    std::size_t RedoCount() const { return RedoSteps.size(); }

private:
    friend class THistoryBudget;

    struct TStep {
        TStepInfo Info;
        uint64_t Stamp = 0;
        uint64_t Bytes = 0;
        // The other picture, whole; or else the delta and the facts.
        std::unique_ptr<TDIBImage> Other;
        TImageDelta Delta;
        TImageFacts FactsBefore;
        TImageFacts FactsAfter;
    };

    int64_t Position() const { return Base + int64_t(UndoSteps.size()); }
    void Push(TStep step);
    // Applies a step to current in the direction given; the step then leads
    // the other way.
    void Apply(TStep& step, std::unique_ptr<TDIBImage>& current, bool back);
    std::optional<TStepInfo> Move(std::unique_ptr<TDIBImage>& current, bool back);
    void Account(TStep& step, uint64_t bytes);
    void DropRedo();
    // The oldest thing this history could drop, and dropping it.
    std::optional<uint64_t> OldestStamp() const;
    void DropOldest();

    THistoryBudget& Budget;
    std::deque<TStep> UndoSteps; // back: the step Undo takes
    std::vector<TStep> RedoSteps; // back: the step Redo takes
    std::unique_ptr<TDIBImage> Origin;
    uint64_t OriginStamp = 0;
    uint64_t OwnBytes = 0;
    // Steps dropped from the bottom; positions count from the first picture.
    int64_t Base = 0;
    std::optional<int64_t> SavedPosition;
};
