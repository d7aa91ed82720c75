// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the example text reader, and the same bytes as an
// example file to the text writer.
//
// A text that reads must give a canonical text that reads to the same file
// bytes and writes itself again; a text that does not read must leave an
// empty example and a one-line error that names its line. File bytes must
// turn into a text exactly when they load and are what the program writes
// for the example they hold, and that text must give the same bytes back.

#include "tools/showtext/ShowText.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::vector<uint8_t> Saved(TShowList& show) {
    TMemoryStream stream;
    if (!show.SaveToStream(stream))
        std::abort();
    return stream.Data();
}

bool IsEmpty(const TShowList& show) {
    return show.Count() == 0 && show.Languages.empty() && show.StateBlock.empty() &&
           show.Header == ExampleHeader();
}

void ReadAsText(std::string_view text) {
    TShowList show;
    std::string error;
    if (!ShowFromText(text, show, error)) {
        if (!error.starts_with("line ") || error.find('\n') != std::string::npos || !IsEmpty(show))
            std::abort();
        return;
    }
    const std::vector<uint8_t> bytes = Saved(show);
    const std::string canonical = ShowToText(show);
    TShowList again;
    if (!ShowFromText(canonical, again, error) || Saved(again) != bytes || ShowToText(again) != canonical)
        std::abort();
    std::string fromBytes;
    if (!ShowTextFromBytes(bytes, fromBytes, error) || fromBytes != canonical)
        std::abort();
}

void ReadAsFile(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    TMemoryStream input(file);
    TShowList loaded;
    const bool loadable = loaded.LoadShowFromStream(input) == TShowLoadResult::Done;
    const bool asWritten = loadable && Saved(loaded) == file;
    std::string text;
    std::string error;
    if (ShowTextFromBytes(file, text, error) != asWritten)
        std::abort();
    std::vector<uint8_t> rebuilt;
    if (asWritten && (!ShowBytesFromText(text, rebuilt, error) || rebuilt != file))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ReadAsText(std::string_view(reinterpret_cast<const char*>(data), size));
    ReadAsFile(data, size);
    return 0;
}
