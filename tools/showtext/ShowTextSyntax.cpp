// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/showtext/ShowTextSyntax.h"

#include "examples/ExampleText.h"

#include <QByteArray>
#include <QString>

#include <charconv>
#include <cmath>

namespace {

// UTF-8 form of U+FEFF. SplitStatements removes it only at the very start of the text; anywhere
// else it is a hidden character that quoting writes as \x bytes.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Marks a string as exact bytes, and only when a quote follows with nothing between: a bare word
// such as raw or rawx stays a word.
constexpr std::string_view RawPrefix = "raw";
// Messages quote what they complain about, but not a whole line of it.
constexpr std::size_t ShownLength = 40;

// Only space and tab separate tokens; any other character, control or not, belongs to the word it
// touches.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns -1 for anything that is not a hex digit, so callers test both digits of a pair with one
// sign check.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Always two lower-case digits, so 0x0A gives "0a"; \x escapes and HexOf rely on this fixed width.
void AppendHexByte(uint8_t byte, std::string& out) {
    constexpr char Digits[] = "0123456789abcdef";
    out.push_back(Digits[byte >> 4]);
    out.push_back(Digits[byte & 0x0F]);
}

// The length of the valid UTF-8 sequence that starts at bytes[at], or 0 when
// none does; code gets its code point.
std::size_t Utf8Sequence(std::string_view bytes, std::size_t at, char32_t& code) {
    // Continuation bytes (0x80 to 0xBF) and 0xF8 and above fall to the final else and give 0 as
    // lead bytes. The caller must keep at below bytes.size().
    const auto lead = uint8_t(bytes[at]);
    std::size_t length = 1;
    char32_t smallest = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid, so no continuation byte is read past
    // the end.
    if (bytes.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = uint8_t(bytes[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), surrogate halves, and values past
    // the Unicode range (F4 90 80 80 gives 0x110000).
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// C0 controls, DEL and C1 controls, zero-width and direction marks, line and paragraph separators
// with the embedding controls, the U+2060 block, and U+FEFF. EscapedBytes catches \n, \t and \r
// before this test, so only the other controls become \x bytes.
bool IsHidden(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF;
}

// Reads the rest of a string whose opening quote is behind `at`.
bool ReadStringBody(std::string_view content, std::size_t& at, std::string& bytes, int line,
                    std::string& error) {
    // at starts just past the opening quote and ends just past the closing one. Plain characters
    // are copied byte by byte; SplitStatements has already checked the whole line as UTF-8.
    while (at < content.size()) {
        const char c = content[at++];
        if (c == '"')
            return true;
        if (c != '\\') {
            bytes.push_back(c);
            continue;
        }
        // A backslash as the last character of the line leaves the loop and reports an
        // unterminated string.
        if (at == content.size())
            break;
        const char escape = content[at++];
        switch (escape) {
        case '"':
        case '\\':
            bytes.push_back(escape);
            break;
        case 'n':
            bytes.push_back('\n');
            break;
        case 't':
            bytes.push_back('\t');
            break;
        case 'r':
            bytes.push_back('\r');
            break;
        case 'x': {
            // Both digits are bounds-checked before they are read, so "\x4" at the line's end
            // fails here and nothing is read past the line.
            const int high = at < content.size() ? HexValue(content[at]) : -1;
            const int low = at + 1 < content.size() ? HexValue(content[at + 1]) : -1;
            if (high < 0 || low < 0) {
                error = LineError(line, "\\x in a string needs two hex digits");
                return false;
            }
            // \xHH can give any byte, so a plain string may hold bytes that are not UTF-8;
            // ExampleTextBytes rejects those later where the field is example text.
            bytes.push_back(char(high * 16 + low));
            at += 2;
            break;
        }
        default:
            // Only a printable ASCII escape character is quoted, so the message stays one line of
            // visible text.
            error = LineError(line, uint8_t(escape) >= 0x20 && uint8_t(escape) < 0x7F
                                        ? "unknown escape \\" + std::string(1, escape) + " in a string"
                                        : std::string("unknown escape in a string"));
            return false;
        }
    }
    error = LineError(line, "unterminated string");
    return false;
}

bool Tokenize(std::string_view content, int line, std::vector<TShowTextToken>& tokens, std::string& error) {
    std::size_t at = 0;
    for (;;) {
        while (at < content.size() && IsBlank(content[at]))
            ++at;
        // '#' starts a comment only where a token could start; inside a word (a#b) or a string it
        // is ordinary text.
        if (at == content.size() || content[at] == '#')
            return true;
        TShowTextToken token;
        const std::string_view rest = content.substr(at);
        if (rest.front() == '"' ||
            (rest.starts_with(RawPrefix) && rest.substr(RawPrefix.size()).starts_with('"'))) {
            token.IsString = true;
            token.IsRaw = rest.front() != '"';
            // Skips "raw" and its quote, or just the quote, so ReadStringBody starts on the first
            // byte of the content.
            at += token.IsRaw ? RawPrefix.size() + 1 : 1;
            if (!ReadStringBody(content, at, token.Text, line, error))
                return false;
        } else {
            const std::size_t start = at;
            // A word stops at a quote as well as a blank; the check below then rejects word"text"
            // instead of reading two tokens.
            while (at < content.size() && !IsBlank(content[at]) && content[at] != '"')
                ++at;
            token.Text = std::string(content.substr(start, at - start));
        }
        // Two tokens that touch would read differently to a person and to
        // this reader.
        if (at < content.size() && !IsBlank(content[at])) {
            // For example, open"Garden.jpg" gives the word 'open' and fails here with "missing
            // space after 'open'".
            error = LineError(line, "missing space after " + Shown(token));
            return false;
        }
        tokens.push_back(std::move(token));
    }
}

template <typename Real> bool ParseReal(std::string_view word, Real& value) {
    Real parsed{};
    const char* last = word.data() + word.size();
    // general format accepts fixed and exponent forms but no hex and no leading '+'. Values out of
    // range set problem; "inf" and "nan" parse but fail isfinite; a tail such as "1.5x" leaves end
    // short of last.
    const auto [end, problem] = std::from_chars(word.data(), last, parsed, std::chars_format::general);
    if (word.empty() || problem != std::errc() || end != last || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

template <typename Real> std::string FormatReal(Real value) {
    // The shortest form of any long double is about 30 characters.
    char text[64];
    // to_chars without a format gives the shortest text that reads back to the same value, so 1.4f
    // is written "1.4", not its full binary expansion.
    const auto [end, problem] = std::to_chars(text, text + sizeof(text), value);
    return problem == std::errc() ? std::string(text, end) : std::string();
}

// At most ShownLength bytes, not cutting a UTF-8 sequence.
std::string_view Shortened(std::string_view text, bool& cut) {
    cut = text.size() > ShownLength;
    if (!cut)
        return text;
    std::size_t length = ShownLength;
    // When the cut would fall inside a UTF-8 sequence, it moves back to that sequence's lead byte
    // and drops the whole character. For example, a two-byte character at bytes 39 and 40 gives
    // length 39.
    while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr(0, length);
}

} // namespace

std::string LineError(int line, std::string_view message) {
    return "line " + std::to_string(line) + ": " + std::string(message);
}

bool SplitStatements(std::string_view text, std::vector<TShowTextStatement>& statements, int& lineCount,
                     std::string& error) {
    statements.clear();
    // Every line counts, including blank and comment lines, so statement lines match what an
    // editor shows. A final line feed adds no line: "a\n" counts 1 and "a\n\nb" counts 3.
    lineCount = 0;
    if (text.starts_with(ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());
    while (!text.empty()) {
        ++lineCount;
        const std::size_t end = text.find('\n');
        std::string_view content = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // One carriage return at the line's end is removed, also on a last line without a line
        // feed.
        if (content.ends_with('\r'))
            content.remove_suffix(1);
        // Checked before tokenizing, so every literal character in a word or string is valid
        // UTF-8; only \x escapes can add other bytes.
        if (!IsValidUtf8(content)) {
            error = LineError(lineCount, "not UTF-8 text");
            return false;
        }
        TShowTextStatement statement;
        statement.Line = lineCount;
        if (!Tokenize(content, lineCount, statement.Tokens, error))
            return false;
        // Blank and comment lines make no statement but still advance lineCount.
        if (!statement.Tokens.empty())
            statements.push_back(std::move(statement));
    }
    return true;
}

bool IsValidUtf8(std::string_view bytes) {
    // Empty input counts as valid.
    char32_t code = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8Sequence(bytes, at, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string EscapedBytes(std::string_view bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        const char c = bytes[at];
        // Named escapes come first, so a line feed is written \n rather than \x0a, and quotes and
        // backslashes can never end or break the string.
        switch (c) {
        case '"':
            out += "\\\"";
            ++at;
            continue;
        case '\\':
            out += "\\\\";
            ++at;
            continue;
        case '\n':
            out += "\\n";
            ++at;
            continue;
        case '\t':
            out += "\\t";
            ++at;
            continue;
        case '\r':
            out += "\\r";
            ++at;
            continue;
        default:
            break;
        }
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(bytes, at, code);
        // Bytes that are no UTF-8 cannot be shown, and a text that is
        // reviewed line by line must not hide anything: control characters,
        // invisible ones and those that reorder what a reader sees are
        // written as their bytes.
        if (length == 0 || IsHidden(code)) {
            // A stray byte is escaped alone and scanning resumes at the next byte. A hidden
            // character is escaped whole: U+200B becomes \xe2\x80\x8b.
            const std::size_t escaped = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < escaped; ++i) {
                out += "\\x";
                AppendHexByte(uint8_t(bytes[at + i]), out);
            }
            at += escaped;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string QuoteBytes(std::string_view bytes) {
    return '"' + EscapedBytes(bytes) + '"';
}

std::string QuoteExampleText(std::string_view bytes) {
    const std::string field(bytes);
    // The field is decoded, encoded again through ExampleTextBytes and compared. Only when the
    // encoding gives back the same bytes is the readable form written; otherwise raw"..." keeps
    // the exact bytes.
    const QByteArray utf8 = DecodeExampleText(field).toUtf8();
    const std::string_view plain(utf8.constData(), std::size_t(utf8.size()));
    TShowTextToken token;
    token.IsString = true;
    token.Text = std::string(plain);
    std::string readBack;
    std::string problem;
    if (ExampleTextBytes(token, readBack, problem) && readBack == field)
        return QuoteBytes(plain);
    return std::string(RawPrefix) + QuoteBytes(bytes);
}

bool ExampleTextBytes(const TShowTextToken& token, std::string& bytes, std::string& problem) {
    // Raw strings skip the encoding: their escaped bytes are the field as it is.
    if (token.IsRaw) {
        bytes = token.Text;
        return true;
    }
    if (!IsValidUtf8(token.Text)) {
        problem = "not UTF-8 text (raw\"...\" gives exact bytes)";
        return false;
    }
    bytes = EncodeExampleText(QString::fromUtf8(token.Text.data(), qsizetype(token.Text.size())));
    return true;
}

bool ParseInteger(std::string_view word, int64_t& value) {
    int64_t parsed = 0;
    const char* last = word.data() + word.size();
    // from_chars takes an optional '-' but no '+', spaces or base prefix; values beyond int64 give
    // an error code and are rejected.
    const auto [end, problem] = std::from_chars(word.data(), last, parsed);
    if (word.empty() || problem != std::errc() || end != last)
        return false;
    value = parsed;
    return true;
}

bool ParseFloat(std::string_view word, float& value) {
    return ParseReal(word, value);
}

bool ParseLongDouble(std::string_view word, long double& value) {
    return ParseReal(word, value);
}

std::string FormatFloat(float value) {
    return FormatReal(value);
}

std::string FormatLongDouble(long double value) {
    return FormatReal(value);
}

// Two lower-case digits per byte with no separators, the form AppendHexBytes reads back.
std::string HexOf(const uint8_t* bytes, std::size_t count) {
    std::string out;
    out.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i)
        AppendHexByte(bytes[i], out);
    return out;
}

bool AppendHexBytes(std::string_view word, std::vector<uint8_t>& bytes) {
    // An odd length is rejected before anything is appended. When a later pair holds a non-hex
    // digit, the pairs before it are already in bytes.
    if (word.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < word.size(); i += 2) {
        const int high = HexValue(word[i]);
        const int low = HexValue(word[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(uint8_t(high * 16 + low));
    }
    return true;
}

std::string ShownWord(std::string_view word) {
    TShowTextToken token;
    // Built as a non-string token, so Shown puts it in single quotes.
    token.Text = std::string(word);
    return Shown(token);
}

std::string Shown(const TShowTextToken& token) {
    bool cut = false;
    // The length limit counts the raw bytes before escaping, so the shown text can be longer once
    // \x escapes are added.
    const std::string_view text = Shortened(token.Text, cut);
    const std::string ellipsis = cut ? "..." : "";
    if (token.IsString)
        return (token.IsRaw ? std::string(RawPrefix) : std::string()) + QuoteBytes(text) + ellipsis;
    return "'" + EscapedBytes(text) + ellipsis + "'";
}

TStatementCursor::TStatementCursor(const TShowTextStatement& statement, std::string& error,
                                   std::string_view subject)
    : Statement(statement), Error(error), Subject(subject) {
    // With a subject given, Next stays 0 and the first token is read as data.
    if (Subject.empty() && !statement.Tokens.empty()) {
        Subject = statement.Tokens.front().Text;
        Next = 1;
    }
}

const TShowTextToken* TStatementCursor::Peek() const {
    return AtEnd() ? nullptr : &Statement.Tokens[Next];
}

const TShowTextToken* TStatementCursor::Take() {
    return AtEnd() ? nullptr : &Statement.Tokens[Next++];
}

bool TStatementCursor::TakeWord(std::string_view word) {
    const TShowTextToken* token = Peek();
    // A quoted "end" never matches a keyword: only unquoted words count.
    if (token == nullptr || token->IsString || token->Text != word)
        return false;
    ++Next;
    return true;
}

bool TStatementCursor::Fail(std::string_view message) {
    // Messages name the statement's keyword or the given subject, so a note line's error reads
    // "line N: <subject>: ...".
    Error = LineError(Statement.Line, Subject + ": " + std::string(message));
    return false;
}

bool TStatementCursor::Word(std::string_view what, std::string& word) {
    const TShowTextToken* token = Take();
    if (token == nullptr)
        return Fail("missing " + std::string(what));
    if (token->IsString)
        return Fail(std::string(what) + " must be a word, not " + Shown(*token));
    word = token->Text;
    return true;
}

bool TStatementCursor::String(std::string_view what, const TShowTextToken*& token) {
    token = Take();
    if (token == nullptr)
        return Fail("missing " + std::string(what));
    if (!token->IsString)
        return Fail(std::string(what) + " must be a quoted string, not " + Shown(*token));
    return true;
}

bool TStatementCursor::ExampleText(std::string_view what, std::string& bytes) {
    const TShowTextToken* token = nullptr;
    if (!String(what, token))
        return false;
    std::string problem;
    if (!ExampleTextBytes(*token, bytes, problem))
        return Fail(std::string(what) + " is " + problem);
    return true;
}

bool TStatementCursor::Integer(std::string_view what, int64_t minimum, int64_t maximum, int64_t& value) {
    const TShowTextToken* token = Take();
    if (token == nullptr)
        return Fail("missing " + std::string(what));
    int64_t parsed = 0;
    // A quoted number fails here even when its text is digits, so numbers must be written as bare
    // words.
    if (token->IsString || !ParseInteger(token->Text, parsed))
        return Fail("bad number " + Shown(*token) + " for " + std::string(what));
    if (parsed < minimum || parsed > maximum)
        return Fail(std::string(what) + " must be from " + std::to_string(minimum) + " to " +
                    std::to_string(maximum) + ", not " + token->Text);
    value = parsed;
    return true;
}

bool TStatementCursor::Float(std::string_view what, float& value) {
    const TShowTextToken* token = Take();
    if (token == nullptr)
        return Fail("missing " + std::string(what));
    if (token->IsString || !ParseFloat(token->Text, value))
        return Fail("bad number " + Shown(*token) + " for " + std::string(what));
    return true;
}

bool TStatementCursor::LongDouble(std::string_view what, long double& value) {
    const TShowTextToken* token = Take();
    if (token == nullptr)
        return Fail("missing " + std::string(what));
    if (token->IsString || !ParseLongDouble(token->Text, value))
        return Fail("bad number " + Shown(*token) + " for " + std::string(what));
    return true;
}

bool TStatementCursor::End() {
    // Only the next leftover token is named; everything after it is left out of the message.
    if (const TShowTextToken* token = Peek())
        return Fail("unexpected " + Shown(*token) + " after the statement");
    return true;
}
