// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small decoder over libjpeg that turns a JPEG stream into a device-
// independent bitmap for the file dialogs' picture preview. Opening images
// for editing goes through the image library, never through this.
//
// libjpeg reports fatal errors by calling back into us; we leave its frames
// with longjmp, so every libjpeg call is made from a short guarded step whose
// locals are trivially destructible, and no failure ever leaves as an
// exception: each entry point returns a result code and keeps the message.

#include "engine/Stream.h"
#include "engine/Types.h"

#include <QImage>
#include <QString>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

enum class TJPEGResult : int32_t {
    Ok = 0,
    Failed,        // libjpeg's own message, or one of ours, is in ErrorMessage()
    UserInterrupt, // the progress callback asked to stop
    NoStream,
    GrayscaleButColour,
    TooLarge,
};

// The output of one decode: a bottom-up DIB with rows padded to 4 bytes.
struct TJPEGDecodedImage {
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitCount = 0;             // 24, 8 or 4
    uint32_t Stride = 0;               // bytes per row, a multiple of 4
    std::vector<TColorTriple> Colours; // the colour table of the 8- and 4-bit modes
    std::vector<uint8_t> Bits;         // memory row 0 is the bottom of the picture
    const uint8_t* Row(int32_t y) const { return Bits.data() + std::size_t(Height - 1 - y) * Stride; }
};

// 64 gray levels along a quarter sine, so that the gray preview keeps
// its shadows apart while reaching full white well before the last entry.
const std::vector<TColorTriple>& JPEGGrayTable();

class TJPEGBase {
public:
    TJPEGBase();
    virtual ~TJPEGBase();
    TJPEGBase(const TJPEGBase&) = delete;
    TJPEGBase& operator=(const TJPEGBase&) = delete;

    // Called with the fraction done; answering false stops the decode.
    TProgressCallback OnProgress;
    // Warnings and trace messages of libjpeg.
    std::function<void(const std::string&)> OnMessage;
    int TraceLevel = 0;

    const std::string& ErrorMessage() const { return ErrorText; }
    long WarningCount() const { return ErrorManager.num_warnings; }
    // Asks the running decode to stop: inside the progress callback only the
    // flag is set and the row loop honours it; outside it libjpeg is aborted.
    void RequestAbort();

protected:
    virtual j_common_ptr Context() = 0;
    void AttachContext();
    [[noreturn]] virtual void ErrorExit();
    virtual void EmitMessage(int level);
    virtual void Progress();
    virtual void Abort();
    [[noreturn]] void Fail(const char* message);

    // Runs step with a landing place for libjpeg's fatal errors; false when
    // the step failed, with the message in ErrorText.
    bool Guarded(void (*step)(TJPEGBase&, void*), void* data);

    jpeg_error_mgr ErrorManager{};
    jpeg_progress_mgr ProgressManager{};
    std::string ErrorText;
    bool InsideProgressEvent = false;
    bool AbortRequested = false;

private:
    std::jmp_buf* Landing = nullptr;
    static void ErrorExitThunk(j_common_ptr context);
    static void EmitMessageThunk(j_common_ptr context, int level);
    static void ProgressThunk(j_common_ptr context);
};

enum class TJPEGOutputMode { TrueColour, Palette, SixteenColours, Gray };

class TJPEGDecompressor : public TJPEGBase {
public:
    TJPEGDecompressor();
    ~TJPEGDecompressor() override;

    bool GrayscaleOutput = false;
    int32_t DesiredColors = 64;
    J_DCT_METHOD DCTMethod = JDCT_ISLOW;
    bool FancyUpsampling = true;
    bool BlockSmoothing = true;
    bool TwoPassQuantize = true;
    J_DITHER_MODE DitherMode = JDITHER_FS;
    // Colour output other than true colour, for screens with a palette.
    TJPEGOutputMode PreferredMode = TJPEGOutputMode::TrueColour;
    // Decode at 1/ScaleDenominator of the size (1, 2, 4 or 8): a preview of
    // a large photograph needs a fraction of the work.
    int ScaleDenominator = 1;
    // The most bytes a decode may take, so that a hostile header cannot
    // make us reserve gigabytes.
    uint64_t MemoryLimit = uint64_t(512) << 20;

