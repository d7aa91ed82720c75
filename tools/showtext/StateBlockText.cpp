// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/showtext/StateBlockText.h"

#include "engine/PaletteList.h"
#include "engine/Stream.h"
#include "mainwin/GammaList.h"
#include "mainwin/Settings.h"
#include "mainwin/WorkingParameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {

// The parameters are read and written in the record's own bytes: the record
// is the byte image the block holds, so a field is its offset and its parts.
enum class TValueKind : uint8_t { U8, U16, U32, I32, Float, Extended };

// Gives the width each kind takes in the record: one byte for U8, two for U16, four for U32, I32
// and Float, and ExtendedSize for an extended float. The final return of 0 is reached only for a
// value outside the enum.
constexpr std::size_t SizeOf(TValueKind kind) {
    switch (kind) {
    case TValueKind::U8:
        return 1;
    case TValueKind::U16:
        return 2;
    case TValueKind::U32:
    case TValueKind::I32:
    case TValueKind::Float:
        return 4;
    case TValueKind::Extended:
        return ExtendedSize;
    }
    return 0;
}

// One value inside a field. Its Name is only handed to the cursor for messages, such as "red" or
// "Length".
struct TFieldPart {
    TValueKind Kind;
    std::string_view Name; // in messages
};

// The parts of a field sit back to back from Offset. For PaletteColor the red, green and blue
// bytes are at Offset, Offset+1 and Offset+2. Offset and MemberSize come from offsetof and sizeof
// of the member, so they follow the record's layout.
struct TConfigField {
    std::string_view Name; // the record's member name, as the text spells it
    std::size_t Offset;
    std::size_t MemberSize;
    std::span<const TFieldPart> Parts;

    // Sums the part widths: 1+1+1 = 3 for a colour, and 3*4 + 8*4 = 44 for the placement.
    // FieldsFitTheRecord compares this sum with MemberSize.
    constexpr std::size_t Size() const {
        std::size_t size = 0;
        for (const TFieldPart& part : Parts)
            size += SizeOf(part.Kind);
        return size;
    }
};

// Part lists for the fields that hold a single value, shared by every such field. Their part name
// "value" is what a message names when the number is bad.
constexpr TFieldPart ByteValue[] = {{TValueKind::U8, "value"}};
constexpr TFieldPart Word16Value[] = {{TValueKind::U16, "value"}};
constexpr TFieldPart Int32Value[] = {{TValueKind::I32, "value"}};
constexpr TFieldPart FloatValue[] = {{TValueKind::Float, "value"}};
constexpr TFieldPart ExtendedValue[] = {{TValueKind::Extended, "value"}};
constexpr TFieldPart ColorValue[] = {
    {TValueKind::U8, "red"}, {TValueKind::U8, "green"}, {TValueKind::U8, "blue"}};
// Eleven parts in all: three U32 values and then eight I32 values, 44 bytes, which the
// static_assert below requires to be the exact size of the placement member.
constexpr TFieldPart PlacementValue[] = {
    {TValueKind::U32, "Length"}, {TValueKind::U32, "Flags"},  {TValueKind::U32, "ShowCmd"},
    {TValueKind::I32, "MinX"},   {TValueKind::I32, "MinY"},   {TValueKind::I32, "MaxX"},
    {TValueKind::I32, "MaxY"},   {TValueKind::I32, "Left"},   {TValueKind::I32, "Top"},
    {TValueKind::I32, "Right"},  {TValueKind::I32, "Bottom"},
};

