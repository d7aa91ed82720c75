// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PrintLayout.h"

#include "engine/DIBImageUnit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr long double MillimetresPerInch = 25.4L;
// The factor the conversion to dots has always used for millimetres.
constexpr long double InchesPerMillimetre = 0.0393700787401575L;
// An image's stored resolution is in pixels per metre.
constexpr long double InchesPerMetre = 0.0254L;
// Each further image starts this many dots further down and right.
constexpr int32_t CascadeStep = 20;

// Truncates toward zero, so both 118.9 and 118.1 give 118, and -1.7 gives -1.
int32_t Truncate(long double value) {
    return int32_t(std::trunc(value));
}

// Sets the flag for the life of the scope, so that a setter that calls its
// partner is not called back by it.
class TGuard {
public:
    // A setter that finds its own flag already set returns at once. With a kept aspect, SetWidth
    // calls SetHeight, whose call back to SetWidth then does nothing.
    explicit TGuard(bool& flag) : Flag(flag) { Flag = true; }
    ~TGuard() { Flag = false; }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

private:
    bool& Flag;
};

} // namespace

// Millimetres go through inches, so 10 mm at 300 dpi gives 10 * 300 * 0.03937 = 118.11, which
// truncates to 118 dots.
int32_t TPrintLayout::ToDots(long double value, TPrintUnit unit, int dotsPerInch) {
    if (unit == UnitInches)
        return Truncate(value * dotsPerInch);
    return Truncate(value * dotsPerInch * InchesPerMillimetre);
}

long double TPrintLayout::FromDotsX(int32_t dots) const {
    // A resolution of zero or less is treated as 1 so the division cannot be by zero. For example,
    // 600 dots at 300 dpi are 2 inches, which is 50.8 mm.
    const long double inches = (long double)dots / std::max(Page.DotsPerInchX, 1);
    return Unit == UnitInches ? inches : inches * MillimetresPerInch;
}

long double TPrintLayout::FromDotsY(int32_t dots) const {
    const long double inches = (long double)dots / std::max(Page.DotsPerInchY, 1);
    return Unit == UnitInches ? inches : inches * MillimetresPerInch;
}

int32_t TPrintLayout::ToDotsX(long double value) const {
    return ToDots(value, Unit, Page.DotsPerInchX);
}

int32_t TPrintLayout::ToDotsY(long double value) const {
    return ToDots(value, Unit, Page.DotsPerInchY);
}

long double TPrintLayout::PrintableWidth() const {
    // The page keeps its printable area only in millimetres, so inches are derived by dividing by
    // 25.4.
    return Unit == UnitInches ? Page.PrintableWidthMm / MillimetresPerInch : Page.PrintableWidthMm;
}

long double TPrintLayout::PrintableHeight() const {
    return Unit == UnitInches ? Page.PrintableHeightMm / MillimetresPerInch : Page.PrintableHeightMm;
}

int32_t TPrintLayout::NaturalWidth(const TPrintedImage& image) const {
    const int32_t pixels = image.Image ? image.Image->Width() : 0;
    // Pixels over pixels per inch gives inches on paper. For example, 1200 pixels at 300 per inch
    // is 4 inches, which is 2400 dots on a 600 dpi printer.
    return ToDots(pixels / image.ResolutionX, UnitInches, Page.DotsPerInchX);
}

int32_t TPrintLayout::NaturalHeight(const TPrintedImage& image) const {
    const int32_t pixels = image.Image ? image.Image->Height() : 0;
    return ToDots(pixels / image.ResolutionY, UnitInches, Page.DotsPerInchY);
}

void TPrintLayout::Initialise() {
    for (std::size_t i = 0; i < List.size(); ++i) {
        TPrintedImage& image = List[i];
        // Image i starts 20 * i dots from the printable corner, so the third image lies 40 dots
        // down and right.
        image.Left = Page.OffsetX + CascadeStep * int32_t(i);
        image.Top = Page.OffsetY + CascadeStep * int32_t(i);
        const BITMAPINFOHEADER* info = image.Image ? image.Image->Info : nullptr;
        const int32_t perMetreX = info ? info->biXPelsPerMeter : 0;
        const int32_t perMetreY = info ? info->biYPelsPerMeter : 0;
        // An image that does not know its size on paper takes the printer's.
        if (perMetreX <= 0 || perMetreY <= 0) {
            image.ResolutionX = Page.DotsPerInchX;
            image.ResolutionY = Page.DotsPerInchY;
        } else {
            // Pixels per metre times 0.0254 gives pixels per inch, so 11811 per metre becomes
            // about 300 per inch.
            image.ResolutionX = perMetreX * InchesPerMetre;
            image.ResolutionY = perMetreY * InchesPerMetre;
        }
        image.Width = NaturalWidth(image);
        image.Height = NaturalHeight(image);
        const int32_t width = image.Image ? image.Image->Width() : 0;
        const int32_t height = image.Image ? image.Image->Height() : 0;
        // Aspect is height over width; an image without width takes 1 so later divisions by Aspect
        // stay defined.
        image.Aspect = width > 0 ? (long double)height / width : 1;
        image.KeepAspect = image.FitToPage = image.OneToOne = image.CenterH = image.CenterV = false;
        image.Title = image.Name;
    }
}