    // The text of each COM marker; a marker with no text delivers nothing.
    std::function<void(const std::string&)> OnComment;
    // APP1 to APP13 and APP15: the marker number and its data.
    std::function<void(int, const std::vector<uint8_t>&)> OnAppMarker;

    // Valid after a successful header read.
    int32_t ImageWidth() const { return int32_t(Info.image_width); }
    int32_t ImageHeight() const { return int32_t(Info.image_height); }
    bool IsGrayscale() const { return Info.jpeg_color_space == JCS_GRAYSCALE; }

    // Decodes the image whose header was read into image.
    [[nodiscard]] TJPEGResult Decompress(TJPEGDecodedImage& image);

protected:
    j_common_ptr Context() override { return reinterpret_cast<j_common_ptr>(&Info); }
    void Abort() override;
    virtual void InitSource() {}
    virtual bool FillInputBuffer() = 0;
    virtual void SkipInputData(long count) = 0;
    virtual bool ResyncToRestart(int desired);
    virtual void TermSource() {}
    virtual void CommentReceived(const std::string& text);
    [[nodiscard]] TJPEGResult ReadHeader();
    virtual TJPEGOutputMode ChooseMode() const;

    jpeg_decompress_struct Info{};
    jpeg_source_mgr Source{};
    bool HeaderRead = false;
    bool Usable = false;
    // Set once a refill found the input exhausted and supplied an end-of-image marker.
    bool InsertedEnd = false;

private:
    int NextMarkerByte();
    int MarkerLength();
    static boolean CommentThunk(j_decompress_ptr context);
    static boolean AppMarkerThunk(j_decompress_ptr context);
    friend struct TJPEGSteps;
    // The marker's bytes land here before any callback sees them, so that a
    // libjpeg error in mid-marker leaves no half-built object behind.
    std::vector<uint8_t> MarkerData;
    TJPEGDecodedImage* Target = nullptr;
    std::vector<uint8_t> PackRow;
    TJPEGOutputMode Mode = TJPEGOutputMode::TrueColour;
};

// Reads from a TStream or a std::istream through its own input buffer.
class TJPEGStreamDecompressor : public TJPEGDecompressor {
public:
    explicit TJPEGStreamDecompressor(std::size_t bufferSize = 4096);
    ~TJPEGStreamDecompressor() override;

    // Remember the stream and read the header at once; on failure the stream
    // is forgotten.
    [[nodiscard]] TJPEGResult SetStream(TStream& stream);
    [[nodiscard]] TJPEGResult SetStream(std::istream& stream);
    void ClearStream();
    // Refused while the buffer still holds unread input.
    [[nodiscard]] bool SetBufferSize(std::size_t size);
    std::size_t BufferSize() const { return Buffer.size(); }

    // The process-wide decompressor that bitmaps use when there is one: the
    // first one made, until it is destroyed.
    static TJPEGStreamDecompressor* Default();

protected:
    bool FillInputBuffer() override;
    void SkipInputData(long count) override;

private:
    std::size_t ReadSome(uint8_t* buffer, std::size_t count);
    void SeekForward(uint64_t count);
    TJPEGResult Start();

    TStream* Stream = nullptr;
    std::istream* StdStream = nullptr;
    std::vector<uint8_t> Buffer;
    uint64_t BytesTaken = 0;
    uint8_t EndOfImage[2] = {0xFF, 0xD9};
};

// A picture that loads itself from a JPEG stream.
class TJPEGBitmap {
public:
    // Stage texts with the percentage.
    std::function<void(const QString& stage, int percent)> OnProgress;
    // Answered false, the load stops with UserInterrupt.
    TProgressCallback OnContinue;
    bool GrayscaleOutput = false;
    int ScaleDenominator = 1;

    [[nodiscard]] TJPEGResult LoadFromStream(TStream& stream);
    [[nodiscard]] TJPEGResult LoadFromFile(const QString& fileName);
    const TJPEGDecodedImage& Decoded() const { return Picture; }
    const std::string& ErrorMessage() const { return ErrorText; }
    // The image size before any scaling, as the file states it.
    int32_t ImageWidth() const { return FullWidth; }
    int32_t ImageHeight() const { return FullHeight; }
    QImage ToImage() const;

private:
    TJPEGDecodedImage Picture;
    std::string ErrorText;
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;
};

// Whether the name ends in .jpg or .jpeg, in any case.
bool IsJPEGFileName(const QString& fileName);
