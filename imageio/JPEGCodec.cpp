// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/JPEGCodec.h"

#include <QFile>

#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

// Messages put into ErrorText for failures that this code finds itself rather than libjpeg.
const char* const ReadBeyondEndText = "Read beyond end of JPEG source";
const char* const GrayscaleButColourText = "Image is Grayscale but colour output requested";
const char* const UserInterruptText = "User Interrupt";
const char* const BufferInUseText = "Cannot change buffer size while buffer is in use";
const char* const OutOfMemoryText = "Out of memory";
const char* const TooLargeText = "Image too large to preview";

// Recovers the object from client_data, which AttachContext sets; every libjpeg callback here goes
// through it.
TJPEGBase* BaseOf(j_common_ptr context) {
    return static_cast<TJPEGBase*>(context->client_data);
}

// Rounds a row's byte count up to a multiple of four, the row alignment of a DIB: 15 bytes become
// 16, and 12 stay 12.
uint32_t PaddedRow(uint64_t bytes) {
    return uint32_t((bytes + 3) & ~uint64_t(3));
}

// Holds the first stream decompressor constructed while the slot is empty; TJPEGBitmap borrows it
// instead of making its own.
TJPEGStreamDecompressor* DefaultSlot = nullptr;

} // namespace

// Built once, on first use: 64 gray levels along a quarter sine wave. Entry 0 is 0, entry 21 is
// 255 times sin(pi/6), about 128, and entry 63 is 255. Gray output rows hold indexes into this
// table.
const std::vector<TColorTriple>& JPEGGrayTable() {
    static const std::vector<TColorTriple> table = [] {
        std::vector<TColorTriple> entries(64);
        for (int i = 0; i < 64; ++i) {
            const auto level =
                ClampToByte(int(Round(255.0L * std::sin(std::numbers::pi_v<long double> * i / 126.0L))));
            entries[std::size_t(i)] = ColorTriple(level, level, level);
        }
        return entries;
    }();
    return table;
}

// ---------------------------------------------------------------- TJPEGBase

TJPEGBase::TJPEGBase() {
    // Starts from libjpeg's standard error manager, then replaces the routine that would end the
    // program on an error, and the message routine, with thunks into this object. The progress
    // manager gets only its callback; libjpeg fills in its counters.
    jpeg_std_error(&ErrorManager);
    ErrorManager.error_exit = ErrorExitThunk;
    ErrorManager.emit_message = EmitMessageThunk;
    ProgressManager.progress_monitor = ProgressThunk;
}

TJPEGBase::~TJPEGBase() = default;

// Points the libjpeg object's error manager and client data at this object, so the static thunks
// can reach it.
void TJPEGBase::AttachContext() {
    j_common_ptr context = Context();
    context->err = &ErrorManager;
    context->client_data = this;
}

void TJPEGBase::ErrorExitThunk(j_common_ptr context) {
    BaseOf(context)->ErrorExit();
}

void TJPEGBase::EmitMessageThunk(j_common_ptr context, int level) {
    BaseOf(context)->EmitMessage(level);
}

void TJPEGBase::ProgressThunk(j_common_ptr context) {
    BaseOf(context)->Progress();
}

// Formats the message libjpeg has set for its current error and leaves through Fail, so it never
// returns to libjpeg.
void TJPEGBase::ErrorExit() {
    char message[JMSG_LENGTH_MAX];
    ErrorManager.format_message(Context(), message);
    Fail(message);
}

// Records the message and jumps back to the setjmp in Guarded, skipping the libjpeg frames in
// between. With no Guarded call running there is nowhere to land.
void TJPEGBase::Fail(const char* message) {
    ErrorText = message;
    if (!Landing)
        std::abort(); // a libjpeg call outside Guarded is a programming error
    std::longjmp(*Landing, 1);
}

