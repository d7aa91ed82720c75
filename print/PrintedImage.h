// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One image placed on the printed page, and the geometry of the page it is
// placed on. All positions and sizes are printer dots measured from the
// physical sheet's top-left corner; the printing run paints on the whole
// sheet, so that what the layout shows, what is printed and what the page
// memory remembers all agree.

#include <QString>

#include <cstdint>
#include <vector>

class TDIBImage;

struct TPrintedImage {
    // Bare file name of the image window's file; shown in the image list.
    QString Name;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // The image's own resolution, dots per inch.
    long double ResolutionX = 0;
    long double ResolutionY = 0;
    // Height in pixels divided by width in pixels.
    long double Aspect = 1;
    bool KeepAspect = false;
    bool FitToPage = false;
    bool OneToOne = false;
    bool CenterH = false;
    bool CenterV = false;
    // Printed centred under the image; starts as Name. Empty: no line.
    QString Title;
    // The image window's image; not owned.
    const TDIBImage* Image = nullptr;
};

// The images of one print command; the first is the active one, and the
// first is printed last, on top of the others.
using TPrintList = std::vector<TPrintedImage>;

// The current printer's page, in its own dots.
struct TPageGeometry {
    int DotsPerInchX = 300;
    int DotsPerInchY = 300;
    // The physical sheet.
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    // Where the printable area starts on the sheet.
    int OffsetX = 0;
    int OffsetY = 0;
    // The printable area's size in millimetres.
    long double PrintableWidthMm = 0;
    long double PrintableHeightMm = 0;
};
