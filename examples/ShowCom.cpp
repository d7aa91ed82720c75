// SPDX-License-Identifier: GPL-3.0-or-later
#include "examples/ShowCom.h"

#include "examples/ExampleText.h"

#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "platform/FileStream.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <climits>

namespace {

// Little-endian: byte i gets bits 8i to 8i+7. For example, 0x01020304 is stored as 04 03 02 01.
void PutInt32(uint8_t* at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        at[i] = uint8_t(bits >> (8 * i));
}

// The reverse of PutInt32. A set top bit gives a negative value; for example, FF FF FF FF reads as
// -1.
int32_t GetInt32(const uint8_t* at) {
    return static_cast<int32_t>(uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) |
                                (uint32_t(at[3]) << 24));
}

using THeaderBytes = std::array<uint8_t, sizeof(ExampleHeader)>;
using TMouseBytes = std::array<uint8_t, sizeof(TShowCmdMouse)>;
using TDelayBytes = std::array<uint8_t, sizeof(TShowCmdDelay)>;

// The records are laid out as the file is, but written field by field so that
// the bytes do not depend on the host's byte order.
THeaderBytes EncodeHeader(const ExampleHeader& header) {
    // Zero-initialised, so padding is written as zero. The whole Title array is copied, including
    // any bytes after its terminator.
    THeaderBytes bytes{};
    PutInt32(bytes.data() + offsetof(ExampleHeader, Version), header.Version);
    PutInt32(bytes.data() + offsetof(ExampleHeader, ScreenWidth), header.ScreenWidth);
    PutInt32(bytes.data() + offsetof(ExampleHeader, ScreenHeight), header.ScreenHeight);
    PutInt32(bytes.data() + offsetof(ExampleHeader, HorizontalReference), header.HorizontalReference);
    PutInt32(bytes.data() + offsetof(ExampleHeader, VerticalReference), header.VerticalReference);
    bytes[offsetof(ExampleHeader, WindowState)] = header.WindowState;
    std::memcpy(bytes.data() + offsetof(ExampleHeader, Title), header.Title.data(), header.Title.size());
    return bytes;
}

// No field is checked here; ReadShow checks the version.
ExampleHeader DecodeHeader(const THeaderBytes& bytes) {
    ExampleHeader header;
    header.Version = GetInt32(bytes.data() + offsetof(ExampleHeader, Version));
    header.ScreenWidth = GetInt32(bytes.data() + offsetof(ExampleHeader, ScreenWidth));
    header.ScreenHeight = GetInt32(bytes.data() + offsetof(ExampleHeader, ScreenHeight));
    header.HorizontalReference = GetInt32(bytes.data() + offsetof(ExampleHeader, HorizontalReference));
    header.VerticalReference = GetInt32(bytes.data() + offsetof(ExampleHeader, VerticalReference));
    header.WindowState = bytes[offsetof(ExampleHeader, WindowState)];
    std::memcpy(header.Title.data(), bytes.data() + offsetof(ExampleHeader, Title), header.Title.size());
    return header;
}

// Padding is written as zero and ignored when read.
TMouseBytes EncodeMouse(const TShowCmdMouse& command) {
    TMouseBytes bytes{};
    // Kind is always written as CommandMouse, whatever the command holds.
    bytes[offsetof(TShowCmdMouse, Kind)] = CommandMouse;
    bytes[offsetof(TShowCmdMouse, MouseEvent)] = command.MouseEvent;
    bytes[offsetof(TShowCmdMouse, ControlId)] = command.ControlId;
    PutInt32(bytes.data() + offsetof(TShowCmdMouse, X), command.X);
    PutInt32(bytes.data() + offsetof(TShowCmdMouse, Y), command.Y);
    PutInt32(bytes.data() + offsetof(TShowCmdMouse, ImageWindowNumber), command.ImageWindowNumber);
    bytes[offsetof(TShowCmdMouse, ScaleX)] = command.ScaleX;
    bytes[offsetof(TShowCmdMouse, ScaleY)] = command.ScaleY;
    std::memcpy(bytes.data() + offsetof(TShowCmdMouse, PanoramaLocator), command.PanoramaLocator.Bytes.data(),
                command.PanoramaLocator.Bytes.size());
    return bytes;
}

