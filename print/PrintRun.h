// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The printing run: one page with every image of a print list and its title,
// sent to the printer while a small window offers Cancel.

#include "print/PrintedImage.h"

#include <QColor>
#include <QFont>

#include <cstdint>

class QPrinter;
class TAbortPrintForm;

enum class TPrintRunResult : uint8_t {
    Printed,
    Cancelled, // by the user, or nothing to print; no page was produced where the printer allows it
    Failed,    // the job could not start, the printer gave up, or an image could not be prepared
};

// Prints one page with all images of the list, in the requested copies. The
// printer paints on the whole sheet (setFullPage(true) for the run; its own
// mode comes back afterwards), so Left, Top, Width and Height are sheet
// coordinates in the printer's dots (resolution()). The
// records are drawn from the last to the first, so the first, the active
// image, lies on top; each image is stretched whole into its rectangle and
// its title is centred under it on an opaque white ground. titleFont is given
// in points and sized for the printer's vertical resolution.
//
// progress may be null; when given it is shown for the run, names the image
// being printed and its Cancel ends the run before the next image. Pending
// events are handled between images so that Cancel can be pressed.
//
// A cancelled or failed run leaves no page: the job is aborted, and where the
// printer's engine cannot drop a job that is under way (Qt's PDF output), the
// file it was writing is removed.
[[nodiscard]] TPrintRunResult PrintPage(QPrinter& printer, const TPrintList& list, const QFont& titleFont,
                                        const QColor& titleColor, int copies, TAbortPrintForm* progress);

// The title font as the printer draws it: the point size turned into dots
// at dotsPerInchY, at least one dot. A font given in pixels stays as it is.
QFont PrinterTitleFont(const QFont& titleFont, int dotsPerInchY);
