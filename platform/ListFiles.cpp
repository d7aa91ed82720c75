// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ListFiles.h"

namespace platform {

bool LoadListFromFile(TPaletteList& list, const std::string& path) {
    const TListFileResult result = LoadList(list, path);
    // A stream failure has already set the code that says why.
    if (result == TListFileResult::OpenFailed)
        list.ErrorCode = TPaletteList::ErrorRead;
    return result == TListFileResult::Done;
}

bool SaveListToFile(TPaletteList& list, const std::string& path) {
    const TListFileResult result = SaveList(list, path);
    if (result == TListFileResult::OpenFailed || result == TListFileResult::CommitFailed)
        list.ErrorCode = TPaletteList::ErrorWrite;
    return result == TListFileResult::Done;
}

} // namespace platform