// The kind byte is not copied; ReadItem has already dispatched on it.
TShowCmdMouse DecodeMouse(const TMouseBytes& bytes) {
    TShowCmdMouse command;
    command.MouseEvent = bytes[offsetof(TShowCmdMouse, MouseEvent)];
    command.ControlId = bytes[offsetof(TShowCmdMouse, ControlId)];
    command.X = GetInt32(bytes.data() + offsetof(TShowCmdMouse, X));
    command.Y = GetInt32(bytes.data() + offsetof(TShowCmdMouse, Y));
    command.ImageWindowNumber = GetInt32(bytes.data() + offsetof(TShowCmdMouse, ImageWindowNumber));
    command.ScaleX = bytes[offsetof(TShowCmdMouse, ScaleX)];
    command.ScaleY = bytes[offsetof(TShowCmdMouse, ScaleY)];
    std::memcpy(command.PanoramaLocator.Bytes.data(), bytes.data() + offsetof(TShowCmdMouse, PanoramaLocator),
                command.PanoramaLocator.Bytes.size());
    return command;
}

// Lengths in the file are signed 32-bit numbers; a longer text could not be
// read back.
[[nodiscard]] bool WriteText(TStream& stream, const std::string& text) {
    // A text too long for its length field is not written, and false is returned.
    return text.size() <= std::size_t(INT32_MAX) && stream.WriteString(text);
}

[[nodiscard]] bool WriteNoteItem(TStream& stream, const TNoteItem& item) {
    return stream.WriteInt32(item.Time) && WriteText(stream, item.Text);
}

// A signed 32-bit count in the file that must be at least 0 and fit in what
// the stream still holds when each counted thing takes at least minimumSize
// bytes; checked before anything is sized by it.
[[nodiscard]] bool ReadCount(TStream& stream, uint64_t minimumSize, int32_t& count) {
    // The division avoids overflowing count * minimumSize. For example, 100 bytes left with
    // minimumSize 4 allow at most 25. Negative counts fail.
    return stream.ReadInt32(count) && count >= 0 && uint64_t(count) <= stream.Remaining() / minimumSize;
}

// The name after the last separator. A stored name comes from outside, and a
// folder in it, in either platform's spelling, would let an example open
// files outside its own folder.
std::string BareName(const std::string& name, bool backslashToo) {
    // For example, "..\imgs\a.bmp" gives "a.bmp" with backslashToo, and the whole string without
    // it. A name ending in a separator gives an empty name.
    const std::size_t separator = name.find_last_of(backslashToo ? "/\\" : "/");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

// Keeps the trailing '/'. For example, "/data/ex/Ex.shw" gives "/data/ex/". Without a slash the
// result is empty, so the joined name stays bare.
std::string FolderOf(const std::string& fileName) {
    const std::size_t separator = fileName.rfind('/');
    return separator == std::string::npos ? std::string() : fileName.substr(0, separator + 1);
}

// Names are compared by Unicode case folding, read as example texts are:
// UTF-8 when they have its shape, else the Western code page the files use.
bool SameLanguageName(const std::string& a, const std::string& b) {
    return DecodeExampleText(a).compare(DecodeExampleText(b), Qt::CaseInsensitive) == 0;
}

struct TLoadMessage {
    TShowLoadResult Result;
    TTextId Text;
};
// OpenFailed and Done have no entry, so LoadFromFile shows no box for them.
constexpr TLoadMessage LoadMessages[] = {
    {TShowLoadResult::NotExample, text::common::ErrorNotExample},
    {TShowLoadResult::WrongVersion, text::common::ErrorExampleVersion},
    {TShowLoadResult::Damaged, text::common::ErrorExampleDamaged},
};

void ShowFileError(const TTextId& text, const std::string& fileName) {
    ShowErrorBox(
        FormatText(Language().GetText(text), QFile::decodeName(QByteArray::fromStdString(fileName))));
}

} // namespace

