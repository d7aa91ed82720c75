// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the INI reader behind the language table and reads
// the table the way the program does: every listed section, every listed key,
// every value by position. Whatever the bytes, the name lists must fit their
// buffer, no value may pass the length limit or split a UTF-8 character of
// valid text, and the one-pass read by position must agree with looking up
// each key on its own.

#include "lang/IniReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The shape of UTF-8 only (lead byte, then its continuation bytes); that is
// what the cut has to respect.
bool IsWellFormedUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

bool IsTrimmedName(std::string_view name) {
    return !name.empty() && name.front() != ' ' && name.front() != '\t' && name.back() != ' ' &&
           name.back() != '\t' && name.find_first_of("\r\n") == std::string_view::npos;
}

// Each name with its zero byte, and one more zero byte to close the list.
bool FitsNameBuffer(const std::vector<std::string>& names) {
    std::size_t used = 1;
    for (const std::string& name : names)
        used += name.size() + 1;
    return used <= IniNameBufferSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TIniFile ini;
    const TIniReadResult result = ini.Read(data, size);
    if (result != TIniReadResult::Done) {
        Check(ini.SectionNames().empty());
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool validText = IsWellFormedUtf8(text);

    const std::vector<std::string> sections = ini.SectionNames();
    Check(FitsNameBuffer(sections));
    // Checking every value by a separate lookup costs keys times entries, so
    // it is kept to a budget that still covers all small inputs.
    std::size_t lookupBudget = 1 << 16;
    for (const std::string& name : sections) {
        Check(IsTrimmedName(name));
        const int found = ini.FindSection(name);
        Check(found >= 0);
        // The listed names are the file's first sections in order, so the
        // section a lookup reaches is among them, and no earlier one has the name.
        Check(std::size_t(found) < sections.size() && SameIniName(sections[std::size_t(found)], name));
        for (int earlier = 0; earlier < found; ++earlier)
            Check(!SameIniName(sections[std::size_t(earlier)], name));

        const std::vector<std::string> keys = ini.KeyNames(found);
        const std::vector<std::string> values = ini.Values(found);
        Check(FitsNameBuffer(keys));
        Check(keys.size() == values.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            Check(IsTrimmedName(keys[i]) && keys[i].front() != ';' && keys[i].find('=') == std::string::npos);
            Check(values[i].size() <= IniMaxValueLength);
            Check(values[i].find_first_of("\r\n") == std::string::npos);
            Check(!validText || IsWellFormedUtf8(values[i]));
            if (lookupBudget > keys.size()) {
                lookupBudget -= keys.size();
                Check(ini.Value(name, keys[i]) == values[i]);
            }
        }
    }

    // Reading the same bytes again gives the same table.
    TIniFile again;
    Check(again.Read(data, size) == TIniReadResult::Done && again.SectionNames() == sections);
    return 0;
}
