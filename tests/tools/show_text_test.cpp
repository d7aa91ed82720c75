// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/showtext/ShowText.h"
#include "tools/showtext/ShowTextTool.h"

#include "engine/PaletteList.h"
#include "mainwin/GammaList.h"
#include "mainwin/Settings.h"
#include "mainwin/WorkingParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Every kind of statement, in the one form ShowToText writes. The second
// language's texts need the Western code page, the first note's quotes and
// line break need escapes.
const std::string CanonicalText = R"(title "Korrektur der Grasfarbe – grün"
screen 1280 900
references 680 70
window maximised
languages "English" "Deutsch"

state
  CreateNewWindow 0
  PaletteColor 96 160 64
  ImageOperation 1
  Gamma 1.4
  BackgroundValue 0.75
  placement 44 0 1 -1 -1 -1 -1 10 10 900 700
  color 96 160 64 "Fresh \"grass\"\nfrom the garden"
  color 200 30 10
  gammas 1.4 1.55 2.2
end

commands
open "Garden.jpg"
delay 1500
note
  "English" 6000 "Grass often comes out \"yellowish\".\nLet us fix it."
  "Deutsch" 5500 "Gras wirkt oft gelblich –\tüber\\unter."
end
MOUSEMOVE snChildImage 120 80 window 0
LBUTTONDOWN snChildImage 120 80 window 0 scale xy
LBUTTONCLICK snStart 20 12 scale x
MOUSEMOVE snRelative 40 0 scale y
MOUSEMOVE snPanorama 100 50 anchor 2 zoom 100
MOVEWINDOW snNone -5 -7 window 3
end
)";

// The state block as the main window itself would write it for the state
// of CanonicalText: the obvious reference for the field form.
Bytes ReferenceStateBlock() {
    // Builds the state block in three parts, in the order the parser is checked against: working
    // parameters, then the palette list, then the gamma list. Each value mirrors one field of
    // CanonicalText's state section.
    TConfigSettings config = DefaultConfigSettings(TWindowPlacement());
    config.CreateNewWindow = 0;
    config.PaletteColor[0] = 96;
    config.PaletteColor[1] = 160;
    config.PaletteColor[2] = 64;
    config.ImageOperation = 1;
    config.Gamma = 1.4f;
    config.SetBackgroundValue(0.75L);
    // The eleven numbers of the placement statement fill, in order, Length, a second field left at
    // its default, ShowCmd, MinPosition, MaxPosition and NormalPosition, so 44 here matches the
    // first number of the text.
    config.Placement.Length = 44;
    config.Placement.ShowCmd = 1;
    config.Placement.MinPosition = {-1, -1};
    config.Placement.MaxPosition = {-1, -1};
    config.Placement.NormalPosition = {10, 10, 900, 700};
    TPaletteList colors;
    auto grass = std::make_unique<TPaletteColor>();
    // Color2 equals Color, as for every colour the plain "color r g b" form stands for; a colour
    // whose Color2 differs falls back to state-hex in the byte-for-byte test.
    grass->Color = grass->Color2 = RGBColor(96, 160, 64);
    grass->Comment = "Fresh \"grass\"\nfrom the garden";
    colors.Add(std::move(grass));
    // A colour with no comment, written in the text without a quoted string.
    auto red = std::make_unique<TPaletteColor>();
    red->Color = red->Color2 = RGBColor(200, 30, 10);
    colors.Add(std::move(red));
    TMemoryStream stream;
    EXPECT_TRUE(WriteWorkingParameters(stream, config));
    EXPECT_TRUE(colors.SaveToStream(stream));
    // The gamma list keeps the order of the text's gammas statement.
    EXPECT_TRUE(WriteGammaList(stream, {1.4L, 1.55L, 2.2L}));
    return stream.Data();
}

// Joins count copies of text; a count of zero or less gives an empty string.
std::string Repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// Returns whatever the stream holds, even after a failed save. EXPECT is used rather than ASSERT
// because gtest's ASSERT macros only work in functions returning void.
Bytes Saved(TShowList& show) {
    TMemoryStream stream;
    EXPECT_TRUE(show.SaveToStream(stream));
    return stream.Data();
}

// On failure the error text is attached to the test output and an empty string is returned, so the
// comparisons that follow fail visibly instead of aborting.
std::string TextOf(const Bytes& bytes) {
    std::string text;
    std::string error;
    EXPECT_TRUE(ShowTextFromBytes(bytes, text, error)) << error;
    return text;
}