std::string ExampleHeader::TitleText() const {
    // Ends at the first NUL, or takes the whole array when there is none.
    return std::string(Title.data(), std::find(Title.begin(), Title.end(), '\0'));
}

void ExampleHeader::SetTitle(std::string_view title) {
    // Cut at MaximumTitleLength, then back over UTF-8 continuation bytes (10xxxxxx). For example,
    // with a limit of 5 and "é" in bytes 4–5, title[5] is a continuation byte, so 4 bytes are
    // kept.
    std::size_t length = std::min(title.size(), TShowList::MaximumTitleLength);
    // Texts this program writes are UTF-8: a cut inside a character would
    // leave half of it.
    if (length < title.size())
        while (length > 0 && (uint8_t(title[length]) & 0xC0) == 0x80)
            --length;
    // Clears what a longer earlier title left behind.
    Title.fill('\0');
    std::copy_n(title.begin(), length, Title.begin());
}

// Copies every item, so the copy shares nothing with the original.
TNoteList TNoteList::Clone() const {
    TNoteList copy;
    for (int i = 0; i < Count(); ++i)
        copy.Add(std::make_unique<TNoteItem>(*(*this)[i]));
    return copy;
}

void TNoteList::Resize(int count) {
    // Grows with empty items; TrimTo handles shrinking.
    while (Count() < count)
        Add(std::make_unique<TNoteItem>());
    TrimTo(count);
}

std::unique_ptr<TNoteItem> TNoteList::ReadItem(TStream& stream) {
    auto item = std::make_unique<TNoteItem>();
    if (!stream.ReadInt32(item->Time) || !stream.ReadString(item->Text))
        return nullptr;
    return item;
}

bool TNoteList::WriteItem(TStream& stream, const TNoteItem& item) {
    return WriteNoteItem(stream, item);
}

// Any command that is not a note, a mouse command or a delay is copied as an open-file command.
std::unique_ptr<TShowCommand> TShowCommand::Clone() const {
    if (const TShowCmdNote* note = Note()) {
        TShowCmdNote copy;
        copy.Notes = note->Notes.Clone();
        return std::make_unique<TShowCommand>(std::move(copy));
    }
    if (const TShowCmdMouse* mouse = Mouse())
        return std::make_unique<TShowCommand>(*mouse);
    if (const TShowCmdDelay* delay = Delay())
        return std::make_unique<TShowCommand>(*delay);
    return std::make_unique<TShowCommand>(*OpenFile());
}

void TShowList::ClearShow() {
    Clear();
    StateBlock.clear();
    Header = ExampleHeader();
    Languages.clear();
}

std::unique_ptr<TShowCommand> TShowList::ReadItem(TStream& stream) {
    uint8_t kind;
    // The kind byte is the record's first byte. Mouse and delay records read their remaining bytes
    // from offset 1, leaving byte 0 zero.
    if (!stream.Read(&kind, 1))
        return nullptr;
    switch (kind) {
    case CommandMouse: {
        TMouseBytes bytes{};
        if (!stream.Read(bytes.data() + 1, bytes.size() - 1))
            return nullptr;
        return std::make_unique<TShowCommand>(DecodeMouse(bytes));
    }
    case CommandNote: {
        TShowCmdNote note;
        // Everything that reads a note takes the item at a language index, so
        // a note must hold one item per language, as every note written does.
        // Padding a short list instead would let a small file of many
        // languages and many empty notes ask for their product in memory.
        if (!note.Notes.LoadFromStream(stream) || note.Notes.Count() != int(Languages.size()))
            return nullptr;
        return std::make_unique<TShowCommand>(std::move(note));
    }
    case CommandDelay: {
        TDelayBytes bytes{};
        if (!stream.Read(bytes.data() + 1, bytes.size() - 1))
            return nullptr;
        TShowCmdDelay delay;
        delay.Delay = GetInt32(bytes.data() + offsetof(TShowCmdDelay, Delay));
        return std::make_unique<TShowCommand>(delay);
    }
    case CommandOpenFile: {
        // An open-file record is its kind, OpenFileHeadSize - 1 padding bytes and then the name.
        std::array<uint8_t, OpenFileHeadSize - 1> padding;
        TShowCmdOpenFile open;
        if (!stream.Read(padding.data(), padding.size()) || !stream.ReadString(open.FileName))
            return nullptr;
        // Only the bare name is kept, joined to the example's folder. For example, "C:\pics\a.bmp"
        // inside "/data/ex/Ex.shw" opens "/data/ex/a.bmp".
        open.FileName = LoadFolder + BareName(open.FileName, true);
        return std::make_unique<TShowCommand>(std::move(open));
    }
    default:
        // Nothing tells how long a command of another kind is, so the rest of
        // the file cannot be read.
        return nullptr;
    }
}

