// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rectangles the user marks on an image: reference black, white and gray
// regions, layer sample areas, and the areas that include or exclude parts of
// the image from processing. An image window keeps one list of regions and
// one of areas; neither is saved to files.

#include "engine/MatrixUnit.h"
#include "engine/MyLists.h"
#include "engine/Types.h"

#include <cstdint>
#include <memory>
#include <string>

enum TRegionKind : uint8_t {
    RegionBlack = 0,        // at most one per list
    RegionWhite = 1,        // at most one per list
    RegionGray = 2,         // at most one per list
    RegionLayerArea = 3,    // any number; numbered from 1 in list order
    RegionInternalArea = 4, // inclusion
    RegionExternalArea = 5, // exclusion
};

struct TRefRegion {
    // Image pixel coordinates, normalised; Right and Bottom are exclusive.
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    uint8_t Kind = RegionBlack;
    // For a layer area: the target colour chosen when it was drawn, and the
    // key of the group numbering.
    TColorRef Color = 0;
    int32_t GroupIndex = 0;
    // The one item of the list that the user selected last.
    bool Active = false;

    TRect Rect() const { return TRect{Left, Top, Right, Bottom}; }
};

// The label drawn at a region's top-left corner. layerNumber is the region's
// 1-based position among the layer areas and is used for that kind only.
std::string RegionLabel(uint8_t kind, int layerNumber);

class TRefRegionList : public TMyList<TRefRegion> {
public:
    // The first item of that kind, or null.
    TRefRegion* FindKind(uint8_t kind) const;

    // For the kinds that occur once (black, white, gray): removes an existing
    // item of the region's kind, copying its rectangle to oldRect, and puts
    // region first. True when an item was replaced.
    bool PutUnique(std::unique_ptr<TRefRegion> region, TRect& oldRect);

    // Clears Active everywhere; returns the last item that had it, or null.
    TRefRegion* ClearActive();
    // Makes region the active item and returns the previously active one so
    // that the caller can repaint it; null when region was already active.
    TRefRegion* SetActive(TRefRegion* region);
    TRefRegion* GetActive() const;

    // Gives every item of the kind a GroupIndex such that items with the same
    // Color share it, numbered from 0 in order of first appearance; returns
    // the number of groups.
    int32_t NumberGroups(uint8_t kind);

    // The label of the item at index, counting layer areas in list order.
    std::string Label(int index) const;
};

// Fills mask (already sized to the image) from a list of areas: the internal
// areas, or the whole mask when there are none, minus every external area.
// Exclusion therefore wins over inclusion. Rectangles are clipped to the mask.
void AreasToMaskBits(const TRefRegionList& areas, TMatrix& mask);