// Follows libjpeg's own reporting rule: a warning (a level below zero) is reported only if it is
// the first or the trace level is at least 3, and a trace message only if its level is within
// trace_level. Every warning is counted, whether reported or not.
void TJPEGBase::EmitMessage(int level) {
    const bool wanted = level < 0 ? (ErrorManager.num_warnings == 0 || ErrorManager.trace_level >= 3)
                                  : level <= ErrorManager.trace_level;
    if (level < 0)
        ++ErrorManager.num_warnings;
    if (!wanted || !OnMessage)
        return;
    char message[JMSG_LENGTH_MAX];
    ErrorManager.format_message(Context(), message);
    try {
        OnMessage(message);
    } catch (...) {
        // Nothing may unwind through libjpeg's frames.
    }
}

// Turns libjpeg's pass counters into a fraction of the whole. With 2 passes in total, 1 completed
// and 50 of 200 steps done in the current one, the fraction is 1.25 / 2 = 0.625, which rounds to
// 63 percent and is handed on as 0.63.
void TJPEGBase::Progress() {
    if (!OnProgress)
        return;
    const jpeg_progress_mgr& p = ProgressManager;
    long double done = p.completed_passes;
    if (p.pass_limit > 0)
        done += static_cast<long double>(p.pass_counter) / p.pass_limit;
    const long double fraction = p.total_passes > 0 ? done / p.total_passes : 0.0L;
    const float clamped = float(std::clamp(Round(fraction * 100.0L), int64_t(0), int64_t(100))) * 0.01f;
    // While the callback runs, RequestAbort only sets the flag, because libjpeg is in the middle
    // of a call; Decompress acts on the flag once that call returns.
    InsideProgressEvent = true;
    bool goOn = false;
    try {
        goOn = OnProgress(clamped);
    } catch (...) {
        goOn = false;
    }
    InsideProgressEvent = false;
    if (goOn)
        return;
    AbortRequested = true;
    // The first pass of two-pass quantisation reads the whole image inside one
    // libjpeg call; leaving it like an error keeps a stop from waiting for it.
    if (Landing)
        Fail(UserInterruptText);
}

// Outside a progress callback the libjpeg object is aborted at once; inside one, only the flag is
// set (see Progress).
void TJPEGBase::RequestAbort() {
    AbortRequested = true;
    if (!InsideProgressEvent)
        Abort();
}

void TJPEGBase::Abort() {
    jpeg_abort(Context());
}

// Runs one libjpeg step with a landing point for Fail. On a jump back, the libjpeg object is reset
// with jpeg_abort, ready for a new stream, and false is returned with ErrorText already set.
// Landing points at a local, so it is cleared on both ways out.
bool TJPEGBase::Guarded(void (*step)(TJPEGBase&, void*), void* data) {
    std::jmp_buf landing;
    Landing = &landing;
    if (setjmp(landing)) {
        Landing = nullptr;
        jpeg_abort(Context());
        return false;
    }
    step(*this, data);
    Landing = nullptr;
    return true;
}

// ------------------------------------------------------- TJPEGDecompressor

// The libjpeg calls, each run under Guarded: plain functions whose locals
// are all trivially destructible, so that a longjmp out of them is sound.
struct TJPEGSteps {
    // The steps are run only on TJPEGDecompressor objects, and that is what makes this downcast
    // hold.
    static TJPEGDecompressor& Of(TJPEGBase& base) { return static_cast<TJPEGDecompressor&>(base); }

    // Runs from the constructor. Comments, and APP1 to APP15 except APP14, get this class's marker
    // readers; APP0 and APP14 stay with libjpeg, which reads the JFIF and Adobe markers itself.
    static void Create(TJPEGBase& base, void*) {
        TJPEGDecompressor& d = Of(base);
        jpeg_create_decompress(&d.Info);
        d.AttachContext();
        d.Info.progress = &d.ProgressManager;
        d.Info.src = &d.Source;
        jpeg_set_marker_processor(&d.Info, JPEG_COM, TJPEGDecompressor::CommentThunk);
        for (int n = 1; n <= 15; ++n)
            if (n != 14)
                jpeg_set_marker_processor(&d.Info, JPEG_APP0 + n, TJPEGDecompressor::AppMarkerThunk);
    }

