// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/showtext/ShowText.h"

#include "engine/Stream.h"
#include "tools/showtext/ShowTextSyntax.h"
#include "tools/showtext/StateBlockText.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

namespace {

// The position of each name is the stored window state: ReadWindowState turns "maximised" into 2,
// and WindowStateText turns 2 back into "maximised". Any value of 3 or more is written and read as
// a plain number.
constexpr std::array<std::string_view, 3> WindowStateNames{"normal", "minimised", "maximised"};
// Events without a name in MouseEventNames are written as this prefix plus their number, for
// example "event:7", and LookUpName accepts that form back.
constexpr std::string_view EventPrefix = "event:";
constexpr std::string_view ControlPrefix = "control:";
// Of the panorama locator only the anchor kind and the zoom carry meaning.
constexpr std::size_t AnchorByte = 0;
// Locator bytes 4 to 7 hold the zoom, so LocatorHasOtherBytes treats only byte 0 and these four
// bytes as the short "anchor … zoom …" form.
constexpr std::size_t ZoomBytes = 4;
constexpr std::size_t ZoomSize = 4;

// These values index HeaderKeywords in the same order. ReadHeader turns a keyword's position in
// that array into this enum, so the two lists must stay in step.
enum THeaderStatement : std::size_t {
    HeaderTitle,
    HeaderScreen,
    HeaderReferences,
    HeaderWindow,
    HeaderLanguages
};
constexpr std::array<std::string_view, 5> HeaderKeywords{"title", "screen", "references", "window",
                                                         "languages"};

// A quoted token never counts as a keyword. A string "end" therefore cannot close a block.
bool IsWord(const TShowTextToken& token, std::string_view word) {
    return !token.IsString && token.Text == word;
}

// A mouse event or control given by its name or as "<prefix><number>".
template <std::size_t Count>
bool LookUpName(std::string_view word, const std::array<std::string_view, Count>& names,
                std::string_view prefix, int& value) {
    // Names are tried first, and empty entries are skipped so that an empty word cannot match a
    // gap in the table. Only then is "<prefix><number>" accepted, limited to 0–255 so it fits the
    // uint8_t field. For example, "control:12" gives 12, while "event:300" and "control:" are
    // rejected.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i] == word) {
            value = int(i);
            return true;
        }
    int64_t number = 0;
    if (!word.starts_with(prefix) || !ParseInteger(word.substr(prefix.size()), number) || number < 0 ||
        number > 255)
        return false;
    value = int(number);
    return true;
}

// Returns true if any byte outside the anchor byte and the four zoom bytes is nonzero. MouseText
// then writes the whole locator as hex, because "anchor"/"zoom" could not rebuild it.
bool LocatorHasOtherBytes(const TPanoramaLocator& locator) {
    for (std::size_t i = 0; i < locator.Bytes.size(); ++i) {
        const bool meaningful = i == AnchorByte || (i >= ZoomBytes && i < ZoomBytes + ZoomSize);
        if (!meaningful && locator.Bytes[i] != 0)
            return true;
    }
    return false;
}

// Compares only the common length. If one vector is a prefix of the other, the shorter length is
// returned: for [1,2,3] and [1,2] the result is 2.
std::size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    return std::size_t(std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(common), b.begin()).first -
                       a.begin());
}

// bytes is only replaced when saving succeeds, so on failure the caller's vector keeps its old
// content.
bool SaveBytes(TShowList& show, std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    if (!show.SaveToStream(stream))
        return false;
    bytes = stream.Data();
    return true;
}

// Walks the statements once with the index Next, reading the header, the state block, the commands
// and then nothing more. Error is shared by reference with every TStatementCursor it creates, so
// whichever step fails leaves its message there.
class TShowTextReader {
public:
    TShowTextReader(std::span<const TShowTextStatement> statements, int lineCount, std::string& error)
        : Statements(statements), LineCount(std::max(lineCount, 1)), Error(error) {}

    bool Read(TShowList& show) {
        // Each step starts where the previous one left Next, and the && chain stops at the first
        // failure with Error already set.
        return ReadHeader(show) && ReadState(show) && ReadCommands(show) && ReadNothingMore();
    }

private:
    // Returns false so that callers can write "return Fail(...)" in a bool function.
    bool Fail(int line, const std::string& message) {
        Error = LineError(line, message);
        return false;
    }

