// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Records of the example file format that other windows fill in while an
// example is recorded and read back while it plays, and the example itself:
// the list of commands with its languages, working state and header, and its
// ".shw" file.

#include "engine/MyLists.h"
#include "engine/Stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// Twenty bytes of a recorded mouse action that only the panorama window
// writes and reads: byte 0 the kind of anchor the point was measured from,
// bytes 4 to 7 the zoom at recording (32-bit signed, little-endian). The
// other bytes carry no meaning and are written as zero.
struct TPanoramaLocator {
    std::array<uint8_t, 20> Bytes{};

    uint8_t AnchorKind() const { return Bytes[0]; }
    void SetAnchorKind(uint8_t kind) { Bytes[0] = kind; }

    int32_t Zoom() const {
        const uint32_t value = uint32_t(Bytes[4]) | (uint32_t(Bytes[5]) << 8) | (uint32_t(Bytes[6]) << 16) |
                               (uint32_t(Bytes[7]) << 24);
        return static_cast<int32_t>(value);
    }
    void SetZoom(int32_t zoom) {
        const auto value = static_cast<uint32_t>(zoom);
        for (std::size_t i = 0; i < 4; ++i)
            Bytes[4 + i] = uint8_t(value >> (8 * i));
    }

    friend bool operator==(const TPanoramaLocator&, const TPanoramaLocator&) = default;
};
static_assert(sizeof(TPanoramaLocator) == 20);

// The first byte of every command, in memory and in the file.
enum TShowCommandKind : uint8_t {
    CommandMouse = 0,
    CommandNote = 1,
    CommandDelay = 2,
    CommandOpenFile = 3,
};

// What a mouse command does with the pointer.
enum TShowMouseEvent : uint8_t {
    MouseLButtonDown = 0,
    MouseLButtonUp = 1,
    MouseLButtonClick = 2,
    MouseLButtonDblClk = 3,
    MouseRButtonDown = 4,
    MouseRButtonUp = 5,
    MouseRButtonClick = 6,
    MouseRButtonDblClk = 7,
    MouseMove = 8,       // glide the pointer to the point
    MouseMoveWindow = 9, // drag the active image window so that the pointer ends at the point
};

// What the X and Y of a mouse command are measured from. From snOpen on they
// are client coordinates of the named control of the main window.
enum TShowControlId : uint8_t {
    snNone = 0,
    snTopLeft = 1,
    snBottomLeft = 2,
    snDialog = 3,
    snChildImage = 4, // image pixels of the window with the recorded ImageWindowNumber
    snRelative = 5,   // the nearest earlier mouse command that is not itself relative
    snChildTopLeft = 6,
    snChildTopRight = 7,
    snPanorama = 8, // the panorama window's own coordinates and PanoramaLocator
    snOpen = 9,
    snSaveAs = 10,
    snPrint = 11,
    snPrintAll = 12,
    snZoomIn = 13,
    snZoom1to1 = 14,
    snZoomOut = 15,
    snAdjustWindowSize = 16,
    snZoomToFitWindow = 17,
    snEyedropper = 18,
    snCutFragment = 19,
    snInternalArea = 20,
    snExternalArea = 21,
    snDeleteAreas = 22,
    snStart = 23,
    snRepeat = 24,
    snNextWindow = 25,
    snTile = 26,
    snCloseAll = 27,
    snInformation = 28,
    // 29 is never recorded and has no name.
    snCreateNewImage = 30,
    snFromImage = 31,
    snImageOperation = 32,
    snSelectRegions = 33,
    snWhite = 34,
    snGray = 35,
    snBlack = 36,
    snAuto = 37,
    snPageImage = 38,
    snPageLayer = 39,
    snGrboxGamma = 40,
    snGrboxLayerRange = 41,
    snGrboxLayerPasses = 42,
    snParameters = 43,
    snGammasPanel = 44,
};

// The names the editor shows, indexed by value.
// clang-format off
inline constexpr std::array<std::string_view, 10> MouseEventNames{
    "LBUTTONDOWN", "LBUTTONUP",    "LBUTTONCLICK",  "LBUTTONDBLCLK", "RBUTTONDOWN",
    "RBUTTONUP",   "RBUTTONCLICK", "RBUTTONDBLCLK", "MOUSEMOVE",     "MOVEWINDOW",
};
inline constexpr std::array<std::string_view, 45> ControlIdNames{
    "snNone",           "snTopLeft",         "snBottomLeft",       "snDialog",       "snChildImage",
    "snRelative",       "snChildTopLeft",    "snChildTopRight",    "snPanorama",     "snOpen",
    "snSaveAs",         "snPrint",           "snPrintAll",         "snZoomIn",       "snZoom1to1",
    "snZoomOut",        "snAdjustWindowSize","snZoomToFitWindow",  "snEyedropper",   "snCutFragment",
    "snInternalArea",   "snExternalArea",    "snDeleteAreas",      "snStart",        "snRepeat",
    "snNextWindow",     "snTile",            "snCloseAll",         "snInformation",  "",
    "snCreateNewImage", "snFromImage",       "snImageOperation",   "snSelectRegions", "snWhite",
    "snGray",           "snBlack",           "snAuto",             "snPageImage",    "snPageLayer",
    "snGrboxGamma",     "snGrboxLayerRange", "snGrboxLayerPasses", "snParameters",   "snGammasPanel",
};
// clang-format on