    // The memory limit is capped at LONG_MAX because libjpeg keeps it in a long. TRUE makes a
    // stream that holds only tables an error, since an image is required.
    static void ReadHeader(TJPEGBase& base, void*) {
        TJPEGDecompressor& d = Of(base);
        d.Info.mem->max_memory_to_use = long(std::min<uint64_t>(d.MemoryLimit, uint64_t(LONG_MAX)));
        jpeg_read_header(&d.Info, TRUE);
    }

    static void CalcOutput(TJPEGBase& base, void*) { jpeg_calc_output_dimensions(&Of(base).Info); }

    static void Start(TJPEGBase& base, void*) { jpeg_start_decompress(&Of(base).Info); }

    static void ReadRow(TJPEGBase& base, void* row) {
        JSAMPROW rows[1] = {static_cast<JSAMPROW>(row)};
        jpeg_read_scanlines(&Of(base).Info, rows, 1);
    }

    // Marks the progress counters complete, so any report made while finishing reads 100 percent.
    static void Finish(TJPEGBase& base, void*) {
        TJPEGDecompressor& d = Of(base);
        d.ProgressManager.completed_passes = d.ProgressManager.total_passes;
        d.ProgressManager.pass_counter = d.ProgressManager.pass_limit;
        jpeg_finish_decompress(&d.Info);
    }
};

// Captureless lambdas convert to the plain function pointers that libjpeg expects; each one finds
// this object through client_data and forwards to the member.
TJPEGDecompressor::TJPEGDecompressor() {
    Source.init_source = [](j_decompress_ptr c) {
        static_cast<TJPEGDecompressor*>(BaseOf(j_common_ptr(c)))->InitSource();
    };
    Source.fill_input_buffer = [](j_decompress_ptr c) -> boolean {
        return static_cast<TJPEGDecompressor*>(BaseOf(j_common_ptr(c)))->FillInputBuffer() ? TRUE : FALSE;
    };
    Source.skip_input_data = [](j_decompress_ptr c, long count) {
        static_cast<TJPEGDecompressor*>(BaseOf(j_common_ptr(c)))->SkipInputData(count);
    };
    Source.resync_to_restart = [](j_decompress_ptr c, int desired) -> boolean {
        return static_cast<TJPEGDecompressor*>(BaseOf(j_common_ptr(c)))->ResyncToRestart(desired) ? TRUE
                                                                                                  : FALSE;
    };
    Source.term_source = [](j_decompress_ptr c) {
        static_cast<TJPEGDecompressor*>(BaseOf(j_common_ptr(c)))->TermSource();
    };
    // Room for the longest marker, so that reading one never allocates inside libjpeg.
    MarkerData.reserve(65536);
    // Only running out of memory can fail here; the object then stays unusable.
    Usable = Guarded(TJPEGSteps::Create, nullptr);
}

// A failed Create leaves no libjpeg object to destroy.
TJPEGDecompressor::~TJPEGDecompressor() {
    if (Usable)
        jpeg_destroy_decompress(&Info);
}

bool TJPEGDecompressor::ResyncToRestart(int desired) {
    return jpeg_resync_to_restart(&Info, desired) != FALSE;
}

void TJPEGDecompressor::CommentReceived(const std::string& text) {
    if (OnComment && !text.empty())
        OnComment(text);
}

void TJPEGDecompressor::Abort() {
    jpeg_abort_decompress(&Info);
}

// Takes one byte straight from the source buffer for the marker readers, refilling it when empty.
// Fail leaves by jumping to Guarded, since the marker readers run inside jpeg_read_header.
int TJPEGDecompressor::NextMarkerByte() {
    if (Source.bytes_in_buffer == 0) {
        // The end-of-image marker a refill supplies at the end of the input is
        // not marker data: a marker cut short is a damaged file.
        if (!FillInputBuffer() || Source.bytes_in_buffer == 0 || InsertedEnd)
            Fail(ReadBeyondEndText);
    }
    --Source.bytes_in_buffer;
    return *Source.next_input_byte++;
}