    bool AtEnd() const { return Next >= Statements.size(); }
    // Current and Keyword index without checks, so callers test AtEnd first.
    const TShowTextStatement& Current() const { return Statements[Next]; }
    const TShowTextToken& Keyword() const { return Current().Tokens.front(); }

    // The statements from Next up to the "end" that closes the block opened
    // on openLine; Next is left after that "end".
    bool Body(std::string_view block, int openLine, std::span<const TShowTextStatement>& body) {
        // The first "end" closes the block, so a state body can never itself contain an "end"
        // statement.
        const std::size_t first = Next;
        while (!AtEnd() && !IsWord(Keyword(), "end"))
            ++Next;
        if (AtEnd())
            return Fail(openLine, "'" + std::string(block) + "' has no 'end'");
        body = Statements.subspan(first, Next - first);
        return EndStatement();
    }

    bool EndStatement() {
        // The cursor is built before Next moves on. Next passes the "end" line even when
        // cursor.End rejects extra words on it.
        TStatementCursor cursor(Current(), Error);
        ++Next;
        return cursor.End();
    }

    bool ReadHeader(TShowList& show) {
        // Holds the line of each header keyword's first use; 0 means not seen yet. This gives the
        // duplicate check its "first at line" number and lets the required-keyword loop below spot
        // gaps.
        std::array<int, HeaderKeywords.size()> lines{};
        // The header runs until the first "state", "state-hex" or "commands". A header keyword in
        // any other position is simply read in the order given.
        for (; !AtEnd(); ++Next) {
            const TShowTextToken& keyword = Keyword();
            if (IsWord(keyword, "state") || IsWord(keyword, "state-hex") || IsWord(keyword, "commands"))
                break;
            const auto found = std::find(HeaderKeywords.begin(), HeaderKeywords.end(), keyword.Text);
            if (keyword.IsString || found == HeaderKeywords.end())
                return Fail(Current().Line, "unknown statement " + Shown(keyword));
            const auto which = std::size_t(found - HeaderKeywords.begin());
            TStatementCursor cursor(Current(), Error);
            // For example, a second "screen" line is rejected at its own line while naming the
            // line of the first one.
            if (lines[which] != 0)
                return cursor.Fail("given twice (first at line " + std::to_string(lines[which]) + ")");
            lines[which] = Current().Line;
            // cursor.End after the statement rejects trailing words, such as a third number on a
            // "screen" line.
            if (!ReadHeaderStatement(THeaderStatement(which), cursor, show) || !cursor.End())
                return false;
        }
        if (AtEnd())
            return Fail(LineCount, "the text ends before 'state'");
        // Checked before the required-keyword loop so that a missing state block gets its own
        // message rather than a complaint about the header.
        if (IsWord(Keyword(), "commands"))
            return Fail(Current().Line, "'state' is missing before 'commands'");
        // The header needs all of these: a forgotten one would silently
        // become zero, and the example would play at the wrong scale.
        for (std::size_t i = HeaderScreen; i < HeaderKeywords.size(); ++i)
            if (lines[i] == 0)
                return Fail(Current().Line,
                            "'" + std::string(HeaderKeywords[i]) + "' is missing before 'state'");
        // The required loop starts at HeaderScreen, so "title" alone may be left out. This matches
        // ShowToText, which writes no title line for an all-zero title field.
        return true;
    }

    // Each case reads its values straight into the header. "languages" appends names in the given
    // order until the line ends, so an empty "languages" line gives no languages.
    bool ReadHeaderStatement(THeaderStatement which, TStatementCursor& cursor, TShowList& show) {
        ExampleHeader& header = show.Header;
        switch (which) {
        case HeaderTitle:
            return ReadTitle(cursor, header);
        case HeaderScreen:
            return cursor.Integer("width", header.ScreenWidth) &&
                   cursor.Integer("height", header.ScreenHeight);
        case HeaderReferences:
            return cursor.Integer("horizontal reference", header.HorizontalReference) &&
                   cursor.Integer("vertical reference", header.VerticalReference);
        case HeaderWindow:
            return ReadWindowState(cursor, header);
        case HeaderLanguages:
            while (!cursor.AtEnd()) {
                std::string name;
                if (!cursor.ExampleText("language name", name))
                    return false;
                show.Languages.push_back(std::move(name));
            }
            return true;
        }
        // Reached only for a value outside the enum, which ReadHeader never passes; Error is left
        // unset here.
        return false;
    }

