// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loading and saving the engine's self-saving lists as files. A save goes to
// a temporary file beside the target and replaces the old file only when every
// byte was written, so a failed save never costs the user the previous file.

#include "engine/MyLists.h"
#include "engine/PaletteList.h"
#include "platform/FileStream.h"

#include <string>

namespace platform {

enum class TListFileResult {
    Done,
    OpenFailed,   // the file could not be opened (or, on save, created)
    StreamFailed, // the list's own reader or writer failed
    CommitFailed, // everything was written but could not be put in place
};

template <typename Item> TListFileResult LoadList(TMyList<Item>& list, const std::string& path) {
    TFileReadStream stream(path);
    if (!stream.IsOpen()) {
        // Same outcome as a file that fails to parse: an empty list.
        list.Clear();
        return TListFileResult::OpenFailed;
    }
    return list.LoadFromStream(stream) ? TListFileResult::Done : TListFileResult::StreamFailed;
}

template <typename Item> TListFileResult SaveList(TMyList<Item>& list, const std::string& path) {
    TAtomicFileWriteStream stream(path);
    if (!stream.IsOpen())
        return TListFileResult::OpenFailed;
    if (!list.SaveToStream(stream))
        return TListFileResult::StreamFailed;
    return stream.Commit() ? TListFileResult::Done : TListFileResult::CommitFailed;
}

// False on any failure, including a missing or unreadable file; the list is
// then empty.
template <typename Item> [[nodiscard]] bool LoadListFromFile(TMyList<Item>& list, const std::string& path) {
    return LoadList(list, path) == TListFileResult::Done;
}

// False on any failure; the file at path is then as it was before.
template <typename Item> [[nodiscard]] bool SaveListToFile(TMyList<Item>& list, const std::string& path) {
    return SaveList(list, path) == TListFileResult::Done;
}

// The colour collection also records why a load or save failed in its
// ErrorCode, including the failures that happen outside its own reader and
// writer (opening, putting the new file in place).
[[nodiscard]] bool LoadListFromFile(TPaletteList& list, const std::string& path);
[[nodiscard]] bool SaveListToFile(TPaletteList& list, const std::string& path);

} // namespace platform
