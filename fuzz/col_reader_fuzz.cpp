// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the colour collection reader. A file that loads
// must save and load back to the same entries, and saving that again must give
// the same bytes; a file that does not load must leave an empty list and say
// why.

#include "engine/PaletteList.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool SameEntries(const TPaletteList& a, const TPaletteList& b) {
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        const TPaletteColor& x = *a[i];
        const TPaletteColor& y = *b[i];
        if (x.Kind != y.Kind || x.Color != y.Color || x.Color2 != y.Color2 || x.Reserved != y.Reserved ||
            x.Comment != y.Comment)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TMemoryStream input(data, size);
    TPaletteList list;
    if (!list.LoadFromStream(input)) {
        if (list.Count() != 0 || list.ErrorCode < TPaletteList::ErrorNotCollection ||
            list.ErrorCode > TPaletteList::ErrorRead)
            std::abort();
        return 0;
    }
    if (list.ErrorCode != TPaletteList::ErrorNone)
        std::abort();

    TMemoryStream saved;
    if (!list.SaveToStream(saved))
        std::abort();
    TMemoryStream savedInput(saved.Data());
    TPaletteList reloaded;
    if (!reloaded.LoadFromStream(savedInput) || savedInput.Remaining() != 0 || !SameEntries(list, reloaded))
        std::abort();
    // The reserved header bytes travel too.
    if (reloaded.Header != list.Header)
        std::abort();
    TMemoryStream resaved;
    if (!reloaded.SaveToStream(resaved) || resaved.Data() != saved.Data())
        std::abort();
    return 0;
}
