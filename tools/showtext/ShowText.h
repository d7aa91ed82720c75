// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text form of an example: what the built-in examples are kept as in the
// source tree, so that they can be read, edited and compared line by line.
// The build turns each text into its ".shw" file.
//
//   title "Correction of grass color"      (left out when the title is empty)
//   screen 1280 900
//   references 680 70
//   window normal                           (normal | minimised | maximised | number)
//   languages "English" "Deutsch"
//
//   state                                   (or "state empty", or "state-hex" and hex lines)
//     Gamma 1.4                             (working parameters that differ from the defaults)
//     color 96 160 64 "Fresh grass"
//     gammas 1.4 1.7 2.2
//   end
//
//   commands                                (the main list, not indented)
//   open "Garden.jpg"
//   delay 1500
//   note                                    (one text per language, in their order)
//     "English" 6000 "Grass often comes out yellowish..."
//     "Deutsch" 6000 "Gras wirkt oft gelblich..."
//   end
//   LBUTTONDOWN snChildImage 120 80 window 0
//   MOUSEMOVE snPanorama 100 50 anchor 2 zoom 100
//   end
//
// ShowToText writes one canonical text for each example, and reading that
// text gives the example back exactly: its file bytes are the same.

#include "examples/ShowCom.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads a text into show. On failure show is empty and error names the line
// of the first fault ("line 12: ..."); nothing is taken from a text that is
// not read to its end.
[[nodiscard]] bool ShowFromText(std::string_view text, TShowList& show, std::string& error);

// The canonical text of an example. Open-file commands are written with the
// bare name the file stores. A note is expected to hold one item per
// language, as every loaded example's notes do.
std::string ShowToText(const TShowList& show);

// The conversions the tool makes, each checked to be lossless: the bytes of a
// text must give back a text that gives the same bytes, and bytes are only
// turned into a text when they are exactly what the program writes for the
// example they hold (no padding set, nothing after the end) and the text
// gives them back. error is one line.
[[nodiscard]] bool ShowBytesFromText(std::string_view text, std::vector<uint8_t>& bytes, std::string& error);
[[nodiscard]] bool ShowTextFromBytes(const std::vector<uint8_t>& bytes, std::string& text,
                                     std::string& error);