// Reads the big-endian 16-bit marker length in two statements, because the order in which the
// operands of | are evaluated is unspecified. For example, the bytes 0x01 0x02 give 258.
int TJPEGDecompressor::MarkerLength() {
    const int high = NextMarkerByte();
    return high << 8 | NextMarkerByte();
}

boolean TJPEGDecompressor::CommentThunk(j_decompress_ptr context) {
    auto* self = static_cast<TJPEGDecompressor*>(BaseOf(j_common_ptr(context)));
    // The length counts its own two bytes; a value below 2 gives no data bytes, because the loop
    // does not run.
    const int length = self->MarkerLength() - 2;
    self->MarkerData.clear();
    for (int i = 0; i < length; ++i)
        self->MarkerData.push_back(uint8_t(self->NextMarkerByte()));
    // The text ends at its first zero, as a C string would.
    const auto end = std::find(self->MarkerData.begin(), self->MarkerData.end(), uint8_t(0));
    // Exceptions, such as a failed allocation for the string, are dropped here rather than thrown
    // across libjpeg.
    try {
        self->CommentReceived(std::string(self->MarkerData.begin(), end));
    } catch (...) {
    }
    return TRUE;
}

boolean TJPEGDecompressor::AppMarkerThunk(j_decompress_ptr context) {
    auto* self = static_cast<TJPEGDecompressor*>(BaseOf(j_common_ptr(context)));
    // Marker numbers are taken relative to APP0, so APP1 arrives as 1.
    const int marker = context->unread_marker - JPEG_APP0;
    const int length = self->MarkerLength() - 2;
    // With no handler, the marker's data is skipped without being read.
    if (!self->OnAppMarker) {
        if (length > 0)
            self->SkipInputData(length);
        return TRUE;
    }
    self->MarkerData.clear();
    for (int i = 0; i < length; ++i)
        self->MarkerData.push_back(uint8_t(self->NextMarkerByte()));
    try {
        self->OnAppMarker(marker, self->MarkerData);
    } catch (...) {
    }
    return TRUE;
}

// Prepares for a new stream: it clears the flags and error of the last one, aborts anything
// libjpeg had in progress, and empties the buffer so the first read refills it. Decompress needs
// this to have returned Ok.
TJPEGResult TJPEGDecompressor::ReadHeader() {
    HeaderRead = false;
    AbortRequested = false;
    InsertedEnd = false;
    ErrorText.clear();
    ErrorManager.num_warnings = 0;
    ErrorManager.trace_level = TraceLevel;
    if (!Usable) {
        ErrorText = OutOfMemoryText;
        return TJPEGResult::Failed;
    }
    jpeg_abort_decompress(&Info);
    Source.bytes_in_buffer = 0;
    Source.next_input_byte = nullptr;
    if (!Guarded(TJPEGSteps::ReadHeader, nullptr))
        return TJPEGResult::Failed;
    HeaderRead = true;
    return TJPEGResult::Ok;
}

TJPEGOutputMode TJPEGDecompressor::ChooseMode() const {
    if (GrayscaleOutput || IsGrayscale())
        return TJPEGOutputMode::Gray;
    return PreferredMode;
}