// Like TextOf in the other direction: a parse error is printed, and the caller gets empty bytes.
Bytes BytesOf(const std::string& text) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(ShowBytesFromText(text, bytes, error)) << error;
    return bytes;
}

// Parses the text into a list, checks each field, then saves it and checks that loading, text
// output and both converters all agree with the same bytes.
TEST(ShowText, CanonicalTextRoundTripsThroughTheFile) {
    TShowList show;
    std::string error;
    ASSERT_TRUE(ShowFromText(CanonicalText, show, error)) << error;

    // The title is held in the file's code page, not UTF-8, so the expected string is spelt with
    // escapes rather than as it appears in CanonicalText.
    EXPECT_EQ(show.Header.TitleText(), "Korrektur der Grasfarbe \x96 gr\xFCn");
    EXPECT_EQ(show.Header.ScreenWidth, 1280);
    EXPECT_EQ(show.Header.ScreenHeight, 900);
    EXPECT_EQ(show.Header.HorizontalReference, 680);
    EXPECT_EQ(show.Header.VerticalReference, 70);
    // "window maximised" is stored as 2; the hand-written test spells the same value as "window
    // 2".
    EXPECT_EQ(show.Header.WindowState, 2);
    EXPECT_EQ(show.Languages, (std::vector<std::string>{"English", "Deutsch"}));
    // The state section must parse to exactly the bytes the main window writes for that state, not
    // merely to something equivalent.
    EXPECT_EQ(show.StateBlock, ReferenceStateBlock());

    // Nine commands: open, delay, note and the six mouse and window lines, so indexes 3 to 8 are
    // the mouse-style commands in text order.
    ASSERT_EQ(show.Count(), 9);
    EXPECT_EQ(show[0]->OpenFile()->FileName, "Garden.jpg");
    EXPECT_EQ(show[1]->Delay()->Delay, 1500);
    const TNoteList& notes = show[2]->Note()->Notes;
    ASSERT_EQ(notes.Count(), 2);
    EXPECT_EQ(*notes[0], (TNoteItem{6000, "Grass often comes out \"yellowish\".\nLet us fix it."}));
    EXPECT_EQ(*notes[1], (TNoteItem{5500, "Gras wirkt oft gelblich \x96\t\xFC"
                                          "ber\\unter."}));

    // "scale y" sets only ScaleY; Y stays 0, and no window clause leaves the window number at its
    // default.
    TShowCmdMouse relative;
    relative.MouseEvent = MouseMove;
    relative.ControlId = snRelative;
    relative.X = 40;
    relative.ScaleY = 1;
    EXPECT_EQ(*show[6]->Mouse(), relative);
    // "scale xy" sets both flags; the hand-written test writes the same as "scale 1 1".
    TShowCmdMouse scaled;
    scaled.MouseEvent = MouseLButtonDown;
    scaled.ControlId = snChildImage;
    scaled.X = 120;
    scaled.Y = 80;
    scaled.ImageWindowNumber = 0;
    scaled.ScaleX = scaled.ScaleY = 1;
    EXPECT_EQ(*show[4]->Mouse(), scaled);
    // Anchor and zoom are not separate fields but are stored through the panorama locator's
    // setters.
    TShowCmdMouse panorama;
    panorama.MouseEvent = MouseMove;
    panorama.ControlId = snPanorama;
    panorama.X = 100;
    panorama.Y = 50;
    panorama.PanoramaLocator.SetAnchorKind(2);
    panorama.PanoramaLocator.SetZoom(100);
    EXPECT_EQ(*show[7]->Mouse(), panorama);

    // Loaded from its place among the pictures, an open-file command holds
    // the full path; the text keeps the bare name the file stores.
    const Bytes bytes = Saved(show);
    // Giving the list a file name makes loading prefix each bare open-file name with that file's
    // folder, as the expectation on the next check shows.
    TShowList loaded;
    loaded.FileName = "/opt/huebrook/Images/Example1.shw";
    TMemoryStream input(bytes);
    ASSERT_EQ(loaded.LoadShowFromStream(input), TShowLoadResult::Done);
    EXPECT_EQ(loaded[0]->OpenFile()->FileName, "/opt/huebrook/Images/Garden.jpg");
    // The text form still shows the bare name, so a loaded list and a freshly parsed one print
    // identically.
    EXPECT_EQ(ShowToText(loaded), CanonicalText);

    // The text-to-bytes converter must reproduce what SaveToStream wrote, and the bytes-to-text
    // converter must reproduce the canonical text exactly, including blank lines and indentation.
    EXPECT_EQ(BytesOf(CanonicalText), bytes);
    EXPECT_EQ(TextOf(bytes), CanonicalText);
}

