// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A reader of INI text that answers exactly as the classic private-profile
// functions do, since the language files are written against those answers:
//
// - "[name]" opens a section; the name is what lies between the '[' and the
//   last ']' of the line, blanks trimmed. Lines before the first section and
//   inside a section with an empty name belong to no section.
// - "key=value" inside a section is an entry; key and value are trimmed of
//   blanks. Lines without '=', lines whose key is empty and lines starting
//   with ';' are not entries.
// - A value enclosed in a matching pair of single or double quotes loses
//   them, so that a translator can keep leading or trailing blanks.
// - Names are compared without regard to ASCII letter case. A lookup finds
//   the first section of a name and, inside it, the first entry of a key; a
//   section or key written twice is listed twice but always reads the first.
// - A value is cut to 1023 bytes. The files are UTF-8, so the cut moves back
//   to the start of a character rather than split one.
// - The list of section names, and the list of key names of one section, come
//   through one buffer of 8192 bytes in which every name takes its length
//   plus one zero byte and one more zero byte closes the list. Names that do
//   not fit whole are left out, together with all that follow.
//
// Lines end at LF, CR or CRLF; a UTF-8 byte order mark at the start is
// skipped. The reader works on bytes and knows nothing of Qt, so that it can
// be fuzzed on its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Longest value the reader hands out, in bytes.
inline constexpr std::size_t IniMaxValueLength = 1023;
// The buffer that one list of names must fit into, final zero byte included.
inline constexpr std::size_t IniNameBufferSize = 8192;
// Larger files are refused rather than parsed: no language file comes near it.
inline constexpr std::size_t IniMaxFileSize = 4 * 1024 * 1024;

enum class TIniReadResult {
    Done,
    TooLarge, // more than IniMaxFileSize bytes
    ZeroByte, // a NUL byte: not a text file (UTF-16 text, for one, is refused here)
};

// True when a and b are equal once ASCII letters are folded to one case.
[[nodiscard]] bool SameIniName(std::string_view a, std::string_view b);

class TIniFile {
public:
    // Replaces what was read before; on failure the file reads as empty.
    [[nodiscard]] TIniReadResult Read(const uint8_t* data, std::size_t size);
    void Clear() { Sections.clear(); }

    // The names of all sections in file order, as far as they fit whole into
    // the name buffer.
    std::vector<std::string> SectionNames() const;
    // The section that lookups by this name reach: the first one of that
    // name. -1 when there is none.
    int FindSection(std::string_view name) const;
    // The key names of a section (as FindSection gives it) in file order, as
    // far as they fit whole into the name buffer; empty for -1.
    std::vector<std::string> KeyNames(int section) const;
    std::vector<std::string> KeyNames(std::string_view section) const {
        return KeyNames(FindSection(section));
    }
    // The value of the first entry of key in the section; empty when either
    // is missing.
    std::string Value(std::string_view section, std::string_view key) const;
    // The values of a section in the order of KeyNames: the same as looking
    // up Value for each listed key, in one pass.
    std::vector<std::string> Values(int section) const;

private:
    struct TEntry {
        std::string Key;
        std::string Value; // already unquoted and cut
    };
    struct TSection {
        std::string Name;
        std::vector<TEntry> Entries;
    };

    // How many leading entries of a section have their names in the key list.
    std::size_t ListedEntryCount(const TSection& section) const;

    std::vector<TSection> Sections;
};