    static bool ReadTitle(TStatementCursor& cursor, ExampleHeader& header) {
        // The token is peeked before ExampleText consumes it, to learn whether the title was
        // written in raw form, which changes the length limit and the zero-byte rule.
        const TShowTextToken* token = cursor.Peek();
        std::string title;
        if (!cursor.ExampleText("title", title))
            return false;
        // A text title ends at its first zero byte; a raw one is the field's
        // bytes, up to all 71 of them.
        const std::size_t limit = token->IsRaw ? header.Title.size() : TShowList::MaximumTitleLength;
        if (title.size() > limit)
            return cursor.Fail("the title is " + std::to_string(title.size()) + " bytes long; at most " +
                               std::to_string(limit) + " fit");
        if (!token->IsRaw && title.find('\0') != std::string::npos)
            return cursor.Fail("a title cannot hold a zero byte");
        // Zero-filling first ensures a shorter title leaves none of the field's previous bytes.
        // TitleText later trims trailing zeros, so a raw title ending in zeros still gives back
        // the same field.
        header.Title.fill('\0');
        std::copy(title.begin(), title.end(), header.Title.begin());
        return true;
    }

    // Accepts an unquoted state name or, failing that, any integer. "maximised" gives 2, "5" gives
    // 5, and a quoted "normal" falls through to the integer read and is rejected there.
    static bool ReadWindowState(TStatementCursor& cursor, ExampleHeader& header) {
        const TShowTextToken* token = cursor.Peek();
        if (token != nullptr && !token->IsString) {
            const auto found = std::find(WindowStateNames.begin(), WindowStateNames.end(), token->Text);
            if (found != WindowStateNames.end()) {
                header.WindowState = uint8_t(found - WindowStateNames.begin());
                (void)cursor.Take();
                return true;
            }
        }
        return cursor.Integer("window state (normal, minimised, maximised or a number)", header.WindowState);
    }

    // Entered at the statement where ReadHeader stopped, which is "state" or "state-hex". "state
    // empty" clears the block and needs no body or "end". "state-hex empty" fails at cursor.End
    // because "empty" is left over.
    bool ReadState(TShowList& show) {
        const TShowTextStatement& opening = Current();
        TStatementCursor cursor(opening, Error);
        ++Next;
        if (IsWord(opening.Tokens.front(), "state") && cursor.TakeWord("empty")) {
            show.StateBlock.clear();
            return cursor.End();
        }
        // Apart from "state empty", the opening line must hold only its keyword; the data follows
        // on later lines up to "end".
        if (!cursor.End())
            return false;
        const bool hex = IsWord(opening.Tokens.front(), "state-hex");
        std::span<const TShowTextStatement> body;
        if (!Body(hex ? "state-hex" : "state", opening.Line, body))
            return false;
        return hex ? StateBlockFromHex(body, show.StateBlock, Error)
                   : StateBlockFromFields(body, opening.Line, show.StateBlock, Error);
    }

    bool ReadCommands(TShowList& show) {
        if (AtEnd())
            return Fail(LineCount, "the text ends before 'commands'");
        const TShowTextStatement& opening = Current();
        if (!IsWord(opening.Tokens.front(), "commands"))
            return Fail(opening.Line, "expected 'commands', not " + Shown(opening.Tokens.front()));
        TStatementCursor openingCursor(opening, Error);
        ++Next;
        if (!openingCursor.End())
            return false;
        // ReadCommand leaves Next on a command's last statement, which is the note's "end" for a
        // note, so this ++Next steps to the next command.
        for (; !AtEnd(); ++Next) {
            const TShowTextToken& keyword = Keyword();
            if (IsWord(keyword, "end"))
                return EndStatement();
            TStatementCursor cursor(Current(), Error);
            if (keyword.IsString)
                return Fail(Current().Line, "expected a command, not " + Shown(keyword));
            if (!ReadCommand(cursor, show))
                return false;
        }
        // Reached only when the statements run out without an "end", so the error points back at
        // the "commands" line.
        return Fail(opening.Line, "'commands' has no 'end'");
    }