// Empty for a value that has no name; a file may hold any byte here.
constexpr std::string_view MouseEventName(int value) {
    return value >= 0 && value < int(MouseEventNames.size()) ? MouseEventNames[std::size_t(value)]
                                                             : std::string_view();
}
constexpr std::string_view ControlIdName(int value) {
    return value >= 0 && value < int(ControlIdNames.size()) ? ControlIdNames[std::size_t(value)]
                                                            : std::string_view();
}

// A mouse action, 40 bytes, the same in memory and in the file.
struct TShowCmdMouse {
    uint8_t Kind = CommandMouse;
    uint8_t MouseEvent = MouseLButtonDown; // a TShowMouseEvent
    uint8_t ControlId = snNone;            // a TShowControlId
    uint8_t Padding1 = 0;
    int32_t X = 0;
    int32_t Y = 0;
    // The image window active at recording; -1 when there was none.
    int32_t ImageWindowNumber = -1;
    // 1: the coordinate is scaled at playback by the header's horizontal
    // (vertical) reference; 0: used as recorded.
    uint8_t ScaleX = 0;
    uint8_t ScaleY = 0;
    TPanoramaLocator PanoramaLocator; // read only for snPanorama
    std::array<uint8_t, 2> Padding2{};

    friend bool operator==(const TShowCmdMouse&, const TShowCmdMouse&) = default;
};
static_assert(sizeof(TShowCmdMouse) == 40);
static_assert(offsetof(TShowCmdMouse, Kind) == 0);
static_assert(offsetof(TShowCmdMouse, MouseEvent) == 1);
static_assert(offsetof(TShowCmdMouse, ControlId) == 2);
static_assert(offsetof(TShowCmdMouse, Padding1) == 3);
static_assert(offsetof(TShowCmdMouse, X) == 4);
static_assert(offsetof(TShowCmdMouse, Y) == 8);
static_assert(offsetof(TShowCmdMouse, ImageWindowNumber) == 12);
static_assert(offsetof(TShowCmdMouse, ScaleX) == 16);
static_assert(offsetof(TShowCmdMouse, ScaleY) == 17);
static_assert(offsetof(TShowCmdMouse, PanoramaLocator) == 18);
static_assert(offsetof(TShowCmdMouse, Padding2) == 38);

// A pause, 8 bytes in memory and in the file.
struct TShowCmdDelay {
    uint8_t Kind = CommandDelay;
    std::array<uint8_t, 3> Padding{};
    int32_t Delay = 0; // milliseconds

    friend bool operator==(const TShowCmdDelay&, const TShowCmdDelay&) = default;
};
static_assert(sizeof(TShowCmdDelay) == 8);
static_assert(offsetof(TShowCmdDelay, Kind) == 0);
static_assert(offsetof(TShowCmdDelay, Delay) == 4);

// Opening an image file: 4 head bytes (the kind, then padding), then the name.
// In memory FileName is the full path; the file stores the bare name, and
// reading puts the example file's folder in front of it.
struct TShowCmdOpenFile {
    uint8_t Kind = CommandOpenFile;
    std::array<uint8_t, 3> Padding{};
    std::string FileName;

    friend bool operator==(const TShowCmdOpenFile&, const TShowCmdOpenFile&) = default;
};
inline constexpr std::size_t OpenFileHeadSize = 4;

// One language's text of a note and how long it stays on screen.
struct TNoteItem {
    int32_t Time = 0; // milliseconds
    std::string Text;

    friend bool operator==(const TNoteItem&, const TNoteItem&) = default;
};

// The texts of one note, one item per language of the example, in the order
// of its Languages. Stored as a 32-bit count, then per item the time and the
// text as a string.
class TNoteList : public TMyList<TNoteItem> {
public:
    TNoteList() = default;
    TNoteList(TNoteList&& other) noexcept { Items = std::move(other.Items); }
    TNoteList& operator=(TNoteList&& other) noexcept {
        Items = std::move(other.Items);
        return *this;
    }

