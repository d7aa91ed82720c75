// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Lists.h"

// Inclusion and exclusion areas both get the label A, so the label does not tell them apart; a
// kind outside the enum gives an empty string.
std::string RegionLabel(uint8_t kind, int layerNumber) {
    switch (kind) {
    case RegionBlack:
        return "B";
    case RegionWhite:
        return "W";
    case RegionGray:
        return "G";
    case RegionLayerArea:
        return std::to_string(layerNumber);
    case RegionInternalArea:
    case RegionExternalArea:
        return "A";
    default:
        return {};
    }
}

TRefRegion* TRefRegionList::FindKind(uint8_t kind) const {
    for (const auto& item : Items)
        if (item->Kind == kind)
            return item.get();
    return nullptr;
}

bool TRefRegionList::PutUnique(std::unique_ptr<TRefRegion> region, TRect& oldRect) {
    // A null region returns false before the list or oldRect is touched; oldRect is written only
    // when an item of the same kind is found.
    if (!region)
        return false;
    bool replaced = false;
    if (const TRefRegion* old = FindKind(region->Kind)) {
        oldRect = old->Rect();
        Remove(old);
        replaced = true;
    }
    // Inserting at 0 puts the newest region ahead of every other item.
    Insert(0, std::move(region));
    return replaced;
}

TRefRegion* TRefRegionList::ClearActive() {
    TRefRegion* last = nullptr;
    // The scan does not stop at the first hit, so it also clears any extra Active flags; the last
    // such item in list order is returned.
    for (const auto& item : Items)
        if (item->Active) {
            item->Active = false;
            last = item.get();
        }
    return last;
}

TRefRegion* TRefRegionList::SetActive(TRefRegion* region) {
    TRefRegion* previous = ClearActive();
    if (region)
        region->Active = true;
    return previous == region ? nullptr : previous;
}

TRefRegion* TRefRegionList::GetActive() const {
    for (const auto& item : Items)
        if (item->Active)
            return item.get();
    return nullptr;
}

int32_t TRefRegionList::NumberGroups(uint8_t kind) {
    // Marking the kind's items -1 first lets the second loop tell numbered items from unnumbered
    // ones; items of other kinds keep their GroupIndex. For example, colours red, blue, red get 0,
    // 1, 0 and the result is 2.
    for (const auto& item : Items)
        if (item->Kind == kind)
            item->GroupIndex = -1;
    int32_t groups = 0;
    for (const auto& first : Items) {
        if (first->Kind != kind || first->GroupIndex != -1)
            continue;
        for (const auto& item : Items)
            if (item->Kind == kind && item->Color == first->Color)
                item->GroupIndex = groups;
        ++groups;
    }
    return groups;
}

std::string TRefRegionList::Label(int index) const {
    const TRefRegion* region = At(index);
    if (!region)
        return {};
    int layerNumber = 0;
    // Counting runs through index itself, so a layer area gets its 1-based rank: kinds Black,
    // Layer, White, Layer at index 3 give 2 and the label "2".
    for (int i = 0; i <= index; ++i)
        if ((*this)[i]->Kind == RegionLayerArea)
            ++layerNumber;
    return RegionLabel(region->Kind, layerNumber);
}

void AreasToMaskBits(const TRefRegionList& areas, TMatrix& mask) {
    const bool hasInternal = areas.FindKind(RegionInternalArea) != nullptr;
    // The whole mask is first cleared or set, so the result does not depend on what the mask held
    // before.
    mask.SetRect(nullptr, !hasInternal);
    for (int i = 0; i < areas.Count(); ++i)
        if (areas[i]->Kind == RegionInternalArea) {
            const TRect rect = areas[i]->Rect();
            mask.SetRect(&rect, true);
        }
    for (int i = 0; i < areas.Count(); ++i)
        if (areas[i]->Kind == RegionExternalArea) {
            const TRect rect = areas[i]->Rect();
            mask.SetRect(&rect, false);
        }
}