void TPrintLayout::MakeActive(int index) {
    // Index 0 is already active and out-of-range indices are ignored. The other images keep their
    // order: [A, B, C] with index 2 becomes [C, A, B].
    if (index <= 0 || index >= Count())
        return;
    TPrintedImage chosen = std::move(List[std::size_t(index)]);
    List.erase(List.begin() + index);
    List.insert(List.begin(), std::move(chosen));
}

bool TPrintLayout::DeleteActive() {
    // The list is never emptied, because Active() and SizeEditable() read its front without a
    // check.
    if (Count() < 2)
        return false;
    List.erase(List.begin());
    return true;
}

bool TPrintLayout::SizeEditable() const {
    const TPrintedImage& image = List.front();
    return !image.OneToOne && !image.FitToPage;
}

void TPrintLayout::SetTop(long double value) {
    Active().Top = ToDotsY(value);
}

void TPrintLayout::SetLeft(long double value) {
    Active().Left = ToDotsX(value);
}

void TPrintLayout::SetWidth(long double value) {
    if (SettingWidth)
        return;
    TGuard guard(SettingWidth);
    TPrintedImage& image = Active();
    image.Width = ToDotsX(value);
    // The partner receives the value scaled by Aspect. A width of 100 mm at aspect 0.75 sets the
    // height to 75 mm.
    if (image.KeepAspect)
        SetHeight(value * image.Aspect);
    // While a fit or one-to-one option decides the size, the options are not applied again. This
    // also stops ReApply, which calls these setters, from re-entering itself.
    if (SizeEditable())
        ReApply();
}

void TPrintLayout::SetHeight(long double value) {
    if (SettingHeight)
        return;
    TGuard guard(SettingHeight);
    TPrintedImage& image = Active();
    image.Height = ToDotsY(value);
    if (image.KeepAspect)
        SetWidth(value / image.Aspect);
    if (SizeEditable())
        ReApply();
}

void TPrintLayout::SetOption(TPrintOption option, bool on) {
    TPrintedImage& image = Active();
    switch (option) {
    case TPrintOption::KeepAspect:
        image.KeepAspect = on;
        // The dimension too large for the aspect shrinks. With 100 mm by 100 mm and aspect 0.5,
        // the height becomes 50 mm, and the values pass through whole dots on the way.
        if (on) {
            image.OneToOne = false;
            const long double width = FromDotsX(image.Width);
            const long double height = FromDotsY(image.Height);
            if (height >= width * image.Aspect)
                SetHeight(width * image.Aspect);
            else
                SetWidth(height / image.Aspect);
        }
        break;
    case TPrintOption::FitToPage:
        image.FitToPage = on;
        if (on)
            image.OneToOne = false;
        break;
    case TPrintOption::OneToOne:
        image.OneToOne = on;
        if (on) {
            image.KeepAspect = false;
            image.FitToPage = false;
        } else {
            // Leaving one-to-one goes back to the size at the image's own resolution rather than
            // keeping the pixel-count size.
            image.Width = NaturalWidth(image);
            image.Height = NaturalHeight(image);
        }
        break;
    case TPrintOption::CenterH:
        image.CenterH = on;
        break;
    case TPrintOption::CenterV:
        image.CenterV = on;
        break;
    }
    ReApply();
}

void TPrintLayout::ReApply() {
    TPrintedImage& image = Active();
    if (image.FitToPage) {
        // Fit takes the whole printable area and, with a kept aspect, narrows one side. For
        // example, 200 by 280 mm at aspect 0.75 gives a height of 150 mm.
        long double width = PrintableWidth();
        long double height = PrintableHeight();
        if (image.KeepAspect) {
            if (height >= width * image.Aspect)
                height = width * image.Aspect;
            else
                width = height / image.Aspect;
        }
        SetHeight(height);
        SetWidth(width);
    }
    if (image.OneToOne) {
        // One image pixel on one printer dot.
        image.Width = image.Image ? image.Image->Width() : 0;
        image.Height = image.Image ? image.Image->Height() : 0;
    }
    if (image.CenterH)
        image.Left = std::max(Page.OffsetX, (Page.PhysicalWidth - image.Width) / 2);
    if (image.CenterV)
        image.Top = std::max(Page.OffsetY, (Page.PhysicalHeight - image.Height) / 2);
}