// What people do to a text (comments, indentation of their own, line ends
// of another system, a byte order mark, numbers spelt differently, the
// statements of the header in another order) does not change the example.
TEST(ShowText, HandWrittenSpellingsGiveTheSameExample) {
    // Byte order mark, CRLF line ends, comments, tabs, escaped and literal UTF-8, numeric event
    // and control spellings, reordered scale, zoom and anchor options, and an empty colour comment
    // must all give the same bytes as the canonical text.
    const std::string handWritten =
        "\xEF\xBB\xBF# Grass, recorded on the big screen\r\n"
        "languages \"English\"   \"Deutsch\"\r\n"
        "\r\n"
        "window 2 # maximised\r\n"
        "references 680 70\r\n"
        "screen 1280 900\r\n"
        "\ttitle \"Korrektur der Grasfarbe \\xe2\\x80\\x93 grün\"\r\n"
        "state\n"
        "gammas 1.40 1.550 22e-1\n"
        "color 96 160 64 \"Fresh \\\"grass\\\"\\nfrom the garden\"\n"
        "placement 44 0 1 -1 -1 -1 -1 10 10 900 700\n"
        "  BackgroundValue 0.750\n"
        "  Gamma 1.40000\n"
        "  color 200 30 10 \"\"\n"
        "  ImageOperation 01\n"
        "  PaletteColor 96 160 64\n"
        "  CreateNewWindow 0\n"
        "end\n"
        "commands\n"
        "open \"Garden.jpg\"\n"
        "delay 1500\n"
        "note\n"
        "\"English\" 6000 \"Grass often comes out \\\"yellowish\\\".\\nLet us fix it.\"\n"
        "\"Deutsch\" 5500 \"Gras wirkt oft gelblich \xE2\x80\x93\\tüber\\\\unter.\"\n"
        "end\n"
        "event:8 snChildImage 120 80 window 0\n"
        "LBUTTONDOWN control:4 120 80 scale 1 1 window 0\n"
        "LBUTTONCLICK snStart 20 12 scale x\n"
        "MOUSEMOVE snRelative 40 0 scale 0 1 window -1\n"
        "MOUSEMOVE snPanorama 100 50 zoom 100 anchor 2\n"
        "MOVEWINDOW snNone -5 -7 window 3\n"
        "end\n"
        "# nothing but comments after the end\n";
    // Only the bytes are compared: the hand-written spelling is not expected to come back from
    // TextOf.
    EXPECT_EQ(BytesOf(handWritten), BytesOf(CanonicalText));
}

// The smallest useful example: the signature, the header, one language,
// no state and one pause.
TEST(ShowText, TinyExampleHasItsKnownSize) {
    // No title statement: the header title is then left empty. "state empty" means a state block
    // of no bytes at all.
    const std::string text = "screen 1024 768\n"
                             "references 600 60\n"
                             "window normal\n"
                             "languages \"English\"\n"
                             "\n"
                             "state empty\n"
                             "\n"
                             "commands\n"
                             "delay 1000\n"
                             "end\n";
    const Bytes bytes = BytesOf(text);
    // The header, one language name and one delay come to a fixed 129 bytes; the byte-count
    // messages in the refusal test rely on the same size.
    EXPECT_EQ(bytes.size(), 129u);
    // TextOf must give back this exact text, so omitted statements such as the title are also
    // omitted on output.
    EXPECT_EQ(TextOf(bytes), text);
}