    // Leaves Next at the command's last statement.
    bool ReadCommand(TStatementCursor& cursor, TShowList& show) {
        const std::string& keyword = Keyword().Text;
        if (keyword == "open") {
            const TShowTextToken* name = nullptr;
            if (!cursor.String("file name", name) || !cursor.End())
                return false;
            // The file keeps the bare name only; a folder would be dropped
            // on saving and the text would not come back as written.
            if (name->Text.find_first_of("/\\") != std::string::npos)
                return cursor.Fail("the file name must not name a folder: examples open files beside them");
            show.AddOpenFile(name->Text);
            return true;
        }
        if (keyword == "delay") {
            int32_t milliseconds = 0;
            if (!cursor.Integer("delay in milliseconds", milliseconds) || !cursor.End())
                return false;
            show.AddDelay(milliseconds);
            return true;
        }
        // The "note" line itself must hold nothing else; its texts are the lines that follow, read
        // by ReadNote.
        if (keyword == "note")
            return cursor.End() && ReadNote(show);
        // A top-level keyword here usually means the commands block was closed too early or never
        // closed, so it gets a hint instead of "unknown command".
        if (IsTopLevelKeyword(keyword))
            return cursor.Fail("not a command: is the 'end' of 'commands' misplaced?");
        // Any other word is taken as a mouse event name; ReadMouse reports it if it is not one.
        return ReadMouse(cursor, show);
    }

    // Reads one line per language, in the order of show.Languages, each as "<language>" <time>
    // "<text>". With languages "en" and "de", the first line must name "en" and the second "de".
    // Too many lines are rejected as they appear, too few at the "end". With no languages at all,
    // an empty note is accepted.
    bool ReadNote(TShowList& show) {
        const int openLine = Current().Line;
        const std::size_t languageCount = show.Languages.size();
        TShowCmdNote note;
        for (++Next; !AtEnd(); ++Next) {
            const TShowTextToken& first = Keyword();
            if (IsWord(first, "end")) {
                if (std::size_t(note.Notes.Count()) < languageCount)
                    return Fail(Current().Line,
                                "note: no text for language " + std::to_string(note.Notes.Count() + 1) + " " +
                                    QuoteExampleText(show.Languages[std::size_t(note.Notes.Count())]));
                TStatementCursor cursor(Current(), Error);
                if (!cursor.End())
                    return false;
                // Next stays on the note's "end", so ReadCommands' loop increment moves past it.
                show.Add(std::make_unique<TShowCommand>(std::move(note)));
                return true;
            }
            TStatementCursor cursor(Current(), Error, "note");
            // An unquoted word here is most likely the next command after a forgotten "end", so
            // the message suggests that.
            if (!first.IsString)
                return cursor.Fail("expected \"<language>\" <milliseconds> \"<text>\", not " + Shown(first) +
                                   " (is the note's 'end' missing?)");
            const std::size_t index = std::size_t(note.Notes.Count());
            if (index >= languageCount)
                return cursor.Fail("more texts than the example has languages (" +
                                   std::to_string(languageCount) + ")");
            std::string language;
            auto item = std::make_unique<TNoteItem>();
            if (!cursor.ExampleText("language name", language) ||
                !cursor.Integer("time in milliseconds", item->Time) ||
                !cursor.ExampleText("text", item->Text) || !cursor.End())
                return false;
            // The language name only confirms the position; it is not used to look the language
            // up, so the lines cannot be reordered.
            if (language != show.Languages[index])
                return cursor.Fail("text " + std::to_string(index + 1) + " is for " +
                                   QuoteExampleText(language) + ", but language " +
                                   std::to_string(index + 1) + " is " +
                                   QuoteExampleText(show.Languages[index]));
            note.Notes.Add(std::move(item));
        }
        return Fail(openLine, "'note' has no 'end'");
    }