bool TShowList::WriteItem(TStream& stream, const TShowCommand& item) {
    if (const TShowCmdMouse* mouse = item.Mouse()) {
        const TMouseBytes bytes = EncodeMouse(*mouse);
        return stream.Write(bytes.data(), bytes.size());
    }
    if (const TShowCmdNote* note = item.Note()) {
        const uint8_t kind = CommandNote;
        // The item count written is the note's own, which must equal the number of languages for
        // ReadItem to accept it.
        if (!stream.Write(&kind, 1) || !stream.WriteInt32(note->Notes.Count()))
            return false;
        for (int i = 0; i < note->Notes.Count(); ++i)
            if (!WriteNoteItem(stream, *note->Notes[i]))
                return false;
        return true;
    }
    if (const TShowCmdDelay* delay = item.Delay()) {
        TDelayBytes bytes{};
        bytes[offsetof(TShowCmdDelay, Kind)] = CommandDelay;
        PutInt32(bytes.data() + offsetof(TShowCmdDelay, Delay), delay->Delay);
        return stream.Write(bytes.data(), bytes.size());
    }
    const std::array<uint8_t, OpenFileHeadSize> head{CommandOpenFile, 0, 0, 0};
    // On writing only '/' is stripped; on reading both separators are.
    return stream.Write(head.data(), head.size()) &&
           WriteText(stream, BareName(item.OpenFile()->FileName, false));
}

// Reads the signature, the header and the languages, then, unless HeaderOnly, the state block and
// the commands.
TShowLoadResult TShowList::ReadShow(TStream& stream) {
    std::array<char, Signature.size()> signature;
    if (!stream.Read(signature.data(), signature.size()) || signature != Signature)
        return TShowLoadResult::NotExample;
    // Read aside first, so that a rejected header never stays in Header where
    // the next save would write it.
    THeaderBytes headerBytes;
    if (!stream.Read(headerBytes.data(), headerBytes.size()))
        return TShowLoadResult::Damaged;
    const ExampleHeader header = DecodeHeader(headerBytes);
    // Only exactly FileVersion is accepted.
    if (header.Version != FileVersion)
        return TShowLoadResult::WrongVersion;
    Header = header;

    int32_t languageCount;
    // Each name needs at least its 4-byte length, so 4 bounds the count.
    if (!ReadCount(stream, 4, languageCount))
        return TShowLoadResult::Damaged;
    for (int32_t i = 0; i < languageCount; ++i) {
        std::string name;
        if (!stream.ReadString(name))
            return TShowLoadResult::Damaged;
        Languages.push_back(std::move(name));
    }
    // StateBlock and Items stay empty, as ClearShow left them.
    if (HeaderOnly)
        return TShowLoadResult::Done;

    int32_t stateSize;
    if (!ReadCount(stream, 1, stateSize))
        return TShowLoadResult::Damaged;
    // ReadCount bounded the size by the bytes left, so a false size cannot ask for more memory
    // than the file holds.
    StateBlock.resize(std::size_t(stateSize));
    if (stateSize > 0 && !stream.Read(StateBlock.data(), StateBlock.size()))
        return TShowLoadResult::Damaged;

    int32_t commandCount;
    if (!ReadCount(stream, MinimumItemSize(), commandCount))
        return TShowLoadResult::Damaged;
    for (int32_t i = 0; i < commandCount; ++i) {
        std::unique_ptr<TShowCommand> command = ReadItem(stream);
        if (!command)
            return TShowLoadResult::Damaged;
        Items.push_back(std::move(command));
    }
    return TShowLoadResult::Done;
}

