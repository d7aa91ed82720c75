// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lexical layer of the example text form: one statement per line, made of
// words and quoted strings; numbers; and how the bytes of the example file's
// text fields are quoted so that they read back unchanged.
//
// A quoted string stands for bytes: its UTF-8 characters as they are, plus the
// escapes \" \\ \n \t \r and \xHH (one byte). Where the field is an example
// text (a note, a language name, the title), a plain string is Unicode text
// that the reader turns into the file's bytes with EncodeExampleText, and
// raw"..." gives the field's bytes exactly, for the rare field that no text
// encodes to.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

struct TShowTextToken {
    bool IsString = false;
    bool IsRaw = false; // written raw"..."
    // A word as written, or a string's bytes after its escapes.
    std::string Text;
};

struct TShowTextStatement {
    int Line = 0; // 1-based, counted in the whole text
    std::vector<TShowTextToken> Tokens;
};

// "line N: message": every error of the text form names its line.
std::string LineError(int line, std::string_view message);

// Splits text into statements, skipping blank lines and comments. A comment
// starts with '#' where a word could start and runs to the end of the line.
// A leading byte order mark and carriage returns before line feeds are
// ignored, so that files edited on any system read the same. lineCount gets
// the number of lines, for errors about the end of the text.
[[nodiscard]] bool SplitStatements(std::string_view text, std::vector<TShowTextStatement>& statements,
                                   int& lineCount, std::string& error);

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// A quoted string that reads back to exactly these bytes. Valid UTF-8 stays
// readable; stray bytes and characters that would not show (controls,
// invisible and direction-changing ones) are escaped byte by byte.
std::string QuoteBytes(std::string_view bytes);
// The same without the quotes.
std::string EscapedBytes(std::string_view bytes);
// A plain string when reading it back through EncodeExampleText gives these
// bytes again, else raw"...".
std::string QuoteExampleText(std::string_view bytes);
// The field bytes a string token stands for when the field is an example
// text; false with a reason when a plain string is not valid UTF-8.
[[nodiscard]] bool ExampleTextBytes(const TShowTextToken& token, std::string& bytes, std::string& problem);

// Decimal integers: an optional '-', then digits, nothing else.
[[nodiscard]] bool ParseInteger(std::string_view word, int64_t& value);
// Decimal numbers as std::from_chars reads them; only finite values count.
[[nodiscard]] bool ParseFloat(std::string_view word, float& value);
[[nodiscard]] bool ParseLongDouble(std::string_view word, long double& value);
// The shortest decimal that reads back to the same value (std::to_chars).
std::string FormatFloat(float value);
std::string FormatLongDouble(long double value);

std::string HexOf(const uint8_t* bytes, std::size_t count);
// Appends the bytes of an even number of hex digits, either case.
[[nodiscard]] bool AppendHexBytes(std::string_view word, std::vector<uint8_t>& bytes);

// Reads the tokens of one statement in order and words every complaint the
// same way: "line N: <statement>: <what went wrong>".
class TStatementCursor {
public:
    // Without a subject the statement's first token is its keyword: messages
    // name it and reading starts after it. With one (for the lines of a note,
    // which start with a string), reading starts at the first token.
    TStatementCursor(const TShowTextStatement& statement, std::string& error, std::string_view subject = {});

    int Line() const { return Statement.Line; }
    bool AtEnd() const { return Next >= Statement.Tokens.size(); }
    // The next token, or null at the end; Take also consumes it.
    const TShowTextToken* Peek() const;
    const TShowTextToken* Take();
    // Consumes the next token when it is this word.
    bool TakeWord(std::string_view word);

    [[nodiscard]] bool Word(std::string_view what, std::string& word);
    [[nodiscard]] bool String(std::string_view what, const TShowTextToken*& token);
    [[nodiscard]] bool ExampleText(std::string_view what, std::string& bytes);
    [[nodiscard]] bool Integer(std::string_view what, int64_t minimum, int64_t maximum, int64_t& value);
    template <typename Int> [[nodiscard]] bool Integer(std::string_view what, Int& value);
    [[nodiscard]] bool Float(std::string_view what, float& value);
    [[nodiscard]] bool LongDouble(std::string_view what, long double& value);
    // Fails when tokens are left over.
    [[nodiscard]] bool End();

    // Always false, so that callers can return it.
    bool Fail(std::string_view message);

private:
    const TShowTextStatement& Statement;
    std::string& Error;
    std::string Subject; // what the messages call the statement
    std::size_t Next = 0;
};

template <typename Int> bool TStatementCursor::Integer(std::string_view what, Int& value) {
    static_assert(sizeof(Int) <= 4, "the file's numbers are 32 bits at most");
    int64_t wide = 0;
    if (!Integer(what, int64_t(std::numeric_limits<Int>::min()), int64_t(std::numeric_limits<Int>::max()),
                 wide))
        return false;
    value = static_cast<Int>(wide);
    return true;
}

// Shown in messages: a word in single quotes, a string quoted again, both
// shortened and escaped, so that a message is one line of visible text.
std::string Shown(const TShowTextToken& token);
std::string ShownWord(std::string_view word);
