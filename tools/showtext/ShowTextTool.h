// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line of huebrook-showtext, apart from main so that it can be
// run on files and streams of the caller's choosing:
//
//   huebrook-showtext to-shw <in.txt> <out.shw>
//   huebrook-showtext to-text <in.shw> [out.txt]    (standard output without out.txt)
//   huebrook-showtext check <in.txt>
//
// Every conversion is checked to be lossless before anything is written, and
// files are written whole or not at all. A failure is one line on err.

#include <iosfwd>
#include <string>
#include <vector>

// Exit statuses: 0 done, 1 a conversion or file failed, 2 wrong arguments.
inline constexpr int ShowTextToolFailed = 1;
inline constexpr int ShowTextToolUsage = 2;

// arguments come without the program's own name.
int RunShowTextTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