    // A mouse command is "<event> <control> X Y", followed by any of the options window, scale,
    // anchor, zoom and locator in any order, each at most once. For example: "event:3 control:5 10
    // 20 window 2 zoom 4".
    bool ReadMouse(TStatementCursor& cursor, TShowList& show) {
        TShowCmdMouse mouse;
        int event = 0;
        int control = 0;
        if (!LookUpName(Keyword().Text, MouseEventNames, EventPrefix, event))
            return Fail(Current().Line, "unknown command " + Shown(Keyword()));
        std::string controlWord;
        if (!cursor.Word("control", controlWord))
            return false;
        if (!LookUpName(controlWord, ControlIdNames, ControlPrefix, control))
            return cursor.Fail("unknown control " + ShownWord(controlWord));
        mouse.MouseEvent = uint8_t(event);
        mouse.ControlId = uint8_t(control);
        if (!cursor.Integer("X", mouse.X) || !cursor.Integer("Y", mouse.Y))
            return false;
        bool window = false;
        bool scale = false;
        bool anchor = false;
        bool zoom = false;
        bool locator = false;
        while (!cursor.AtEnd()) {
            std::string option;
            if (!cursor.Word("option", option))
                return false;
            const auto once = [&](bool& seen) {
                if (seen)
                    return cursor.Fail(ShownWord(option) + " given twice");
                seen = true;
                return true;
            };
            if (option == "window") {
                if (!once(window) || !cursor.Integer("image window number", mouse.ImageWindowNumber))
                    return false;
            } else if (option == "scale") {
                if (!once(scale) || !ReadScale(cursor, mouse))
                    return false;
            } else if (option == "anchor") {
                uint8_t kind = 0;
                if (!once(anchor) || !cursor.Integer("anchor kind", kind))
                    return false;
                mouse.PanoramaLocator.SetAnchorKind(kind);
            } else if (option == "zoom") {
                int32_t value = 0;
                if (!once(zoom) || !cursor.Integer("zoom", value))
                    return false;
                mouse.PanoramaLocator.SetZoom(value);
            } else if (option == "locator") {
                if (!once(locator) || !ReadLocator(cursor, mouse.PanoramaLocator))
                    return false;
            } else {
                return cursor.Fail("unknown option " + ShownWord(option));
            }
            // Checked after every option, so the clash is reported at whichever of the two
            // conflicting options comes second.
            if (locator && (anchor || zoom))
                return cursor.Fail("'locator' gives all 20 bytes and cannot go with 'anchor' or 'zoom'");
        }
        show.AddMouseCommand(mouse);
        return true;
    }

    static bool ReadScale(TStatementCursor& cursor, TShowCmdMouse& mouse) {
        // "x" or "y" sets only that flag to 1 and leaves the other at its starting value.
        // MouseText writes exactly these words when both flags are 0 or 1.
        if (cursor.TakeWord("x")) {
            mouse.ScaleX = 1;
        } else if (cursor.TakeWord("y")) {
            mouse.ScaleY = 1;
        } else if (cursor.TakeWord("xy")) {
            mouse.ScaleX = 1;
            mouse.ScaleY = 1;
        } else {
            // The flags as stored, for a file that holds other values than 0 and 1.
            return cursor.Integer("horizontal scale flag (or x, y, xy)", mouse.ScaleX) &&
                   cursor.Integer("vertical scale flag", mouse.ScaleY);
        }
        return true;
    }

    static bool ReadLocator(TStatementCursor& cursor, TPanoramaLocator& locator) {
        std::string word;
        if (!cursor.Word("locator bytes", word))
            return false;
        std::vector<uint8_t> bytes;
        // Decoding into a temporary vector means a bad or wrong-length word leaves the mouse's
        // locator untouched. The length must equal locator.Bytes.size() exactly.
        if (!AppendHexBytes(word, bytes) || bytes.size() != locator.Bytes.size())
            return cursor.Fail("the locator must be 40 hex digits, not " + ShownWord(word));
        std::copy(bytes.begin(), bytes.end(), locator.Bytes.begin());
        return true;
    }

    // Anything after the commands block is an error rather than being ignored.
    bool ReadNothingMore() {
        if (!AtEnd())
            return Fail(Current().Line, "unexpected " + Shown(Keyword()) + " after the end of 'commands'");
        return true;
    }

    std::span<const TShowTextStatement> Statements;
    int LineCount;
    std::string& Error;
    std::size_t Next = 0;
};