// The text names a field as the record does, so the name is taken from the
// member itself.
// clang-format off
#define HUEBROOK_CONFIG_FIELD(member, parts) \
    TConfigField{#member, offsetof(TConfigSettings, member), sizeof(TConfigSettings::member), parts}
// clang-format on

// In the record's order, which is the order the text lists them in.
constexpr TConfigField ConfigFields[] = {
    HUEBROOK_CONFIG_FIELD(CreateNewWindow, ByteValue),
    HUEBROOK_CONFIG_FIELD(PaletteColor, ColorValue),
    HUEBROOK_CONFIG_FIELD(FromReferenceMode, ByteValue),
    HUEBROOK_CONFIG_FIELD(ImageOperation, ByteValue),
    HUEBROOK_CONFIG_FIELD(LayerRange, Int32Value),
    HUEBROOK_CONFIG_FIELD(Gamma, FloatValue),
    HUEBROOK_CONFIG_FIELD(AutoCorrection, ByteValue),
    HUEBROOK_CONFIG_FIELD(ParamsWindowVisible, ByteValue),
    HUEBROOK_CONFIG_FIELD(ParamsWindowLeft, Int32Value),
    HUEBROOK_CONFIG_FIELD(ParamsWindowTop, Int32Value),
    HUEBROOK_CONFIG_FIELD(WhiteLevel, ByteValue),
    HUEBROOK_CONFIG_FIELD(BlackLevel, ByteValue),
    HUEBROOK_CONFIG_FIELD(ContrastWhite, ByteValue),
    HUEBROOK_CONFIG_FIELD(ContrastBlack, ByteValue),
    HUEBROOK_CONFIG_FIELD(WhiteSheet, ByteValue),
    HUEBROOK_CONFIG_FIELD(BlackPaint, ByteValue),
    HUEBROOK_CONFIG_FIELD(FilterRange, Int32Value),
    HUEBROOK_CONFIG_FIELD(FilterPasses, Word16Value),
    TConfigField{"BackgroundValue", offsetof(TConfigSettings, BackgroundValueBytes),
                 sizeof(TConfigSettings::BackgroundValueBytes), ExtendedValue},
    HUEBROOK_CONFIG_FIELD(SizeUnit, Int32Value),
    HUEBROOK_CONFIG_FIELD(KeepProportions, ByteValue),
    HUEBROOK_CONFIG_FIELD(ResolutionSource, Int32Value),
    HUEBROOK_CONFIG_FIELD(PromptToSave, ByteValue),
    HUEBROOK_CONFIG_FIELD(SaveCollectionOnClose, ByteValue),
    HUEBROOK_CONFIG_FIELD(AdjustWindowSize, ByteValue),
    HUEBROOK_CONFIG_FIELD(ProgressDelay, Int32Value),
    TConfigField{"placement", offsetof(TConfigSettings, Placement), sizeof(TConfigSettings::Placement),
                 PlacementValue},
};

#undef HUEBROOK_CONFIG_FIELD

// Each field must cover its member exactly and stay clear of the next one,
// or a value would spill into its neighbour or into reserved bytes.
constexpr bool FieldsFitTheRecord() {
    // end is the first byte past the previous field, and a field that starts before it would
    // overlap. For example, fields at offset 0 size 1 and offset 1 size 3 leave end at 4, so a
    // next field at offset 2 fails.
    std::size_t end = 0;
    for (const TConfigField& field : ConfigFields) {
        if (field.Offset < end || field.Size() != field.MemberSize)
            return false;
        end = field.Offset + field.Size();
    }
    return end <= sizeof(TConfigSettings);
}
// Checked when compiling, so a record change that moves or resizes a member stops the build
// instead of silently misplacing bytes.
static_assert(FieldsFitTheRecord());

// Each hex line holds 32 bytes as 64 digits. A 70-byte block gives lines of 32, 32 and 6 bytes.
constexpr std::size_t HexBytesPerLine = 32;

// "state" and "state-hex" are in the list too. A nested one inside a state block is therefore
// reported as a missing 'end'.
constexpr std::string_view TopLevelKeywords[] = {"title",     "screen", "references", "window",
                                                 "languages", "state",  "state-hex",  "commands"};

// The defaults the main window falls back to, with no window placement, so
// that a placement only appears in the text when the block holds one.
TConfigSettings FieldDefaults() {
    // Both directions start from the same defaults. FieldLines leaves out a field whose bytes
    // equal these, and StateBlockFromFields builds its record from them, so a field left out reads
    // back as the same bytes.
    return DefaultConfigSettings(TWindowPlacement());
}

// The bytes are copied out with memcpy because a member's offset need not suit the alignment of
// the type. Float and extended text comes from FormatFloat and FormatLongDouble, and
// FieldsGiveBlock then checks that this text reads back to the same bytes.
std::string FormatValue(TValueKind kind, const uint8_t* at) {
    switch (kind) {
    case TValueKind::U8:
        return std::to_string(*at);
    case TValueKind::U16: {
        uint16_t value = 0;
        std::memcpy(&value, at, sizeof(value));
        return std::to_string(value);
    }
    case TValueKind::U32: {
        uint32_t value = 0;
        std::memcpy(&value, at, sizeof(value));
        return std::to_string(value);
    }
    case TValueKind::I32: {
        int32_t value = 0;
        std::memcpy(&value, at, sizeof(value));
        return std::to_string(value);
    }
    case TValueKind::Float: {
        float value = 0;
        std::memcpy(&value, at, sizeof(value));
        return FormatFloat(value);
    }
    case TValueKind::Extended:
        return FormatLongDouble(ExtendedToLongDouble(at));
    }
    return std::string();
}

// The cursor reads into a value of the target type, so any range check for Int happens in the
// cursor. The bytes at 'at' change only on success.
template <typename Int> bool ReadInteger(TStatementCursor& cursor, std::string_view what, uint8_t* at) {
    Int value{};
    if (!cursor.Integer(what, value))
        return false;
    std::memcpy(at, &value, sizeof(value));
    return true;
}

// Dispatches on the part's kind. An extended value is read as a long double and turned into the
// record's extended bytes by LongDoubleToExtended.
bool ReadValue(TStatementCursor& cursor, const TFieldPart& part, uint8_t* at) {
    switch (part.Kind) {
    case TValueKind::U8:
        return ReadInteger<uint8_t>(cursor, part.Name, at);
    case TValueKind::U16:
        return ReadInteger<uint16_t>(cursor, part.Name, at);
    case TValueKind::U32:
        return ReadInteger<uint32_t>(cursor, part.Name, at);
    case TValueKind::I32:
        return ReadInteger<int32_t>(cursor, part.Name, at);
    case TValueKind::Float: {
        float value = 0;
        if (!cursor.Float(part.Name, value))
            return false;
        std::memcpy(at, &value, sizeof(value));
        return true;
    }
    case TValueKind::Extended: {
        long double value = 0;
        if (!cursor.LongDouble(part.Name, value))
            return false;
        LongDoubleToExtended(value, at);
        return true;
    }
    }
    return false;
}

// The three parts of the block; false when the block is not made of exactly
// these, as the main window writes them.
bool ParseBlock(const std::vector<uint8_t>& block, TConfigSettings& config, TPaletteList& colors,
                TGammaValues& gammas) {
    // The readers take the stream in the order the main window writes it, and && stops at the
    // first failure. Remaining() == 0 refuses bytes after the gamma list, which the field form
    // could not give back.
    TMemoryStream stream(block);
    return ReadWorkingParameters(stream, config, FieldDefaults()) && colors.LoadFromStream(stream) &&
           ReadGammaList(stream, gammas) && stream.Remaining() == 0;
}

// Only the bytes of the listed fields are compared with the defaults, and any field that matches
// them byte for byte is left out. Colours are listed in collection order. The gammas line is
// always written, even for an empty list, because StateBlockFromFields refuses a block without it.
std::string FieldLines(const TConfigSettings& config, const TPaletteList& colors,
                       const TGammaValues& gammas) {
    const TConfigSettings defaults = FieldDefaults();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&config);
    const auto* defaultBytes = reinterpret_cast<const uint8_t*>(&defaults);
    std::string out;
    for (const TConfigField& field : ConfigFields) {
        // The comparison is on raw bytes. A value that differs from its default only in its bits,
        // such as a float -0 against a default 0, is still listed.
        if (std::memcmp(bytes + field.Offset, defaultBytes + field.Offset, field.Size()) == 0)
            continue;
        out += "  ";
        out += field.Name;
        std::size_t at = field.Offset;
        for (const TFieldPart& part : field.Parts) {
            out += ' ';
            out += FormatValue(part.Kind, bytes + at);
            at += SizeOf(part.Kind);
        }
        out += '\n';
    }
    // Only the red, green and blue of Color and the comment are written. A colour whose other
    // members differ from what ReadColor builds fails the round trip, and the block goes to hex.
    for (int i = 0; i < colors.Count(); ++i) {
        const TPaletteColor& color = *colors[i];
        out += "  color " + std::to_string(RedOf(color.Color)) + ' ' + std::to_string(GreenOf(color.Color)) +
               ' ' + std::to_string(BlueOf(color.Color));
        if (!color.Comment.empty())
            out += ' ' + QuoteBytes(color.Comment);
        out += '\n';
    }
    out += "  gammas";
    for (long double value : gammas)
        out += ' ' + FormatLongDouble(value);
    out += '\n';
    return out;
}