// Consumes the header that ReadHeader read: HeaderRead is cleared at once, so each successful
// header allows one Decompress. The output is chosen, checked against MemoryLimit, then read row
// by row into a bottom-up DIB layout.
TJPEGResult TJPEGDecompressor::Decompress(TJPEGDecodedImage& image) {
    image = TJPEGDecodedImage();
    if (!HeaderRead) {
        ErrorText = "No JPEG stream";
        return TJPEGResult::NoStream;
    }
    HeaderRead = false;
    AbortRequested = false;
    Mode = ChooseMode();
    if (IsGrayscale() && Mode != TJPEGOutputMode::Gray) {
        ErrorText = GrayscaleButColourText;
        jpeg_abort_decompress(&Info);
        return TJPEGResult::GrayscaleButColour;
    }
    Info.dct_method = DCTMethod;
    Info.do_fancy_upsampling = FancyUpsampling;
    Info.do_block_smoothing = BlockSmoothing;
    Info.two_pass_quantize = TwoPassQuantize;
    Info.dither_mode = DitherMode;
    Info.scale_num = 1;
    // The scale is 1 over the denominator, clamped to 1..8; a denominator of 2 turns a 1000-pixel
    // width into 500.
    Info.scale_denom = unsigned(std::clamp(ScaleDenominator, 1, 8));
    switch (Mode) {
    case TJPEGOutputMode::Gray:
        Info.out_color_space = JCS_GRAYSCALE;
        break;
    case TJPEGOutputMode::Palette:
    case TJPEGOutputMode::SixteenColours:
        // The colour map comes back in red, green, blue order.
        Info.out_color_space = JCS_RGB;
        Info.quantize_colors = TRUE;
        Info.desired_number_of_colors =
            Mode == TJPEGOutputMode::Palette ? std::clamp(DesiredColors, 8, 256) : 16;
        break;
    case TJPEGOutputMode::TrueColour:
        // The byte order of a 24-bit DIB row.
        Info.out_color_space = JCS_EXT_BGR;
        break;
    }
    if (!Guarded(TJPEGSteps::CalcOutput, nullptr))
        return TJPEGResult::Failed;
    const uint64_t width = Info.output_width;
    const uint64_t height = Info.output_height;
    // Bytes per row before padding: 3 per pixel for true colour, two pixels per byte for 16
    // colours (so 5 pixels take 3 bytes), and one byte otherwise.
    const uint64_t rowBytes = Mode == TJPEGOutputMode::TrueColour       ? width * 3
                              : Mode == TJPEGOutputMode::SixteenColours ? (width + 1) / 2
                                                                        : width;
    const uint32_t stride = PaddedRow(rowBytes);
    // The limit covers the whole bitmap plus the row buffer: 1000 by 1000 in true colour needs
    // 3000 times 1000 plus 3000 bytes.
    if (uint64_t(stride) * height + width * 3 > MemoryLimit) {
        ErrorText = TooLargeText;
        jpeg_abort_decompress(&Info);
        return TJPEGResult::TooLarge;
    }
    try {
        // Zero-filled, because the 16-colour packing below ORs nibbles into the rows.
        image.Bits.assign(std::size_t(stride) * height, 0);
        PackRow.assign(std::size_t(width) * 3, 0);
    } catch (const std::bad_alloc&) {
        ErrorText = OutOfMemoryText;
        jpeg_abort_decompress(&Info);
        image = TJPEGDecodedImage();
        return TJPEGResult::Failed;
    }
    image.Width = int32_t(width);
    image.Height = int32_t(height);
    image.Stride = stride;
    image.BitCount = Mode == TJPEGOutputMode::TrueColour       ? 24
                     : Mode == TJPEGOutputMode::SixteenColours ? 4
                                                               : 8;

    // Any failure after a stop request is reported as a user interrupt; this covers the Fail that
    // Progress raises.
    const auto failWith = [&](TJPEGResult result) {
        image = TJPEGDecodedImage();
        if (AbortRequested) {
            ErrorText = UserInterruptText;
            return TJPEGResult::UserInterrupt;
        }
        return result;
    };
    if (!Guarded(TJPEGSteps::Start, nullptr))
        return failWith(TJPEGResult::Failed);
    // Catches a stop request made while no libjpeg call was running, where nothing jumped out, and
    // aborts the decompression before reporting it.
    const auto interrupted = [&] {
        if (!AbortRequested)
            return false;
        jpeg_abort_decompress(&Info);
        ErrorText = UserInterruptText;
        return true;
    };
    if (interrupted())
        return failWith(TJPEGResult::UserInterrupt);
    while (Info.output_scanline < Info.output_height) {
        // The first decoded row is the top of the picture, the last row in memory.
        uint8_t* row = image.Bits.data() + std::size_t(height - 1 - Info.output_scanline) * stride;
        const bool packed = Mode == TJPEGOutputMode::SixteenColours;
        // Sixteen-colour rows are decoded one byte per pixel into PackRow and then packed with the
        // even pixel in the high nibble, so indexes 3 and 10 become 0x3A. Other modes decode
        // straight into the bitmap row.
        if (!Guarded(TJPEGSteps::ReadRow, packed ? PackRow.data() : row))
            return failWith(TJPEGResult::Failed);
        // Gray samples 0..255 are divided by 4 into indexes 0..63 of JPEGGrayTable, so 200 becomes
        // 50.
        if (packed)
            for (uint64_t x = 0; x < width; ++x)
                row[x / 2] |= uint8_t(x % 2 == 0 ? PackRow[x] << 4 : PackRow[x] & 0x0F);
        else if (Mode == TJPEGOutputMode::Gray)
            for (uint64_t x = 0; x < width; ++x)
                row[x] = uint8_t(row[x] / 4);
        if (interrupted())
            return failWith(TJPEGResult::UserInterrupt);
    }
    // Gray images get the fixed 64-entry table. Quantised ones copy libjpeg's colour map, whose
    // three rows are red, green and blue, as the RGB output space gives them.
    if (Mode == TJPEGOutputMode::Gray) {
        image.Colours = JPEGGrayTable();
    } else if (Mode != TJPEGOutputMode::TrueColour) {
        image.Colours.resize(std::size_t(std::max(Info.actual_number_of_colors, 0)));
        for (std::size_t i = 0; i < image.Colours.size(); ++i)
            image.Colours[i] = ColorTriple(Info.colormap[0][i], Info.colormap[1][i], Info.colormap[2][i]);
    }
    if (!Guarded(TJPEGSteps::Finish, nullptr))
        return failWith(TJPEGResult::Failed);
    return TJPEGResult::Ok;
}