    TNoteList Clone() const;
    // Pads with empty items or drops the last ones until count remain.
    void Resize(int count);

protected:
    std::unique_ptr<TNoteItem> ReadItem(TStream& stream) override;
    bool WriteItem(TStream& stream, const TNoteItem& item) override;
    uint64_t MinimumItemSize() const override { return 8; } // the time and the text's length word
};

struct TShowCmdNote {
    uint8_t Kind = CommandNote;
    TNoteList Notes;
};

// One command of an example. The alternative held decides the kind; the kind
// byte inside a record only mirrors it.
class TShowCommand {
public:
    using TRecord = std::variant<TShowCmdMouse, TShowCmdNote, TShowCmdDelay, TShowCmdOpenFile>;
    static_assert(std::is_same_v<std::variant_alternative_t<CommandMouse, TRecord>, TShowCmdMouse>);
    static_assert(std::is_same_v<std::variant_alternative_t<CommandNote, TRecord>, TShowCmdNote>);
    static_assert(std::is_same_v<std::variant_alternative_t<CommandDelay, TRecord>, TShowCmdDelay>);
    static_assert(std::is_same_v<std::variant_alternative_t<CommandOpenFile, TRecord>, TShowCmdOpenFile>);

    explicit TShowCommand(TRecord record) : Record(std::move(record)) {}

    uint8_t Kind() const { return static_cast<uint8_t>(Record.index()); }

    // The record when the command is of that kind, else null.
    TShowCmdMouse* Mouse() { return std::get_if<TShowCmdMouse>(&Record); }
    const TShowCmdMouse* Mouse() const { return std::get_if<TShowCmdMouse>(&Record); }
    TShowCmdNote* Note() { return std::get_if<TShowCmdNote>(&Record); }
    const TShowCmdNote* Note() const { return std::get_if<TShowCmdNote>(&Record); }
    TShowCmdDelay* Delay() { return std::get_if<TShowCmdDelay>(&Record); }
    const TShowCmdDelay* Delay() const { return std::get_if<TShowCmdDelay>(&Record); }
    TShowCmdOpenFile* OpenFile() { return std::get_if<TShowCmdOpenFile>(&Record); }
    const TShowCmdOpenFile* OpenFile() const { return std::get_if<TShowCmdOpenFile>(&Record); }

    // A deep copy; a note gets a note list of its own.
    std::unique_ptr<TShowCommand> Clone() const;

    TRecord Record;
};

// The head of an example, 92 bytes, the same in memory and in the file.
struct ExampleHeader {
    int32_t Version = 0; // 5 in every file written
    // The screen size and the two scale references when recording started;
    // playback scales flagged coordinates by the references of its own screen.
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    int32_t HorizontalReference = 0; // left of toolbar button tbInformation
    int32_t VerticalReference = 0;   // height of the main window's bottom panel
    uint8_t WindowState = 0;         // 0 normal, 1 minimised, 2 maximised
    // At most 70 bytes of text ended by a zero byte, the rest zero. A field
    // read from a file is kept byte for byte, even without its zero byte.
    std::array<char, 71> Title{};

    // The text up to the first zero byte, never beyond the field.
    std::string TitleText() const;
    // Keeps at most 70 bytes, without cutting a UTF-8 sequence in two, and
    // zeroes the rest of the field.
    void SetTitle(std::string_view title);

    friend bool operator==(const ExampleHeader&, const ExampleHeader&) = default;
};
static_assert(sizeof(ExampleHeader) == 92);
static_assert(offsetof(ExampleHeader, Version) == 0);
static_assert(offsetof(ExampleHeader, ScreenWidth) == 4);
static_assert(offsetof(ExampleHeader, ScreenHeight) == 8);
static_assert(offsetof(ExampleHeader, HorizontalReference) == 12);
static_assert(offsetof(ExampleHeader, VerticalReference) == 16);
static_assert(offsetof(ExampleHeader, WindowState) == 20);
static_assert(offsetof(ExampleHeader, Title) == 21);

// Why the last load of an example failed.
enum class TShowLoadResult : uint8_t {
    Done,
    NotExample,   // the file does not start with the signature
    WrongVersion, // the header names a version other than the one read here
    Damaged,      // cut short, or a count, length or kind the file cannot hold
    OpenFailed,   // the file could not be opened at all
};

