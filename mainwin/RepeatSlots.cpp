// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwin/RepeatSlots.h"

#include <cstring>

// A source without rows leaves copy untouched and counts as success. Otherwise copy is sized to
// match and each row's RowSize bytes are copied.
bool CopyMask(const TMatrix& source, TMatrix& copy) {
    if (!source.HasRows())
        return true;
    if (!copy.SetSize(source.Width, source.Height))
        return false;
    for (int32_t y = 0; y < source.Height; ++y)
        std::memcpy(copy.Rows[std::size_t(y)], source.Rows[std::size_t(y)], source.RowSize());
    return true;
}