TShowLoadResult TShowList::LoadShowFromStream(TStream& stream) {
    ClearShow();
    // LoadFolder exists only during the read, for ReadItem to join open-file names; it is cleared
    // straight after.
    LoadFolder = FolderOf(FileName);
    LoadResult = ReadShow(stream);
    LoadFolder.clear();
    // A partly read example is of no use to anyone and must not be saved
    // over a good file by mistake.
    if (LoadResult != TShowLoadResult::Done)
        ClearShow();
    return LoadResult;
}

TShowLoadResult TShowList::LoadShowHeaderFromStream(TStream& stream) {
    // Restores the earlier setting, so a caller that already wanted only headers keeps it.
    const bool wasHeaderOnly = HeaderOnly;
    HeaderOnly = true;
    const TShowLoadResult result = LoadShowFromStream(stream);
    HeaderOnly = wasHeaderOnly;
    return result;
}

bool TShowList::SaveToStream(TStream& stream) {
    // Version is set to FileVersion, so every saved file passes ReadShow's check.
    Header.Version = FileVersion;
    const THeaderBytes header = EncodeHeader(Header);
    if (!stream.Write(Signature.data(), Signature.size()) || !stream.Write(header.data(), header.size()))
        return false;
    // Each count is checked against INT32_MAX before it is narrowed.
    if (Languages.size() > std::size_t(INT32_MAX) || !stream.WriteInt32(int32_t(Languages.size())))
        return false;
    for (const std::string& name : Languages)
        if (!WriteText(stream, name))
            return false;
    if (StateBlock.size() > std::size_t(INT32_MAX) || !stream.WriteInt32(int32_t(StateBlock.size())) ||
        (!StateBlock.empty() && !stream.Write(StateBlock.data(), StateBlock.size())))
        return false;
    if (!stream.WriteInt32(Count()))
        return false;
    for (const auto& command : Items)
        if (!WriteItem(stream, *command))
            return false;
    return true;
}

bool TShowList::LoadFromFile(const std::string& fileName) {
    // Set before loading so that FolderOf sees the file's folder, and cleared on failure.
    FileName = fileName;
    platform::TFileReadStream stream(fileName);
    if (!stream.IsOpen()) {
        ClearShow();
        LoadResult = TShowLoadResult::OpenFailed;
    } else if (LoadShowFromStream(stream) == TShowLoadResult::Done) {
        return true;
    }
    // A load that cannot open the file shows no box here.
    for (const TLoadMessage& message : LoadMessages)
        if (message.Result == LoadResult)
            ShowFileError(message.Text, FileName);
    FileName.clear();
    return false;
}

bool TShowList::LoadHeaderFromFile(const std::string& fileName) {
    const bool wasHeaderOnly = HeaderOnly;
    HeaderOnly = true;
    const bool loaded = LoadFromFile(fileName);
    HeaderOnly = wasHeaderOnly;
    return loaded;
}

bool TShowList::SaveToFile(const std::string& fileName) {
    FileName = fileName;
    // A file that cannot be created is reported like any other failed save:
    // otherwise the user would take the example for saved.
    platform::TAtomicFileWriteStream stream(fileName);
    // Success needs the file open, every write done and Commit. Any failing step shows the save
    // error and clears FileName.
    if (stream.IsOpen() && SaveToStream(stream) && stream.Commit())
        return true;
    ShowFileError(text::common::ErrorSaveExample, FileName);
    FileName.clear();
    return false;
}

void TShowList::AddLanguage(const std::string& name) {
    // A name equal to an existing one, compared as decoded text ignoring case, is ignored.
    for (const std::string& language : Languages)
        if (SameLanguageName(language, name))
            return;
    Languages.push_back(name);
    // Each note gains an empty item at the end, so its item count keeps matching the languages, as
    // ReadItem requires.
    for (const auto& command : Items)
        if (TShowCmdNote* note = command->Note())
            note->Notes.Add(std::make_unique<TNoteItem>());
}

