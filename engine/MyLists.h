// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An owning list that can save itself to a stream and load itself back: a
// header of the subclass's choosing, a 32-bit item count, then the items.

#include "engine/Stream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

template <typename Item>
class TMyList {
public:
    TMyList() = default;
    virtual ~TMyList() = default;
    TMyList(const TMyList&) = delete;
    TMyList& operator=(const TMyList&) = delete;

    int Count() const { return static_cast<int>(Items.size()); }
    Item* operator[](int index) const { return Items[static_cast<std::size_t>(index)].get(); }
    Item* At(int index) const {
        return index >= 0 && index < Count() ? Items[static_cast<std::size_t>(index)].get() : nullptr;
    }

    Item* Add(std::unique_ptr<Item> item) {
        Items.push_back(std::move(item));
        return Items.back().get();
    }
    Item* Insert(int index, std::unique_ptr<Item> item) {
        index = std::clamp(index, 0, Count());
        return Items.insert(Items.begin() + index, std::move(item))->get();
    }
    int IndexOf(const Item* item) const {
        for (int i = 0; i < Count(); ++i)
            if (Items[static_cast<std::size_t>(i)].get() == item)
                return i;
        return -1;
    }
    // Frees the item, then removes it; an index outside the list is ignored.
    void Delete(int index) {
        if (index < 0 || index >= Count())
            return;
        Items.erase(Items.begin() + index);
    }
    void Remove(const Item* item) {
        if (item)
            Delete(IndexOf(item));
    }
    // Moves the item at from so that it ends at index to.
    void Move(int from, int to) {
        if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
            return;
        auto item = std::move(Items[static_cast<std::size_t>(from)]);
        Items.erase(Items.begin() + from);
        Items.insert(Items.begin() + to, std::move(item));
    }
    void Exchange(int a, int b) {
        if (a >= 0 && a < Count() && b >= 0 && b < Count())
            std::swap(Items[static_cast<std::size_t>(a)], Items[static_cast<std::size_t>(b)]);
    }
    // Deletes from the end until at most count items remain.
    void TrimTo(int count) {
        while (Count() > std::max(count, 0))
            Delete(Count() - 1);
    }
    void Clear() { TrimTo(0); }

    virtual bool ReadHeader(TStream&) { return true; }
    virtual bool WriteHeader(TStream&) { return true; }

    // Clears the list, reads the header and the items; on any failure the list
    // is left empty, never partly filled.
    virtual bool LoadFromStream(TStream& stream) {
        Clear();
        if (!ReadHeader(stream))
            return false;
        uint32_t count;
        if (!stream.ReadUInt32(count)) {
            ReadFailed();
            return false;
        }
        // Every item occupies at least MinimumItemSize bytes, so a count the
        // stream cannot hold is refused before anything is allocated.
        if (MinimumItemSize() > 0 && count > stream.Remaining() / MinimumItemSize()) {
            ReadFailed();
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            std::unique_ptr<Item> item = ReadItem(stream);
            if (!item) {
                Clear();
                return false;
            }
            Items.push_back(std::move(item));
        }
        return true;
    }

    virtual bool SaveToStream(TStream& stream) {
        if (!WriteHeader(stream))
            return false;
        if (!stream.WriteUInt32(static_cast<uint32_t>(Count()))) {
            WriteFailed();
            return false;
        }
        for (const auto& item : Items)
            if (!WriteItem(stream, *item))
                return false;
        return true;
    }

protected:
    // Reads one item; null on a read error.
    virtual std::unique_ptr<Item> ReadItem(TStream&) { return nullptr; }
    virtual bool WriteItem(TStream&, const Item&) { return false; }
    // The fewest bytes one stored item can take (0: unknown, no bound).
    virtual uint64_t MinimumItemSize() const { return 0; }
    // Lets a subclass record why a read or write of the list itself failed.
    virtual void ReadFailed() {}
    virtual void WriteFailed() {}

    std::vector<std::unique_ptr<Item>> Items;
};