// The field form is used only when it reads back to the very same bytes;
// this also covers values the numbers cannot spell (a NaN in the record, say).
bool FieldsGiveBlock(const std::string& fields, const std::vector<uint8_t>& block) {
    // Runs the text through the same SplitStatements and StateBlockFromFields that read files. The
    // 1 passed as the state line and the error text only matter for messages, which are dropped
    // here.
    std::vector<TShowTextStatement> statements;
    int lineCount = 0;
    std::string error;
    std::vector<uint8_t> rebuilt;
    return SplitStatements(fields, statements, lineCount, error) &&
           StateBlockFromFields(statements, 1, rebuilt, error) && rebuilt == block;
}

// Three byte values, then an optional quoted comment. cursor.End refuses anything after them.
bool ReadColor(TStatementCursor& cursor, TPaletteList& colors) {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    if (!cursor.Integer("red", red) || !cursor.Integer("green", green) || !cursor.Integer("blue", blue))
        return false;
    auto color = std::make_unique<TPaletteColor>();
    if (!cursor.AtEnd()) {
        const TShowTextToken* comment = nullptr;
        if (!cursor.String("comment", comment))
            return false;
        color->Comment = comment->Text;
    }
    if (!cursor.End())
        return false;
    // What the collection panel creates: kind 0, the second colour a copy
    // of the first, nothing reserved.
    color->Color = RGBColor(red, green, blue);
    // A copy of the first colour, so that a colour written by the main window in this form reads
    // back to the same bytes.
    color->Color2 = color->Color;
    colors.Add(std::move(color));
    return true;
}