// One example: its commands in order, the languages of its notes, the main
// window's working state when recording started, and its header.
//
// File layout (".shw"), little-endian: the six bytes "HBSHOW"; the 92-byte
// header; a 32-bit language count and the names as strings (32-bit length,
// then the bytes); a 32-bit state block size and that many bytes; a 32-bit
// command count and the commands: a mouse command as its 40 bytes, a note as
// its kind byte and its note list, a delay as its 8 bytes, an open-file
// command as its 4 head bytes and the bare file name as a string.
//
// File names are in the form the file system takes them (QFile::encodeName).
// Texts are kept as the bytes the file holds; ExampleText.h tells how they
// are read and written.
class TShowList : public TMyList<TShowCommand> {
public:
    static constexpr std::array<char, 6> Signature{'H', 'B', 'S', 'H', 'O', 'W'};
    static constexpr int32_t FileVersion = 5;
    static constexpr std::size_t MaximumTitleLength = 70;

    // Names of the languages; a note command holds one item per name, in
    // this order.
    std::vector<std::string> Languages;
    // The file last loaded or saved; empty for a new recording or after a
    // failed load or save. Its folder is where open-file commands look.
    std::string FileName;
    // The main window's working state when recording started. Opaque here:
    // the main window writes it and checks it when playback starts.
    std::vector<uint8_t> StateBlock;
    ExampleHeader Header;
    // Set while a load should stop after the language names.
    bool HeaderOnly = false;

    TShowList() = default;

    // Frees the commands, empties the state block and the languages and
    // zeroes the header.
    void ClearShow();

    // Loading stores fileName in FileName and reads the file; saving stores it
    // and writes the file through a temporary file that replaces the old one
    // only when complete. A failure shows its error box, empties FileName
    // and, for a load, leaves the example empty. A file that cannot be opened
    // for reading shows no box here: the caller tells the user, knowing what
    // the file was wanted for.
    [[nodiscard]] bool LoadFromFile(const std::string& fileName);
    [[nodiscard]] bool SaveToFile(const std::string& fileName);
    // Reads the signature, the header and the language names only.
    [[nodiscard]] bool LoadHeaderFromFile(const std::string& fileName);
    TShowLoadResult LastLoadResult() const { return LoadResult; }

    // The same without files or message boxes. Open-file commands get the
    // folder of FileName in front of their names. On failure the example is
    // empty. The header-only form reads as LoadHeaderFromFile does.
    [[nodiscard]] TShowLoadResult LoadShowFromStream(TStream& stream);
    [[nodiscard]] TShowLoadResult LoadShowHeaderFromStream(TStream& stream);
    bool LoadFromStream(TStream& stream) override {
        return LoadShowFromStream(stream) == TShowLoadResult::Done;
    }
    // Sets the header's version to the one written and writes the example.
    bool SaveToStream(TStream& stream) override;

    // Appends a language unless one of that name exists already, letter case
    // ignored, and gives every note an empty item for it.
    void AddLanguage(const std::string& name);
    // Both do nothing at an index that is not a valid language index.
    void RenameLanguage(int index, const std::string& name);
    void DeleteLanguage(int index);
    // Makes index the current language; an invalid index selects 0 and
    // returns false.
    bool SelectLanguage(int index);
    // The language whose notes GetNote, SetNote and InsertNote use; -1 when
    // it is not a valid index (always so for an example without languages).
    int CurrentLanguage() const;
    void GetLanguages(std::vector<std::string>& list) const { list = Languages; }
    bool IsMultilingual() const { return Languages.size() >= 2; }

    // Each returns the index of the new command. Insert positions are
    // clamped to the list.
    int AddMouseCommand(const TShowCmdMouse& command);
    int AddDelay(int32_t milliseconds);
    int InsertDelay(int32_t milliseconds, int index);
    int AddOpenFile(const std::string& fileName);
    // A note with an empty item per language and text and time in the current
    // language's item; -1, and nothing added, without a current language.
    int InsertNote(const std::string& text, int32_t milliseconds, int index);
    // The current language's item of a note; an empty item for any other
    // command or without a current language.
    TNoteItem GetNote(const TShowCommand& command) const;
    // Replaces the current language's item of a note; does nothing for any
    // other command or without a current language.
    void SetNote(TShowCommand& command, int32_t milliseconds, const std::string& text);

    // Makes this example a deep copy of other, except for FileName, with the
    // first language current.
    void AssignShow(const TShowList& other);

protected:
    std::unique_ptr<TShowCommand> ReadItem(TStream& stream) override;
    bool WriteItem(TStream& stream, const TShowCommand& item) override;
    // A note for an example without languages: its kind byte and a zero count.
    uint64_t MinimumItemSize() const override { return 5; }

private:
    TShowLoadResult ReadShow(TStream& stream);

    int SelectedLanguage = 0;
    TShowLoadResult LoadResult = TShowLoadResult::Done;
    // The folder of FileName, with its separator, while a load runs.
    std::string LoadFolder;
};
