// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/IniReader.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string FoldedName(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
    return folded;
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string StoredValue(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > IniMaxValueLength) {
        // Back off to the first byte of the character that would be split.
        std::size_t cut = IniMaxValueLength;
        while (cut > 0 && IsUtf8Continuation(value[cut]))
            --cut;
        value = value.substr(0, cut);
    }
    return std::string(value);
}

// Keeps the names that fit whole into the name buffer, in order: each takes its
// length plus a zero byte, and the last byte of the buffer stays free for the
// zero byte that closes the list.
template <typename NameOf> std::size_t NamesThatFit(std::size_t count, NameOf nameOf) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = nameOf(i).size() + 1;
        if (length > IniNameBufferSize - 1 - used)
            return i;
        used += length;
    }
    return count;
}

} // namespace

bool SameIniName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

TIniReadResult TIniFile::Read(const uint8_t* data, std::size_t size) {
    Sections.clear();
    if (size > IniMaxFileSize)
        return TIniReadResult::TooLarge;
    if (size > 0 && std::memchr(data, 0, size) != nullptr)
        return TIniReadResult::ZeroByte;

    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    TSection* current = nullptr;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end);
        // CRLF is one line break; a lone CR or LF is one too.
        if (text.starts_with("\r\n"))
            text.remove_prefix(2);
        else if (!text.empty())
            text.remove_prefix(1);

        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos) {
                const std::string_view name = Trim(line.substr(1, close - 1));
                // A section without a name can never be listed or looked up,
                // so its entries are dropped like those before the first section.
                if (name.empty()) {
                    current = nullptr;
                } else {
                    Sections.push_back(TSection{std::string(name), {}});
                    current = &Sections.back();
                }
                continue;
            }
        }
        const std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos)
            continue;
        const std::string_view key = Trim(line.substr(0, equals));
        if (key.empty())
            continue;
        current->Entries.push_back(TEntry{std::string(key), StoredValue(Trim(line.substr(equals + 1)))});
    }
    return TIniReadResult::Done;
}

std::vector<std::string> TIniFile::SectionNames() const {
    const std::size_t count = NamesThatFit(
        Sections.size(), [this](std::size_t i) -> const std::string& { return Sections[i].Name; });
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(Sections[i].Name);
    return names;
}

int TIniFile::FindSection(std::string_view name) const {
    for (std::size_t i = 0; i < Sections.size(); ++i)
        if (SameIniName(Sections[i].Name, name))
            return int(i);
    return -1;
}

std::size_t TIniFile::ListedEntryCount(const TSection& section) const {
    return NamesThatFit(section.Entries.size(),
                        [&section](std::size_t i) -> const std::string& { return section.Entries[i].Key; });
}

std::vector<std::string> TIniFile::KeyNames(int section) const {
    std::vector<std::string> names;
    if (section < 0 || std::size_t(section) >= Sections.size())
        return names;
    const TSection& found = Sections[std::size_t(section)];
    const std::size_t count = ListedEntryCount(found);
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(found.Entries[i].Key);
    return names;
}

std::string TIniFile::Value(std::string_view section, std::string_view key) const {
    const int index = FindSection(section);
    if (index < 0)
        return {};
    for (const TEntry& entry : Sections[std::size_t(index)].Entries)
        if (SameIniName(entry.Key, key))
            return entry.Value;
    return {};
}

std::vector<std::string> TIniFile::Values(int section) const {
    std::vector<std::string> values;
    if (section < 0 || std::size_t(section) >= Sections.size())
        return values;
    const TSection& found = Sections[std::size_t(section)];
    const std::size_t count = ListedEntryCount(found);
    values.reserve(count);
    // A listed key's first entry is never behind the key itself, so the first
    // entries seen while walking the list are the ones lookups would find.
    std::unordered_map<std::string, std::size_t> firstByName;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t first = firstByName.try_emplace(FoldedName(found.Entries[i].Key), i).first->second;
        values.push_back(found.Entries[first].Value);
    }
    return values;
}
