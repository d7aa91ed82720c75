// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The layout rules of the print dialog: where each image of the print list
// lies on the sheet and how large, in printer dots, as the user sets it in
// millimetres or inches, with the five options of each image (keep the
// aspect ratio, fit to the printable area, one image pixel per printer dot,
// centre across, centre down). The dialog shows it; the rules live here so
// that they hold whatever control changed a value.

#include "print/PrintedImage.h"

#include <cstdint>

enum TPrintUnit : uint8_t { UnitMillimetres = 0, UnitInches = 1 };

// The options, as the check boxes name them.
enum class TPrintOption { KeepAspect, FitToPage, OneToOne, CenterH, CenterV };

class TPrintLayout {
public:
    TPrintLayout(TPrintList& list, const TPageGeometry& page) : List(list), Page(page) {}

    TPrintUnit Unit = UnitMillimetres;

    const TPageGeometry& Geometry() const { return Page; }
    // A new printer or paper: the images stay where they are.
    void SetGeometry(const TPageGeometry& page) { Page = page; }

    // Unit conversions: dots to the unit with the horizontal (X) or vertical
    // (Y) resolution, and back, truncated to whole dots.
    long double FromDotsX(int32_t dots) const;
    long double FromDotsY(int32_t dots) const;
    int32_t ToDotsX(long double value) const;
    int32_t ToDotsY(long double value) const;
    static int32_t ToDots(long double value, TPrintUnit unit, int dotsPerInch);

    // The printable area in the unit.
    long double PrintableWidth() const;
    long double PrintableHeight() const;

    // Gives every image its first place, size, resolution and title: 20
    // dots further down and right for each, at the image's own resolution
    // (the printer's when the image has none).
    void Initialise();

    // The active image (the first of the list).
    TPrintedImage& Active() { return List.front(); }
    bool Empty() const { return List.empty(); }
    int Count() const { return int(List.size()); }
    TPrintedImage& At(int index) { return List[std::size_t(index)]; }
    // Makes the image at index the active one: it moves to the front.
    void MakeActive(int index);
    // Removes the active image, never the last one.
    bool DeleteActive();

    // Values of the active image in the unit; each applies the rules that
    // follow from it.
    void SetTop(long double value);
    void SetLeft(long double value);
    void SetWidth(long double value);
    void SetHeight(long double value);
    // The width and height edits take input unless the size follows from
    // an option.
    bool SizeEditable() const;

    // A check box of the active image changed.
    void SetOption(TPrintOption option, bool on);
    // Applies the active image's options: the fit, the one-to-one size and
    // the centring.
    void ReApply();

    // The image's size at its own resolution, in dots.
    int32_t NaturalWidth(const TPrintedImage& image) const;
    int32_t NaturalHeight(const TPrintedImage& image) const;

private:
    TPrintList& List;
    TPageGeometry Page;
    // Width and height adjust each other once for a kept aspect ratio.
    bool SettingWidth = false;
    bool SettingHeight = false;
};