// ------------------------------------------------- TJPEGStreamDecompressor

TJPEGStreamDecompressor::TJPEGStreamDecompressor(std::size_t bufferSize)
    : Buffer(std::max<std::size_t>(bufferSize, 1)) {
    // The first decompressor made while the slot is empty becomes the shared default; the buffer
    // holds at least one byte.
    if (!DefaultSlot)
        DefaultSlot = this;
}

// The slot is emptied only when the default itself is destroyed.
TJPEGStreamDecompressor::~TJPEGStreamDecompressor() {
    if (DefaultSlot == this)
        DefaultSlot = nullptr;
}

TJPEGStreamDecompressor* TJPEGStreamDecompressor::Default() {
    return DefaultSlot;
}

// Each overload keeps exactly one source and reads the header at once.
TJPEGResult TJPEGStreamDecompressor::SetStream(TStream& stream) {
    Stream = &stream;
    StdStream = nullptr;
    return Start();
}

TJPEGResult TJPEGStreamDecompressor::SetStream(std::istream& stream) {
    Stream = nullptr;
    StdStream = &stream;
    return Start();
}

// BytesTaken is reset so that an empty stream can be told apart from one that ended early. After a
// failed header, the stream is not kept.
TJPEGResult TJPEGStreamDecompressor::Start() {
    BytesTaken = 0;
    const TJPEGResult result = ReadHeader();
    if (result != TJPEGResult::Ok)
        ClearStream();
    return result;
}

void TJPEGStreamDecompressor::ClearStream() {
    Stream = nullptr;
    StdStream = nullptr;
    Source.bytes_in_buffer = 0;
    Source.next_input_byte = nullptr;
}

// Refused while unread bytes remain, since next_input_byte points into the buffer that assign
// would replace.
bool TJPEGStreamDecompressor::SetBufferSize(std::size_t size) {
    if (Source.bytes_in_buffer > 0) {
        ErrorText = BufferInUseText;
        return false;
    }
    Buffer.assign(std::max<std::size_t>(size, 1), 0);
    return true;
}

