// SPDX-License-Identifier: GPL-3.0-or-later
// Converts examples between their text form and their ".shw" file; the build
// runs it to make the built-in examples.

#include "tools/showtext/ShowTextTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunShowTextTool(arguments, std::cout, std::cerr);
}