std::string TitleText(const ExampleHeader& header) {
    // Trailing zeros are trimmed first. If what remains fits MaximumTitleLength and holds no inner
    // zero, the title is written as plain quoted text; otherwise it is written raw. For example,
    // "AB\0C" becomes raw because of the inner zero.
    std::size_t length = header.Title.size();
    while (length > 0 && header.Title[length - 1] == '\0')
        --length;
    const std::string_view field(header.Title.data(), length);
    if (field.size() <= TShowList::MaximumTitleLength && field.find('\0') == std::string_view::npos)
        return QuoteExampleText(field);
    return "raw" + QuoteBytes(field);
}

std::string WindowStateText(uint8_t state) {
    return state < WindowStateNames.size() ? std::string(WindowStateNames[state]) : std::to_string(state);
}

// Writes the fields in the order ReadMouse expects. An ImageWindowNumber of -1 gets no "window"
// option, and a locator is given either as full hex or as the short anchor/zoom form.
std::string MouseText(const TShowCmdMouse& mouse) {
    const std::string_view event = MouseEventName(mouse.MouseEvent);
    const std::string_view control = ControlIdName(mouse.ControlId);
    std::string line =
        event.empty() ? std::string(EventPrefix) + std::to_string(mouse.MouseEvent) : std::string(event);
    line += ' ';
    line +=
        control.empty() ? std::string(ControlPrefix) + std::to_string(mouse.ControlId) : std::string(control);
    line += ' ' + std::to_string(mouse.X) + ' ' + std::to_string(mouse.Y);
    if (mouse.ImageWindowNumber != -1)
        line += " window " + std::to_string(mouse.ImageWindowNumber);
    // A flag above 1 forces the numeric form, so ScaleX 2 with ScaleY 0 gives "scale 2 0". With
    // flags limited to 0 and 1, ScaleX 1 and ScaleY 0 give "scale x", and two zeros give no
    // option.
    if (mouse.ScaleX > 1 || mouse.ScaleY > 1)
        line += " scale " + std::to_string(mouse.ScaleX) + ' ' + std::to_string(mouse.ScaleY);
    else if (mouse.ScaleX != 0 || mouse.ScaleY != 0)
        line += mouse.ScaleX == 0 ? " scale y" : mouse.ScaleY == 0 ? " scale x" : " scale xy";
    const TPanoramaLocator& locator = mouse.PanoramaLocator;
    if (LocatorHasOtherBytes(locator))
        line += " locator " + HexOf(locator.Bytes.data(), locator.Bytes.size());
    else if (locator.AnchorKind() != 0 || locator.Zoom() != 0)
        line += " anchor " + std::to_string(locator.AnchorKind()) + " zoom " + std::to_string(locator.Zoom());
    return line;
}

void AppendNote(const TShowList& show, const TShowCmdNote& note, std::string& out) {
    out += "note\n";
    for (int i = 0; i < note.Notes.Count(); ++i) {
        const TNoteItem& item = *note.Notes[i];
        const std::size_t index = std::size_t(i);
        // Languages are matched to items by position. An item beyond the language list gets an
        // empty name, which ReadNote rejects, so ShowTextFromBytes refuses such a file at its
        // read-back step.
        const std::string& language = index < show.Languages.size() ? show.Languages[index] : std::string();
        out += "  " + QuoteExampleText(language) + ' ' + std::to_string(item.Time) + ' ' +
               QuoteExampleText(item.Text) + '\n';
    }
    out += "end\n";
}

// What the file stores of an open-file name: the part after the last
// separator, as TShowList::SaveToStream cuts it.
std::string StoredFileName(const std::string& name) {
    const std::size_t separator = name.rfind('/');
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

} // namespace

// The show is cleared both before reading and after any failure, so a false return leaves it empty
// rather than half filled.
bool ShowFromText(std::string_view text, TShowList& show, std::string& error) {
    show.ClearShow();
    std::vector<TShowTextStatement> statements;
    int lineCount = 0;
    if (SplitStatements(text, statements, lineCount, error) &&
        TShowTextReader(statements, lineCount, error).Read(show))
        return true;
    show.ClearShow();
    return false;
}

