// SPDX-License-Identifier: GPL-3.0-or-later
// "Select Source..." and "Acquire...": pages from a scanner, each into a new
// untitled image window.

#include "mainwin/MDIParent.h"

#include "engine/DIBImageUnit.h"
#include "imageio/ScannerDialogs.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "platform/BitmapHeader.h"
#include "platform/Twain.h"

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

// A block shorter than a bitmap info header cannot hold the bit count, so it is rejected before
// the header is read. Only a page with 24 bits per pixel passes.
bool Is24BitPage(platform::HMemoryBlock page) {
    if (platform::BlockSize(page) < sizeof(BITMAPINFOHEADER))
        return false;
    // The block is locked only long enough to read the bit count, and it is unlocked before the
    // result is returned.
    const auto* header = static_cast<const BITMAPINFOHEADER*>(platform::LockBlock(page));
    const bool is24Bit = header->biBitCount == 24;
    platform::UnlockBlock(page);
    return is24Bit;
}

} // namespace

// ScannerWindows is owned here and handed to the TWAIN layer as its user interface.
// ReleaseScannerWindows withdraws it again before destroying it.
void TfrmMDIParent::CreateScannerCommands() {
    ScannerWindows = std::make_unique<TScannerWindows>();
    platform::SetTwainUserInterface(ScannerWindows.get());
    connect(mnSelectSource, &QAction::triggered, this, &TfrmMDIParent::mnSelectSourceClick);
    connect(mnAcquire, &QAction::triggered, this, &TfrmMDIParent::mnAcquireClick);
}

void TfrmMDIParent::ReleaseScannerWindows() {
    if (!ScannerWindows)
        return;
    // Someone else's windows (a test's) stay in place.
    platform::TTwainUserInterface* current = platform::SetTwainUserInterface(nullptr);
    if (current != ScannerWindows.get())
        platform::SetTwainUserInterface(current);
    ScannerWindows.reset();
}

void TfrmMDIParent::mnSelectSourceClick() {
    if (!platform::TWAIN_IsAvailable()) {
        ShowErrorBox(T(text::common::ErrorNoScanner));
        return;
    }
    platform::TWAIN_SelectImageSource(this);
}

void TfrmMDIParent::mnAcquireClick() {
    // While pages are still arriving, a second Acquire returns at once.
    if (Busy)
        return;
    if (!platform::TWAIN_IsAvailable()) {
        ShowErrorBox(T(text::common::ErrorNoScanner));
        return;
    }
    if (!platform::TWAIN_OpenDefaultSource(this))
        return;
    // RGB is asked for first. If the source refuses that negotiation, any pixel type is accepted
    // at transfer, and the check on each page below rejects anything that is not 24-bit.
    int pixelTypes = platform::TwainPixelRgb;
    if (!platform::TWAIN_NegotiatePixelTypes(platform::TwainPixelRgb))
        pixelTypes = platform::TwainPixelAny;
    platform::TWAIN_SetBitDepth(8);
    platform::TWAIN_SetCurrentPixelType(platform::TwainPixelRgb);
    // Multi-transfer lets this loop take several pages from one session, each into its own image
    // window.
    platform::TWAIN_SetMultiTransfer(1);

    // No other command runs while pages arrive; the layer keeps the user's
    // input away meanwhile, and this keeps the commands shown disabled.
    Busy = true;
    for (;;) {
        platform::UniqueMemoryBlock page(platform::TWAIN_AcquireNative(this, pixelTypes));
        // A null block ends the loop normally: the source has no more pages to give.
        if (!page)
            break;
        if (!Is24BitPage(page.get())) {
            // The page is freed before the source manager is closed and the error is shown.
            page.reset();
            platform::TWAIN_CloseSourceManager(this);
            ShowErrorBox(T(text::common::ErrorNot24Bit));
            break;
        }
        auto image = std::make_unique<TDIBImage>();
        if (!image->AttachGlobal(page.get())) {
            page.reset();
            platform::TWAIN_CloseSourceManager(this);
            ShowErrorBox(T(text::common::ErrorNoMemory));
            break;
        }
        (void)page.release();
        image->ComputeBlackWhitePoints();
        CreateImageWindow(std::move(image));
    }
    // The loop has no return inside it, so every way out reaches this reset of Busy and brings the
    // main window back to the front.
    Busy = false;
    activateWindow();
    raise();
}
