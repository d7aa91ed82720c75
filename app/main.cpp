// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>

int main() {
    std::puts("Huebrook: the colour engine is built; the main window is not part of this build yet.");
    return 0;
}