// Reads values until the statement ends. A bare "gammas" therefore gives an empty list, which
// differs from leaving the line out.
bool ReadGammas(TStatementCursor& cursor, TGammaValues& gammas) {
    while (!cursor.AtEnd()) {
        long double value = 0;
        if (!cursor.LongDouble("gamma value", value))
            return false;
        // The main window refuses a list with a negative value (a sign bit,
        // so -0 too) and uses its built-in list instead.
        if (std::signbit(value))
            return cursor.Fail("a gamma value must not be negative, not " + FormatLongDouble(value));
        gammas.push_back(value);
    }
    return true;
}

// Only an unquoted word counts as a top-level keyword. A quoted "state" is reported as an unknown
// field rather than as a missing 'end'.
std::string NotAField(const TShowTextToken& keyword, std::string_view block) {
    if (!keyword.IsString && IsTopLevelKeyword(keyword.Text))
        return Shown(keyword) + " inside the " + std::string(block) + " block: is its 'end' missing?";
    return "unknown " + std::string(block) + " field " + Shown(keyword);
}

} // namespace

// A linear search over the eight words in TopLevelKeywords.
bool IsTopLevelKeyword(std::string_view word) {
    return std::find(std::begin(TopLevelKeywords), std::end(TopLevelKeywords), word) !=
           std::end(TopLevelKeywords);
}

// An empty block gets the single line "state empty". Otherwise the field form is used when the
// block parses and the fields rebuild it exactly, and hex is used in every other case.
void AppendStateText(const std::vector<uint8_t>& block, std::string& out) {
    if (block.empty()) {
        out += "state empty\n";
        return;
    }
    TConfigSettings config;
    TPaletteList colors;
    TGammaValues gammas;
    if (ParseBlock(block, config, colors, gammas)) {
        const std::string fields = FieldLines(config, colors, gammas);
        if (FieldsGiveBlock(fields, block)) {
            out += "state\n" + fields + "end\n";
            return;
        }
    }
    out += "state-hex\n";
    // std::min shortens the last line when the size is not a multiple of 32.
    for (std::size_t at = 0; at < block.size(); at += HexBytesPerLine)
        out += "  " + HexOf(block.data() + at, std::min(HexBytesPerLine, block.size() - at)) + '\n';
    out += "end\n";
}

