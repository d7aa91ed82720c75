// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The address of one text of the language table: a section of the language
// file and a 0-based position in it, with the printf-style placeholders the
// caller formats into it ("%s", "%d", in order; empty when none).

struct TTextId {
    const char* Section;
    int Position;
    const char* Placeholders;
};