// Returns how many bytes arrived, or 0 at the end. A TStream is asked for no more than it has left
// and reads all or nothing; an istream may return a short count at its end.
std::size_t TJPEGStreamDecompressor::ReadSome(uint8_t* buffer, std::size_t count) {
    if (Stream) {
        const std::size_t n = std::size_t(std::min<uint64_t>(count, Stream->Remaining()));
        return n > 0 && Stream->Read(buffer, n) ? n : 0;
    }
    if (StdStream && StdStream->good()) {
        StdStream->read(reinterpret_cast<char*>(buffer), std::streamsize(count));
        return std::size_t(std::max<std::streamsize>(StdStream->gcount(), 0));
    }
    return 0;
}

// Moves forward without reading; a TStream stops at its end.
void TJPEGStreamDecompressor::SeekForward(uint64_t count) {
    if (Stream) {
        const uint64_t position = Stream->Position();
        (void)Stream->Seek(position + std::min(count, Stream->Remaining()));
    } else if (StdStream && StdStream->good()) {
        StdStream->seekg(std::streamoff(count), std::ios::cur);
        // A failed seek is turned into a plain end of file, so ReadSome, which needs good(),
        // returns 0 from then on.
        if (!StdStream->good()) {
            // Past the end: whatever follows reads as end of input.
            StdStream->clear();
            StdStream->seekg(0, std::ios::end);
            StdStream->setstate(std::ios::eofbit);
        }
    }
}

// Refills the buffer for libjpeg. When nothing comes and no byte was ever read, the stream is
// empty and ErrorExit leaves through Fail. Otherwise a warning is emitted and the EndOfImage bytes
// are supplied in place of data.
bool TJPEGStreamDecompressor::FillInputBuffer() {
    const std::size_t n = ReadSome(Buffer.data(), Buffer.size());
    if (n == 0) {
        if (BytesTaken == 0) {
            Info.err->msg_code = JERR_INPUT_EMPTY;
            ErrorExit();
        }
        // A file cut short still shows what it holds: an end-of-image marker
        // lets libjpeg finish with the rows it has.
        Info.err->msg_code = JWRN_JPEG_EOF;
        EmitMessage(-1);
        Source.next_input_byte = EndOfImage;
        Source.bytes_in_buffer = sizeof EndOfImage;
        // InsertedEnd tells NextMarkerByte and SkipInputData that the input has run out.
        InsertedEnd = true;
        return true;
    }
    BytesTaken += n;
    Source.next_input_byte = Buffer.data();
    Source.bytes_in_buffer = n;
    return true;
}

// Skips inside the buffer when it can; otherwise the stream moves on by the rest. With 100 bytes
// buffered and 300 to skip, it seeks 200 forward. The buffer is left empty, so the next read
// refills it.
void TJPEGStreamDecompressor::SkipInputData(long count) {
    if (count <= 0)
        return;
    if (std::size_t(count) > Source.bytes_in_buffer) {
        const uint64_t beyond = uint64_t(count) - Source.bytes_in_buffer;
        if (!InsertedEnd)
            SeekForward(beyond);
        BytesTaken += beyond;
        Source.bytes_in_buffer = 0;
        Source.next_input_byte = Buffer.data();
    } else {
        Source.next_input_byte += count;
        Source.bytes_in_buffer -= std::size_t(count);
    }
}

// ---------------------------------------------------------------- TJPEGBitmap