void TShowList::RenameLanguage(int index, const std::string& name) {
    // Out-of-range indices are ignored; names are not checked for duplicates here.
    if (index >= 0 && index < int(Languages.size()))
        Languages[std::size_t(index)] = name;
}

void TShowList::DeleteLanguage(int index) {
    if (index < 0 || index >= int(Languages.size()))
        return;
    Languages.erase(Languages.begin() + index);
    // Removes the item at the same index from every note, keeping notes aligned with the
    // languages. SelectedLanguage is not moved; CurrentLanguage gives -1 once it is out of range.
    for (const auto& command : Items)
        if (TShowCmdNote* note = command->Note())
            note->Notes.Delete(index);
}

bool TShowList::SelectLanguage(int index) {
    const bool valid = index >= 0 && index < int(Languages.size());
    // An invalid index still selects 0 but returns false. For example, SelectLanguage(5) with two
    // languages selects 0.
    SelectedLanguage = valid ? index : 0;
    return valid;
}

int TShowList::CurrentLanguage() const {
    // With no languages this is always -1.
    return SelectedLanguage >= 0 && SelectedLanguage < int(Languages.size()) ? SelectedLanguage : -1;
}

int TShowList::AddMouseCommand(const TShowCmdMouse& command) {
    TShowCmdMouse record = command;
    // Kind is set whatever the caller passed.
    record.Kind = CommandMouse;
    Add(std::make_unique<TShowCommand>(record));
    return Count() - 1;
}

int TShowList::AddDelay(int32_t milliseconds) {
    return InsertDelay(milliseconds, Count());
}

int TShowList::InsertDelay(int32_t milliseconds, int index) {
    TShowCmdDelay delay;
    delay.Delay = milliseconds;
    // For example, with 10 commands, 99 becomes 10 (appended) and -3 becomes 0.
    index = std::clamp(index, 0, Count());
    Insert(index, std::make_unique<TShowCommand>(delay));
    return index;
}

int TShowList::AddOpenFile(const std::string& fileName) {
    TShowCmdOpenFile open;
    open.FileName = fileName;
    Add(std::make_unique<TShowCommand>(std::move(open)));
    return Count() - 1;
}

int TShowList::InsertNote(const std::string& text, int32_t milliseconds, int index) {
    const int language = CurrentLanguage();
    // Without a current language nothing is inserted.
    if (language < 0)
        return -1;
    TShowCmdNote note;
    // One item per language, as ReadItem requires; only the current language's item is filled.
    note.Notes.Resize(int(Languages.size()));
    note.Notes[language]->Time = milliseconds;
    note.Notes[language]->Text = text;
    index = std::clamp(index, 0, Count());
    Insert(index, std::make_unique<TShowCommand>(std::move(note)));
    return index;
}

TNoteItem TShowList::GetNote(const TShowCommand& command) const {
    const TShowCmdNote* note = command.Note();
    const int language = CurrentLanguage();
    // Returns an empty item for a command that is not a note, when there is no language, or when
    // the item is missing.
    if (note == nullptr || language < 0)
        return TNoteItem();
    const TNoteItem* item = note->Notes.At(language);
    return item ? *item : TNoteItem();
}

void TShowList::SetNote(TShowCommand& command, int32_t milliseconds, const std::string& text) {
    TShowCmdNote* note = command.Note();
    const int language = CurrentLanguage();
    if (note == nullptr || language < 0)
        return;
    // A note list changed from outside may have lost items; the current
    // language's item is made before it is written.
    if (note->Notes.Count() <= language)
        note->Notes.Resize(std::max(language + 1, int(Languages.size())));
    TNoteItem& item = *note->Notes[language];
    item.Time = milliseconds;
    item.Text = text;
}

void TShowList::AssignShow(const TShowList& other) {
    // Reset even when the list is assigned to itself.
    SelectedLanguage = 0;
    // Clearing first would destroy what is to be copied.
    if (&other == this)
        return;
    ClearShow();
    StateBlock = other.StateBlock;
    Header = other.Header;
    Languages = other.Languages;
    // Each command is copied deeply through Clone.
    for (int i = 0; i < other.Count(); ++i)
        Items.push_back(other[i]->Clone());
}