// Files may hold what no text of the main fields can spell: each of these
// must still come back byte for byte.
TEST(ShowText, EveryLoadableFileComesBackByteForByte) {
    // The default block, made of the same three parts as ReferenceStateBlock: default settings, no
    // colours and the built-in gamma list.
    TConfigSettings config = DefaultConfigSettings(TWindowPlacement());
    TMemoryStream plain;
    ASSERT_TRUE(WriteWorkingParameters(plain, config));
    TPaletteList noColors;
    ASSERT_TRUE(noColors.SaveToStream(plain));
    ASSERT_TRUE(WriteGammaList(plain, BuiltInGammaList()));
    const Bytes defaults = plain.Data();

    // Writes a changed copy of the settings and then appends everything of the default block after
    // the settings part, so only the settings bytes differ from defaults.
    const auto withConfig = [&](auto change) {
        TConfigSettings changed = config;
        change(changed);
        TMemoryStream stream;
        EXPECT_TRUE(WriteWorkingParameters(stream, changed));
        Bytes block = stream.Data();
        // WorkingParametersStreamSize is where the settings part ends and the palette part begins.
        block.insert(block.end(), defaults.begin() + std::ptrdiff_t(WorkingParametersStreamSize),
                     defaults.end());
        return block;
    };
    // A block with one colour that starts as 1 2 3 with a matching second colour, changed by the
    // caller, and an empty gamma list.
    const auto withColor = [&](auto change) {
        TPaletteList colors;
        auto color = std::make_unique<TPaletteColor>();
        color->Color = color->Color2 = RGBColor(1, 2, 3);
        change(*color);
        colors.Add(std::move(color));
        TMemoryStream stream;
        EXPECT_TRUE(WriteWorkingParameters(stream, config));
        EXPECT_TRUE(colors.SaveToStream(stream));
        EXPECT_TRUE(WriteGammaList(stream, {}));
        return stream.Data();
    };
    // One extra zero byte after a valid block: nothing in the field form can spell it, so hex is
    // expected.
    Bytes trailing = defaults;
    trailing.push_back(0);
    Bytes shortRecord = defaults;
    shortRecord[10] = 127; // the record length, one byte short
    shortRecord.erase(shortRecord.begin() + 14 + 127);
    Bytes oldCollection = defaults;
    oldCollection[WorkingParametersStreamSize + 8] = 1; // version 1, whose items are smaller
    // Arbitrary bytes: the uint8_t cast keeps i * 37 modulo 256, so i = 7 gives 259, stored as 3.
    Bytes noise;
    for (int i = 0; i < 100; ++i)
        noise.push_back(uint8_t(i * 37));

    // Form is a piece the text must contain. Blocks whose bytes the named fields can spell show
    // the fields, so the defaults show only their gamma list; the others must fall back to
    // state-hex.
    const struct {
        const char* Name;
        Bytes Block;
        const char* Form;
    } blocks[] = {
        {"defaults", defaults, "\nstate\n  gammas 1.4 1.7 2.2\nend\n"},
        {"empty", {}, "\nstate empty\n"},
        {"reserved byte", withConfig([](TConfigSettings& c) { c.Reserved1[1] = 9; }), "state-hex"},
        {"NaN gamma",
         withConfig([](TConfigSettings& c) { c.Gamma = std::numeric_limits<float>::quiet_NaN(); }),
         "state-hex"},
        {"unnormal background", withConfig([](TConfigSettings& c) { c.BackgroundValueBytes[7] = 0; }),
         "state-hex"},
        {"negative zero gamma", withConfig([](TConfigSettings& c) { c.Gamma = -0.0f; }), "Gamma -0\n"},
        {"tiny background", withConfig([](TConfigSettings& c) { c.SetBackgroundValue(1e-4000L); }),
         "BackgroundValue 1e-4000\n"},
        {"colour kind", withColor([](TPaletteColor& c) { c.Kind = 1; }), "state-hex"},
        {"second colour", withColor([](TPaletteColor& c) { c.Color2 = 0; }), "state-hex"},
        {"colour high byte", withColor([](TPaletteColor& c) { c.Color |= 0x01000000; }), "state-hex"},
        {"colour reserved", withColor([](TPaletteColor& c) { c.Reserved[15] = 1; }), "state-hex"},
        {"comment bytes", withColor([](TPaletteColor& c) { c.Comment = std::string("a\0\xff\x85\"", 5); }),
         "color 1 2 3 \"a\\x00\\xff\\x85\\\"\""},
        {"trailing byte", trailing, "state-hex"},
        {"short record", shortRecord, "state-hex"},
        {"old collection", oldCollection, "state-hex"},
        {"noise", noise, "state-hex"},
    };
    // Each block goes into a minimal show of one language and one delay, so only the state part
    // varies between cases.
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.Name);
        TShowList show;
        show.Languages = {"English"};
        show.StateBlock = block.Block;
        show.AddDelay(1);
        const Bytes bytes = Saved(show);
        const std::string text = TextOf(bytes);
        // The expected form proves which path the writer took; the comparison that follows proves
        // the text loses nothing.
        EXPECT_NE(text.find(block.Form), std::string::npos) << text;
        EXPECT_EQ(BytesOf(text), bytes);
    }
}