TJPEGResult TJPEGBitmap::LoadFromStream(TStream& stream) {
    // Decodes a stream into Picture with the shared decompressor, or with a temporary one if there
    // is none, and reports its stages through OnProgress.
    Picture = TJPEGDecodedImage();
    ErrorText.clear();
    FullWidth = FullHeight = 0;
    std::unique_ptr<TJPEGStreamDecompressor> temporary;
    TJPEGStreamDecompressor* decompressor = TJPEGStreamDecompressor::Default();
    if (!decompressor) {
        temporary = std::make_unique<TJPEGStreamDecompressor>();
        decompressor = temporary.get();
    }
    const auto report = [this](const char* stage, int percent) {
        if (OnProgress)
            OnProgress(QString::fromLatin1(stage), percent);
    };
    report("Opening JPEG Image", 0);
    // The shared decompressor keeps its own settings and hook for its other users.
    const TProgressCallback savedProgress = decompressor->OnProgress;
    const bool savedGray = decompressor->GrayscaleOutput;
    const int savedScale = decompressor->ScaleDenominator;
    // The hook reports a percentage and asks OnContinue whether to go on; with no OnContinue, it
    // goes on. It captures report by reference, which lives until this function returns, and it is
    // replaced before then.
    decompressor->OnProgress = [this, &report](float fraction) {
        report("Decompressing Image", int(Round(fraction * 100.0L)));
        return !OnContinue || OnContinue(fraction);
    };
    decompressor->GrayscaleOutput = GrayscaleOutput;
    decompressor->ScaleDenominator = ScaleDenominator;
    TJPEGResult result = decompressor->SetStream(stream);
    if (result == TJPEGResult::Ok) {
        // FullWidth and FullHeight are the size in the header; Picture may be smaller when
        // ScaleDenominator is above 1.
        FullWidth = decompressor->ImageWidth();
        FullHeight = decompressor->ImageHeight();
        result = decompressor->Decompress(Picture);
    }
    if (result == TJPEGResult::Ok)
        report("Decompression completed", 100);
    else
        ErrorText = decompressor->ErrorMessage();
    decompressor->OnProgress = savedProgress;
    decompressor->GrayscaleOutput = savedGray;
    decompressor->ScaleDenominator = savedScale;
    // The decompressor drops its pointer to the caller's stream.
    decompressor->ClearStream();
    return result;
}

TJPEGResult TJPEGBitmap::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Picture = TJPEGDecodedImage();
        ErrorText = file.errorString().toStdString();
        return TJPEGResult::Failed;
    }
    // A preview reads the whole file once; the stream then needs no file handle.
    const QByteArray bytes = file.readAll();
    TMemoryStream stream(bytes.constData(), std::size_t(bytes.size()));
    return LoadFromStream(stream);
}

// True colour rows go into a BGR888 image, the same byte order the decoder asked libjpeg for.
// Indexed pictures go into an 8-bit image with one byte per pixel, and 4-bit ones are unpacked
// high nibble first.
QImage TJPEGBitmap::ToImage() const {
    const TJPEGDecodedImage& p = Picture;
    if (p.Width <= 0 || p.Height <= 0)
        return {};
    if (p.BitCount == 24) {
        QImage image(p.Width, p.Height, QImage::Format_BGR888);
        for (int32_t y = 0; y < p.Height; ++y)
            std::copy_n(p.Row(y), std::size_t(p.Width) * 3, image.scanLine(y));
        return image;
    }
    QImage image(p.Width, p.Height, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const TColorTriple& c : p.Colours)
        table.append(qRgb(c.R, c.G, c.B));
    // The colour table is padded with zero entries to 16 or 256, so any index in the data has an
    // entry; the 64 gray levels are padded to 256.
    table.resize(std::max<qsizetype>(table.size(), p.BitCount == 4 ? 16 : 256));
    image.setColorTable(table);
    for (int32_t y = 0; y < p.Height; ++y) {
        const uint8_t* source = p.Row(y);
        uint8_t* target = image.scanLine(y);
        for (int32_t x = 0; x < p.Width; ++x)
            target[x] =
                p.BitCount == 4 ? uint8_t(x % 2 == 0 ? source[x / 2] >> 4 : source[x / 2] & 0x0F) : source[x];
    }
    return image;
}

// A case-insensitive check for the two extensions only.
bool IsJPEGFileName(const QString& fileName) {
    const QString lower = fileName.toLower();
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
}
