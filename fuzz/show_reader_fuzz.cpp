// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the example reader, whole and header only. A file
// that loads must save and load back to the same example, and saving that
// again must give the same bytes; a file that does not load must leave an
// empty example.

#include "examples/ShowCom.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool IsEmpty(const TShowList& show) {
    return show.Count() == 0 && show.Languages.empty() && show.StateBlock.empty() &&
           show.Header == ExampleHeader();
}

bool SameNotes(const TNoteList& a, const TNoteList& b) {
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!(*a[i] == *b[i]))
            return false;
    return true;
}

bool SameCommand(const TShowCommand& a, const TShowCommand& b) {
    if (a.Kind() != b.Kind())
        return false;
    if (a.Mouse())
        return *a.Mouse() == *b.Mouse();
    if (a.Note())
        return SameNotes(a.Note()->Notes, b.Note()->Notes);
    if (a.Delay())
        return *a.Delay() == *b.Delay();
    return *a.OpenFile() == *b.OpenFile();
}

bool SameExample(const TShowList& a, const TShowList& b) {
    if (a.Count() != b.Count() || a.Languages != b.Languages || a.StateBlock != b.StateBlock ||
        !(a.Header == b.Header))
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!SameCommand(*a[i], *b[i]))
            return false;
    return true;
}

// Every note must hold one item per language, whatever the file said.
bool NotesMatchLanguages(const TShowList& show) {
    for (int i = 0; i < show.Count(); ++i)
        if (const TShowCmdNote* note = show[i]->Note();
            note && note->Notes.Count() != int(show.Languages.size()))
            return false;
    return true;
}

void CheckRoundTrip(TShowList& show, bool headerOnly) {
    TMemoryStream saved;
    if (!show.SaveToStream(saved))
        std::abort();
    TMemoryStream savedInput(saved.Data());
    TShowList reloaded;
    // Open-file commands of both get the same folder.
    reloaded.FileName = show.FileName;
    const TShowLoadResult result =
        headerOnly ? reloaded.LoadShowHeaderFromStream(savedInput) : reloaded.LoadShowFromStream(savedInput);
    if (result != TShowLoadResult::Done || !SameExample(show, reloaded))
        std::abort();
    if (!headerOnly && savedInput.Remaining() != 0)
        std::abort();
    TMemoryStream resaved;
    if (!reloaded.SaveToStream(resaved) || resaved.Data() != saved.Data())
        std::abort();
}

void LoadOnce(const uint8_t* data, std::size_t size, bool headerOnly) {
    TMemoryStream input(data, size);
    TShowList show;
    show.FileName = "/examples/fuzzed.shw";
    const TShowLoadResult result =
        headerOnly ? show.LoadShowHeaderFromStream(input) : show.LoadShowFromStream(input);
    if (show.HeaderOnly)
        std::abort();
    switch (result) {
    case TShowLoadResult::Done:
        if (headerOnly && (show.Count() != 0 || !show.StateBlock.empty()))
            std::abort();
        if (!NotesMatchLanguages(show))
            std::abort();
        CheckRoundTrip(show, headerOnly);
        break;
    case TShowLoadResult::NotExample:
    case TShowLoadResult::WrongVersion:
    case TShowLoadResult::Damaged:
        if (!IsEmpty(show))
            std::abort();
        break;
    default:
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    LoadOnce(data, size, false);
    LoadOnce(data, size, true);
    return 0;
}