// Header, language, note, file name and mouse values that no ordinary recording gives must still
// survive a round trip, through escapes, raw forms and numeric spellings.
TEST(ShowText, OddHeadersTextsAndCommandsComeBackByteForByte) {
    TShowList show;
    // A title field without its zero byte, and one with bytes after it.
    std::fill(show.Header.Title.begin(), show.Header.Title.end(), 'T');
    // 7 has no name, so the text shows the number.
    show.Header.WindowState = 7;
    // The smallest int32 checks that the widest negative value is printed and parsed without
    // overflow.
    show.Header.ScreenWidth = std::numeric_limits<int32_t>::min();
    // UTF-8 that the code page could hold, which this program would have
    // written as the code page, and a NUL.
    show.Languages = {"Fran\xC3\xA7"
                      "ais",
                      std::string("x\0y", 3),
                      "\xEF\xBB\xBF"
                      "BOM"};
    // Three note texts, the last with a negative time; Resize creates the items that are then
    // filled in.
    TShowCmdNote note;
    note.Notes.Resize(3);
    note.Notes[0]->Text = "\xC3\xA4";
    note.Notes[1]->Text = "\x81\x8D\x8F\x90\x9D"; // the code page's unassigned places
    // A character outside the code page, a CR LF pair and a DEL byte.
    note.Notes[2]->Text = "\xCE\xA9\r\n\x7F";
    note.Notes[2]->Time = -1;
    show.Add(std::make_unique<TShowCommand>(std::move(note)));
    // A leading 0xFF byte and embedded quotes both need escapes in the quoted name.
    show.AddOpenFile("\xFF\"odd name\".jpg");
    // An empty name is still written, as open "".
    show.AddOpenFile("");
    show.AddDelay(std::numeric_limits<int32_t>::min());
    TShowCmdMouse mouse;
    // Event 200 and control 29 have no names, so the text uses the event:N and control:N forms.
    mouse.MouseEvent = 200;
    mouse.ControlId = 29;
    mouse.ScaleX = 2;
    mouse.ImageWindowNumber = std::numeric_limits<int32_t>::max();
    // A locator byte that anchor and zoom cannot express forces the raw locator hex form, here
    // after a negative zoom was set.
    mouse.PanoramaLocator.Bytes[19] = 1;
    mouse.PanoramaLocator.SetZoom(-1);
    show.AddMouseCommand(mouse);
    // A default mouse command prints as LBUTTONDOWN on snNone at 0 0, with only the zoom changed.
    TShowCmdMouse zoomOnly;
    zoomOnly.PanoramaLocator.SetZoom(-100);
    show.AddMouseCommand(zoomOnly);

    const Bytes bytes = Saved(show);
    const std::string text = TextOf(bytes);
    // Each fragment pins one of the fallbacks chosen for the odd values above.
    for (const char* expected :
         {"title raw\"TTTT", "window 7\n", "event:200 control:29 0 0 window 2147483647 scale 2 0 locator ",
          "LBUTTONDOWN snNone 0 0 anchor 0 zoom -100\n", "open \"\"\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(BytesOf(text), bytes);

    // A zero byte inside the title, with a byte after it, also needs the raw form, and the zero is
    // written as an escape.
    show.Header.Title.fill('\0');
    show.Header.Title[0] = 'A';
    show.Header.Title[2] = 'B';
    const Bytes gap = Saved(show);
    EXPECT_NE(TextOf(gap).find("title raw\"A\\x00B\"\n"), std::string::npos);
    EXPECT_EQ(BytesOf(TextOf(gap)), gap);
}

// Each text has one fault; the error names its line, and nothing is kept.
TEST(ShowText, MalformedTextsNameTheirLine) {
    // The trailing comments number the text lines, because every expected error names the line it
    // is on.
    const std::string head = "screen 1280 900\n"                    // 1
                             "references 680 70\n"                  // 2
                             "window normal\n"                      // 3
                             "languages \"English\" \"Deutsch\"\n"; // 4
    const auto withCommands = [&](const std::string& commands) {
        return head +
               "state empty\n"       // 5
               "commands\n"          // 6
               + commands + "end\n"; // from 7
    };
    const auto withState = [&](const std::string& fields) {
        return head + "state\n" + fields + "end\ncommands\nend\n"; // fields from 6
    };
    // A note that holds a text for the first language only.
    const std::string note = "note\n\"English\" 100 \"Hi\"\n";
    // The title cases show the field's size: a raw title may fill 71 bytes, while an ordinary one
    // stops at 70 because its zero byte must fit too.
    const struct {
        std::string Text;
        int Line;
        const char* Message;
    } cases[] = {
        {"", 1, "the text ends before 'state'"},
        {head, 4, "the text ends before 'state'"},
        {"colour 1 2 3\n" + head, 1, "unknown statement 'colour'"},
        {"screen 12x 900\n", 1, "bad number '12x' for width"},
        {"screen 1280\n", 1, "screen: missing height"},
        {"screen 1280 99999999999\n", 1, "height must be from -2147483648 to 2147483647"},
        {head + "screen 1 1\n", 5, "given twice (first at line 1)"},
        {"window 256\n", 1, "must be from 0 to 255"},
        {"window normally\n", 1, "bad number 'normally'"},
        {"title \"abc\n", 1, "unterminated string"},
        {"title \"a\\qb\"\n", 1, "unknown escape \\q"},
        {"title \"a\\x4\"\n", 1, "\\x in a string needs two hex digits"},
        {"title \"\\xff\"\n", 1, "not UTF-8 text"},
        {"title \"abc\"def\n", 1, "missing space after \"abc\""},
        {"title \xFF\n", 1, "not UTF-8 text"},
        {"title \"" + std::string(71, 'x') + "\"\n", 1, "the title is 71 bytes long; at most 70 fit"},
        // The limit is on the file's bytes: 71 letters of the code page, 36 that need UTF-8.
        {"title \"" + Repeated("é", 71) + "\"\n", 1, "the title is 71 bytes long"},
        {"title \"" + Repeated("Ω", 36) + "\"\n", 1, "the title is 72 bytes long"},
        {"title \"a\\x00b\"\n", 1, "a title cannot hold a zero byte"},
        {"title raw\"" + std::string(72, 'x') + "\"\n", 1, "at most 71 fit"},
        {"languages English\n", 1, "language name must be a quoted string, not 'English'"},
        {"screen 1 1\nreferences 1 1\nlanguages\nstate empty\n", 4, "'window' is missing before 'state'"},
        {head + "commands\nend\n", 5, "'state' is missing before 'commands'"},
        {head + "state full\n", 5, "unexpected 'full' after the statement"},
        {head + "state empty\n", 5, "the text ends before 'commands'"},
        {head + "state empty\nstate empty\n", 6, "expected 'commands', not 'state'"},
        {withState("  Gamma 1.4\n"), 5, "'gammas' is missing"},
        {withState("  gammas\n  Gamma x\n"), 7, "bad number 'x' for value"},
        {withState("  gammas\n  Gamma inf\n"), 7, "bad number 'inf' for value"},
        {withState("  gammas 1.4 -1\n"), 6, "must not be negative"},
        {withState("  gammas\n  gammas\n"), 7, "given twice (first at line 6)"},
        {withState("  gammas\n  Gamma 1\n  Gamma 2\n"), 8, "given twice (first at line 7)"},
        {withState("  gammas\n  Colour 1\n"), 7, "unknown state field 'Colour'"},
        {withState("  gammas\n  FilterPasses 65536\n"), 7, "value must be from 0 to 65535"},
        {withState("  gammas\n  PaletteColor 1 2\n"), 7, "PaletteColor: missing blue"},
        {withState("  gammas\n  placement 44 0 1\n"), 7, "placement: missing MinX"},
        {withState("  gammas\n  color 1 2 3 \"a\" \"b\"\n"), 7, "unexpected \"b\" after the statement"},
        {head + "state\n  gammas\ncommands\nend\n", 7,
         "'commands' inside the state block: is its 'end' missing?"},
        {head + "state\n  gammas\n", 5, "'state' has no 'end'"},
        {head + "state-hex\n  0a0\nend\n", 6, "expected hex digits, two per byte, not '0a0'"},
        {head + "state-hex\n  zz\nend\n", 6, "not 'zz'"},
        {withCommands("delay 100 ms\n"), 7, "delay: unexpected 'ms' after the statement"},
        {withCommands("delay\n"), 7, "delay: missing delay in milliseconds"},
        {withCommands("delay 2147483648\n"), 7, "must be from -2147483648 to 2147483647"},
        // What the text holds is shown escaped, never sent to a terminal as it is.
        {withCommands("delay 5\x1b[2J\n"), 7, "bad number '5\\x1b[2J' for delay"},
        {withCommands("open Garden.jpg\n"), 7, "file name must be a quoted string"},
        {withCommands("open \"../Garden.jpg\"\n"), 7, "must not name a folder"},
        {withCommands("open \"C:\\\\Garden.jpg\"\n"), 7, "must not name a folder"},
        {withCommands("jump 1 2\n"), 7, "unknown command 'jump'"},
        {withCommands("\"English\" 1 \"a\"\n"), 7, "expected a command, not \"English\""},
        {withCommands("MOUSEMOVE snStart 20\n"), 7, "MOUSEMOVE: missing Y"},
        {withCommands("MOUSEMOVE\n"), 7, "MOUSEMOVE: missing control"},
        {withCommands("MOUSEMOVE snStrat 20 12\n"), 7, "unknown control 'snStrat'"},
        {withCommands("MOUSEMOVE control:256 20 12\n"), 7, "unknown control 'control:256'"},
        {withCommands("event:-1 snStart 20 12\n"), 7, "unknown command 'event:-1'"},
        {withCommands("MOUSEMOVE snStart 20 12 window\n"), 7, "missing image window number"},
        {withCommands("MOUSEMOVE snStart 20 12 scale z\n"), 7, "bad number 'z' for horizontal scale flag"},
        {withCommands("MOUSEMOVE snStart 20 12 scale x scale y\n"), 7, "'scale' given twice"},
        {withCommands("MOUSEMOVE snStart 20 12 colour 3\n"), 7, "unknown option 'colour'"},
        {withCommands("MOUSEMOVE snPanorama 1 2 anchor 2 locator " + std::string(40, '0') + "\n"), 7,
         "cannot go with 'anchor' or 'zoom'"},
        {withCommands("MOUSEMOVE snPanorama 1 2 locator 0011\n"), 7, "the locator must be 40 hex digits"},
        {withCommands(note + "end\n"), 9, "note: no text for language 2 \"Deutsch\""},
        {withCommands("note\n\"English\" 1 \"a\"\n\"English\" 1 \"b\"\nend\n"), 9,
         "text 2 is for \"English\", but language 2 is \"Deutsch\""},
        {withCommands(note + "\"Deutsch\" 1 \"a\"\n\"Dansk\" 1 \"b\"\nend\n"), 10,
         "more texts than the example has languages (2)"},
        {withCommands("note\n\"English\" 1\nend\n"), 8, "note: missing text"},
        {withCommands(note + "delay 5\n"), 9, "(is the note's 'end' missing?)"},
        {head + "state empty\ncommands\nnote\n", 7, "'note' has no 'end'"},
        {head + "state empty\ncommands\ndelay 1\n", 6, "'commands' has no 'end'"},
        {withCommands("") + "delay 1\n", 8, "unexpected 'delay' after the end of 'commands'"},
        {withCommands("") + "end\n", 8, "unexpected 'end' after the end of 'commands'"},
        {withCommands("end extra\n"), 7, "end: unexpected 'extra' after the statement"},
    };
    // The list starts with a language and a delay so that a failed parse is seen to clear earlier
    // contents rather than keep or merge them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TShowList show;
        show.Languages = {"left over"};
        show.AddDelay(5);
        std::string error;
        EXPECT_FALSE(ShowFromText(c.Text, show, error));
        const std::string line = "line " + std::to_string(c.Line) + ": ";
        // The error must begin with "line N: " and stay on one line, so a caller can show it as it
        // is.
        EXPECT_EQ(error.substr(0, line.size()), line) << error;
        EXPECT_NE(error.find(c.Message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(show.Count(), 0);
        EXPECT_TRUE(show.Languages.empty());
    }
}

// A file is turned into text only if converting that text back gives the same bytes; otherwise the
// call fails and leaves the output string as it was.
TEST(ShowText, OnlyFilesThatCanBeGivenBackAreTurnedIntoText) {
    TShowList show;
    show.Languages = {"English"};
    show.AddDelay(1000);
    // The good file is 129 bytes, so the appended byte of the trailing case sits at offset 129.
    const Bytes good = Saved(show);
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes padding = good;
    // size - 6 is 123, the offset the padding case's message names.
    padding[padding.size() - 6] = 1; // inside the delay's padding
    Bytes version = good;
    // Changing this byte is what makes the loader report another version.
    version[6] = 4;
    Bytes cut = good;
    // One byte short, the file no longer loads completely and is reported as damaged.
    cut.pop_back();
    const struct {
        const char* Name;
        Bytes File;
        const char* Message;
    } cases[] = {
        {"trailing byte", trailing, "differs from byte 129 on"},
        {"padding", padding, "differs from byte 123 on"},
        {"version", version, "another version"},
        {"cut", cut, "damaged"},
        {"not an example", Bytes{'H', 'B'}, "not an example file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = "untouched";
        std::string error;
        EXPECT_FALSE(ShowTextFromBytes(c.File, text, error));
        EXPECT_EQ(text, "untouched");
        EXPECT_NE(error.find(c.Message), std::string::npos) << error;
    }
}

// Each test gets a fresh temporary folder, removed with all its contents afterwards.
class ShowTextTool : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "show_text_tool_XXXXXX").string();
        // mkdtemp replaces the X's in place and creates the folder; it returns null on failure,
        // which stops the test before Dir is set.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Joins a file name onto the test's own folder.
    std::string Path(const char* name) const { return (Dir / name).string(); }

    static void Write(const std::string& path, const std::string& content) {
        // The temporary stream is flushed and closed at the end of the statement, before the tool
        // reads the file.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Both output streams are cleared first, so the checks after a run see only that run's output.
    int Run(std::vector<std::string> arguments) {
        Out.str(std::string());
        Err.str(std::string());
        return RunShowTextTool(arguments, Out, Err);
    }

    fs::path Dir;
    std::ostringstream Out;
    std::ostringstream Err;
};

TEST_F(ShowTextTool, ConvertsBothWaysThroughFiles) {
    Write(Path("Example1.txt"), CanonicalText);
    // "check" only parses; 0 means the text is valid.
    ASSERT_EQ(Run({"check", Path("Example1.txt")}), 0) << Err.str();
    ASSERT_EQ(Run({"to-shw", Path("Example1.txt"), Path("Example1.shw")}), 0) << Err.str();
    const Bytes example = BytesOf(CanonicalText);
    // The tool's file must match the library's conversion byte for byte.
    EXPECT_EQ(Read(Path("Example1.shw")), std::string(example.begin(), example.end()));

    // With no output file named, the text goes to the output stream and stderr stays empty.
    ASSERT_EQ(Run({"to-text", Path("Example1.shw")}), 0) << Err.str();
    EXPECT_EQ(Out.str(), CanonicalText);
    ASSERT_EQ(Run({"to-text", Path("Example1.shw"), Path("Back.txt")}), 0) << Err.str();
    EXPECT_EQ(Read(Path("Back.txt")), CanonicalText);
    EXPECT_TRUE(Err.str().empty());
    // Only the two texts and the example: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 3);
}

// Each failing run must exit with its status, print one line to the error stream, print nothing to
// the output stream and leave Old.shw untouched, even when it is the named target.
TEST_F(ShowTextTool, FailuresSayWhyOnOneLineAndWriteNothing) {
    Write(Path("Bad.txt"), "screen 1 1\nreferences 1 1\nwindow normal\nlanguages\nstate empty\ncommands\n"
                           "  delay soon\nend\n");
    Write(Path("Old.shw"), "kept as it was");
    // A file that starts with a few JPEG bytes but is not an example file.
    Write(Path("Photo.jpg"), "\xFF\xD8\xFF");
    const struct {
        std::vector<std::string> Arguments;
        int Status;
        std::string Message;
    } cases[] = {
        {{"to-shw", Path("Bad.txt"), Path("Old.shw")},
         ShowTextToolFailed,
         "huebrook-showtext: " + Path("Bad.txt") + ": line 7: delay: bad number 'soon'"},
        {{"check", Path("Bad.txt")}, ShowTextToolFailed, "line 7: delay: bad number 'soon'"},
        {{"check", Path("Missing.txt")}, ShowTextToolFailed, Path("Missing.txt") + ": cannot read the file"},
        {{"to-text", Path("Photo.jpg")}, ShowTextToolFailed, "not an example file"},
        {{"to-text", Path("Photo.jpg"), Path("Old.shw")}, ShowTextToolFailed, "not an example file"},
        {{"to-shw", Path("Bad.txt")}, ShowTextToolUsage, "usage: "},
        {{"convert", Path("Bad.txt")}, ShowTextToolUsage, "usage: "},
        {{}, ShowTextToolUsage, "usage: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(Run(c.Arguments), c.Status);
        const std::string message = Err.str();
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        // Exactly one newline, and it is the last character.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
        EXPECT_TRUE(Out.str().empty());
        // A failed conversion must not create, truncate or replace the target.
        EXPECT_EQ(Read(Path("Old.shw")), "kept as it was");
    }

    Write(Path("Good.txt"), CanonicalText);
    // A valid text whose target folder does not exist fails at the write step.
    EXPECT_EQ(Run({"to-shw", Path("Good.txt"), Path("NoSuchFolder/Example.shw")}), ShowTextToolFailed);
    EXPECT_NE(Err.str().find("cannot write the file"), std::string::npos) << Err.str();
}

} // namespace