bool StateBlockFromFields(std::span<const TShowTextStatement> fields, int stateLine,
                          std::vector<uint8_t>& block, std::string& error) {
    TConfigSettings config = FieldDefaults();
    auto* bytes = reinterpret_cast<uint8_t*>(&config);
    TPaletteList colors;
    TGammaValues gammas;
    int gammasLine = 0;
    std::array<int, std::size(ConfigFields)> fieldLines{};
    for (const TShowTextStatement& statement : fields) {
        const TShowTextToken& keyword = statement.Tokens.front();
        TStatementCursor cursor(statement, error);
        // A quoted first token can never name a field. "end" is refused here as well, so an 'end'
        // that reaches this loop is reported.
        if (keyword.IsString || keyword.Text == "end" || IsTopLevelKeyword(keyword.Text)) {
            error = LineError(statement.Line, NotAField(keyword, "state"));
            return false;
        }
        if (keyword.Text == "color") {
            if (!ReadColor(cursor, colors))
                return false;
            continue;
        }
        if (keyword.Text == "gammas") {
            if (gammasLine != 0)
                return cursor.Fail("given twice (first at line " + std::to_string(gammasLine) + ")");
            gammasLine = statement.Line;
            if (!ReadGammas(cursor, gammas))
                return false;
            continue;
        }
        const auto* field = std::find_if(std::begin(ConfigFields), std::end(ConfigFields),
                                         [&](const TConfigField& f) { return f.Name == keyword.Text; });
        if (field == std::end(ConfigFields)) {
            error = LineError(statement.Line, NotAField(keyword, "state"));
            return false;
        }
        // The index comes from the pointer difference, which keeps fieldLines aligned with
        // ConfigFields.
        int& firstLine = fieldLines[std::size_t(field - std::begin(ConfigFields))];
        if (firstLine != 0)
            return cursor.Fail("given twice (first at line " + std::to_string(firstLine) + ")");
        firstLine = statement.Line;
        std::size_t at = field->Offset;
        // Each part is read straight into the record at its running offset. On a failure the
        // cursor has already set the error, and the earlier parts stay written into a record that
        // is then discarded.
        for (const TFieldPart& part : field->Parts) {
            if (!ReadValue(cursor, part, bytes + at))
                return false;
            at += SizeOf(part.Kind);
        }
        // Refuses extra tokens, as in "Gamma 1.5 2".
        if (!cursor.End())
            return false;
    }
    // A missing list is refused rather than taken as empty: an empty list
    // and the built-in list are both plausible, and only the author knows.
    if (gammasLine == 0) {
        // Names the line of "state", since the missing 'gammas' has no line of its own.
        error = LineError(stateLine, "state: 'gammas' is missing ('gammas' alone gives an empty list)");
        return false;
    }
    // Written in the order ParseBlock reads, so the block goes through the same path as one from
    // the main window.
    TMemoryStream stream;
    if (!WriteWorkingParameters(stream, config) || !colors.SaveToStream(stream) ||
        !WriteGammaList(stream, gammas)) {
        error = LineError(stateLine, "state: the block cannot be written");
        return false;
    }
    block = stream.Data();
    return true;
}

// Every token on every line must be hex in pairs, and the bytes are joined in the order they
// appear. A line may hold any number of tokens. No lines give an empty block. block is assigned
// only on success.
bool StateBlockFromHex(std::span<const TShowTextStatement> lines, std::vector<uint8_t>& block,
                       std::string& error) {
    std::vector<uint8_t> bytes;
    for (const TShowTextStatement& statement : lines) {
        const TShowTextToken& first = statement.Tokens.front();
        // Only a statement's first token is checked against the keywords. Any later word fails as
        // hex instead.
        if (!first.IsString && IsTopLevelKeyword(first.Text)) {
            error = LineError(statement.Line, NotAField(first, "state-hex"));
            return false;
        }
        for (const TShowTextToken& token : statement.Tokens)
            if (token.IsString || !AppendHexBytes(token.Text, bytes)) {
                error = LineError(statement.Line,
                                  "state-hex: expected hex digits, two per byte, not " + Shown(token));
                return false;
            }
    }
    block = std::move(bytes);
    return true;
}