// Writes the sections in the order TShowTextReader requires: header lines, a blank line, the state
// text, then the commands block with its "end". A command of none of the four known kinds produces
// no line.
std::string ShowToText(const TShowList& show) {
    const ExampleHeader& header = show.Header;
    std::string out;
    // An all-zero title field gets no title line, which ReadHeader allows.
    if (header.Title != decltype(header.Title){})
        out += "title " + TitleText(header) + '\n';
    out += "screen " + std::to_string(header.ScreenWidth) + ' ' + std::to_string(header.ScreenHeight) + '\n';
    out += "references " + std::to_string(header.HorizontalReference) + ' ' +
           std::to_string(header.VerticalReference) + '\n';
    out += "window " + WindowStateText(header.WindowState) + '\n';
    out += "languages";
    for (const std::string& name : show.Languages)
        out += ' ' + QuoteExampleText(name);
    out += "\n\n";
    AppendStateText(show.StateBlock, out);
    out += "\ncommands\n";
    for (int i = 0; i < show.Count(); ++i) {
        const TShowCommand& command = *show[i];
        if (const TShowCmdMouse* mouse = command.Mouse())
            out += MouseText(*mouse) + '\n';
        else if (const TShowCmdNote* note = command.Note())
            AppendNote(show, *note, out);
        else if (const TShowCmdDelay* delay = command.Delay())
            out += "delay " + std::to_string(delay->Delay) + '\n';
        else if (const TShowCmdOpenFile* open = command.OpenFile())
            out += "open " + QuoteBytes(StoredFileName(open->FileName)) + '\n';
    }
    out += "end\n";
    return out;
}

// bytes is set only after the text has been parsed, saved, and shown to convert back through
// ShowTextFromBytes. The text produced by that check is discarded; only its success matters.
bool ShowBytesFromText(std::string_view text, std::vector<uint8_t>& bytes, std::string& error) {
    TShowList show;
    std::vector<uint8_t> written;
    if (!ShowFromText(text, show, error))
        return false;
    if (!SaveBytes(show, written)) {
        error = "the example cannot be written";
        return false;
    }
    // The same checks as for a file read back: whatever this text makes must
    // itself come back as a text that makes the same bytes.
    std::string readBack;
    if (!ShowTextFromBytes(written, readBack, error)) {
        // The inner message is kept after this prefix, so the reason the bytes failed to convert
        // back is still shown.
        error = "the example made from the text does not convert back: " + error;
        return false;
    }
    bytes = std::move(written);
    return true;
}

// Succeeds only if the file loads, saves back to exactly the same bytes, and its text parses and
// saves to those bytes again. Only then is text replaced.
bool ShowTextFromBytes(const std::vector<uint8_t>& bytes, std::string& text, std::string& error) {
    TShowList show;
    TMemoryStream input(bytes);
    switch (show.LoadShowFromStream(input)) {
    case TShowLoadResult::Done:
        break;
    case TShowLoadResult::NotExample:
        error = "not an example file";
        return false;
    case TShowLoadResult::WrongVersion:
        error = "an example file of another version than " + std::to_string(TShowList::FileVersion);
        return false;
    // Every other load result is reported as damage.
    default:
        error = "a damaged example file";
        return false;
    }
    std::vector<uint8_t> resaved;
    if (!SaveBytes(show, resaved)) {
        error = "the example cannot be written";
        return false;
    }
    // A file the program would write differently cannot be reproduced from any text, so it is
    // refused here rather than producing a text that yields other bytes.
    if (resaved != bytes) {
        error = "the file differs from byte " + std::to_string(FirstDifference(resaved, bytes)) +
                " on from what the program writes for its example (padding set, bytes after the end, or a "
                "folder in a file name); a text would not give it back";
        return false;
    }
    std::string written = ShowToText(show);
    TShowList readBack;
    std::string readError;
    std::vector<uint8_t> rewritten;
    // readError stays empty when the text parsed but saving failed or gave different bytes, so no
    // detail is appended in those cases.
    if (!ShowFromText(written, readBack, readError) || !SaveBytes(readBack, rewritten) ||
        rewritten != bytes) {
        error =
            "the text form cannot hold this example exactly" + (readError.empty() ? "" : ": " + readError);
        return false;
    }
    text = std::move(written);
    return true;
}
