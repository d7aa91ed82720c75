// SPDX-License-Identifier: GPL-3.0-or-later
// Correcting pictures from the command line: what the options mean, where
// results go, a batch with a damaged picture in it, a preset's correction
// repeated exactly, and the program itself run without a display.

#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "engine/TestImages.h"
#include "imageio/ImageIO.h"
#include "engine/CorrectImage.h"
#include "engine/Lists.h"
#include "mainwin/CorrectionBuilder.h"
#include "mainwin/GoOnQuestions.h"
#include "mainwin/PresetFile.h"
#include "platform/StoredSaveOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// The process's environment, copied by the spawn test with the display variables left out.
extern char** environ;

namespace {

using testimages::Pixel;
using testimages::SetPixel;

// A scene under a warm cast: a gradient whose brightest pixel is yellowish
// and darkest is reddish, which "Correct image" makes neutral.
std::unique_ptr<TDIBImage> CastPicture() {
    // The value runs along the diagonal: at (0,0) v is 30, giving 18, 27 and 50; at (95,63) it is
    // 30 + 158*180/160 = 207, giving 124, 186 and 227. The brightest pixel therefore has a spread
    // of 103.
    auto image = testimages::Blank(96, 64);
    for (int32_t y = 0; y < image->Height(); ++y)
        for (int32_t x = 0; x < image->Width(); ++x) {
            const int v = 30 + (x + y) * 180 / (96 + 64);
            SetPixel(*image, x, y, TColorTriple{uint8_t(v * 6 / 10), uint8_t(v * 9 / 10), uint8_t(std::min(255, v + 20))});
        }
    return image;
}

// Writes through the program's own export with default options, apart from the JPEG quality; true
// only when the export reports ImageIOOk.
bool Save(const TDIBImage& image, const QString& path, int jpegQuality = 0) {
    TExportOptions options;
    options.JPEGQualityPercent = jpegQuality;
    return ExportFile(image, path, {}, options) == ImageIOOk;
}

// Null on any import failure, so callers assert on the pointer before they read pixels.
std::unique_ptr<TDIBImage> Load(const QString& path) {
    auto image = std::make_unique<TDIBImage>();
    if (ImportFile(*image, path, {}) != ImageIOOk)
        return nullptr;
    return image;
}

// A preset file with a fresh installation's parameters, and a correction
// when given; the batch then never reads the user's settings.
QString WritePreset(const QDir& folder, const TRepeatSlot* correction = nullptr,
                    const TConfigSettings& settings = DefaultConfigSettings({})) {
    // The preset always goes to the same name in the folder, so a later call replaces an earlier
    // one; the repeat test relies on this when it swaps in a preset that has no correction.
    const QString path = folder.filePath(QStringLiteral("preset.hbp"));
    TPaletteList collection;
    EXPECT_EQ(SavePresetFile(QFile::encodeName(path).toStdString(), settings, collection, correction),
              TPresetResult::Done);
    return path;
}

// "Correct image" as the program runs it on a picture just opened: its own
// points measured, the extremes found, the background question answered.
std::unique_ptr<TDIBImage> CorrectedAsTheProgramDoes(const TDIBImage& picture, TConfigSettings settings,
                                                     TBackgroundAnswer answer) {
    // Works on a copy, so the caller's picture stays untouched for the next call. The black and
    // white points are measured before the parameters are built, and the correction is then
    // applied in place, with the same image as source and target.
    TGoOnQuestions answers(answer);
    auto image = std::make_unique<TDIBImage>();
    EXPECT_TRUE(image->CreateLike(picture));
    // The copy relies on CreateLike giving the copy the same layout, and so the same ImageSize, as
    // the picture.
    std::memcpy(image->Bits, picture.Bits, picture.ImageSize());
    image->ComputeBlackWhitePoints();
    TRefRegionList regions, areas;
    TToneTableList tables;
    CorrectionParams params;
    params.AutoCorrection = true;
    params.ToneTables = &tables;
    EXPECT_EQ(BuildCorrectionParams({image.get(), &regions, &areas, &settings}, answers, params), TBuildResult::Built);
    EXPECT_TRUE(CorrectImage(*image, *image, params, {}));
    return image;
}

// Runs a batch with its messages caught.
struct TBatchOutcome {
    int Status = -1;
    QString Messages;
};

TBatchOutcome RunCaught(const TBatchOptions& options) {
    // The batch writes its messages to a temporary stream. The stream is rewound and read in
    // 512-byte pieces until fread returns 0, then decoded as local 8-bit text.
    std::FILE* messages = std::tmpfile();
    TBatchOutcome outcome;
    outcome.Status = RunBatch(options, QStringLiteral("huebrook"), messages);
    std::rewind(messages);
    QByteArray text;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), messages)) > 0;)
        text.append(buffer, qsizetype(n));
    std::fclose(messages);
    outcome.Messages = QString::fromLocal8Bit(text);
    return outcome;
}

// The spread of a pixel's channels: a neutral gray has none.
int Spread(TColorTriple c) {
    return std::max({c.B, c.G, c.R}) - std::min({c.B, c.G, c.R});
}

} // namespace

// Both "--quality=85" and "-j 2" forms are accepted. An empty --suffix value is kept as an empty
// suffix, the output folder is resolved against the working folder, the format name comes back in
// lower case, and after "--" a name starting with a dash is a picture.
TEST(BatchOptions, ReadsOptionsAndRefusesMistakes) {
    const QString here = QStringLiteral("/work");
    const TBatchArguments good = ParseBatchArguments(
        {"--quality=85", "-j", "2", "--suffix", "", "-o", "out", "--format", "PNG", "--background", "usual",
         "--overwrite", "-q", "a.jpg", "--", "-dash.jpg"},
        here);
    ASSERT_EQ(good.Action, TBatchArguments::TAction::Run) << good.Error.toStdString();
    const TBatchOptions& o = good.Options;
    EXPECT_EQ(o.JPEGQuality, 85);
    EXPECT_EQ(o.Jobs, 2);
    EXPECT_EQ(o.Suffix, QString());
    EXPECT_EQ(o.OutputFolder, QStringLiteral("/work/out"));
    EXPECT_EQ(o.Format, QStringLiteral("png"));
    EXPECT_EQ(o.Background, TBackgroundAnswer::Usual);
    EXPECT_TRUE(o.Overwrite && o.Quiet);
    EXPECT_EQ(o.Inputs, QStringList({"/work/a.jpg", "/work/-dash.jpg"}));

    // Each faulty command line must fail, with an error text that contains the given fragment; a
    // wrong value and a missing value are told apart by these texts.
    const struct {
        QStringList Arguments;
        const char* Error;
    } mistakes[] = {
        {{"--frobnicate", "a.jpg"}, "unknown option"},
        {{"a.jpg", "--quality"}, "needs a value"},
        {{"--quality", "0", "a.jpg"}, "1 to 100"},
        {{"--quality", "high", "a.jpg"}, "1 to 100"},
        {{"--jobs", "-3", "a.jpg"}, "jobs"},
        {{"--format", "gif", "a.jpg"}, "unknown format"},
        {{"--background", "blue", "a.jpg"}, "special or usual"},
        {{"--repeat", "a.jpg"}, "needs a preset"},
        {{"--overwrite=yes", "a.jpg"}, "takes no value"},
        {{"--suffix", "x/y", "a.jpg"}, "cannot hold"},
        {{"--quiet"}, "no pictures"},
    };
    for (const auto& m : mistakes) {
        const TBatchArguments parsed = ParseBatchArguments(m.Arguments, here);
        EXPECT_EQ(parsed.Action, TBatchArguments::TAction::Fail) << m.Error;
        EXPECT_TRUE(parsed.Error.contains(QLatin1String(m.Error))) << parsed.Error.toStdString();
    }
    // --help wins even after a picture name.
    EXPECT_EQ(ParseBatchArguments({"a.jpg", "--help"}, here).Action, TBatchArguments::TAction::ShowHelp);

    // --help describes every option.
    const QString help = BatchHelp(QStringLiteral("huebrook"));
    for (const char* option : {"--preset", "--repeat", "--output-folder", "--suffix", "--format", "--quality",
                               "--overwrite", "--background", "--jobs", "--quiet"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

// Where results go, and which pictures are refused before anything is read.
TEST(BatchRun, PlansResultsWithoutReplacingFiles) {
    // Nothing is corrected here; PlanBatch only works out each picture's result name or the reason
    // it is refused.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir dir(scratch.path());
    // Opening a QFile for writing creates the empty file, which is closed when the temporary is
    // destroyed. taken-corrected.jpg blocks taken.jpg's result, and b.png serves the in-place
    // cases.
    QFile(dir.filePath("taken-corrected.jpg")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("b.png")).open(QIODevice::WriteOnly);
    const QString out = dir.filePath("out");

    // Builds default options, lets the case adjust them, and plans pictures named inside the
    // scratch folder.
    const auto plan = [&](const QStringList& names, auto setUp) {
        TBatchOptions options;
        setUp(options);
        QStringList pictures;
        for (const QString& name : names)
            pictures << dir.filePath(name);
        return PlanBatch(pictures, options);
    };
    // By default the result lies beside the picture, with "-corrected" placed before the last
    // extension and that extension's case kept: c.final.TIF gives c.final-corrected.TIF.
    const auto beside = plan({"a.jpg", "taken.jpg", "c.final.TIF"}, [](TBatchOptions&) {});
    EXPECT_EQ(beside[0].Result, dir.filePath("a-corrected.jpg"));
    EXPECT_TRUE(beside[0].Refusal.isEmpty());
    EXPECT_TRUE(beside[1].Refusal.contains("already exists"));
    EXPECT_EQ(beside[2].Result, dir.filePath("c.final-corrected.TIF"));

    // With an output folder the result keeps the bare name, and the format replaces the extension.
    // sub/a.jpg would also become out/a.png, the first picture's result, so it is refused. b.jpg's
    // result lies in out, so the b.png beside it is no obstacle.
    const auto intoFolder = plan({"a.jpg", "sub/a.jpg", "b.jpg"}, [&](TBatchOptions& o) {
        o.OutputFolder = out;
        o.Format = "png";
    });
    EXPECT_EQ(intoFolder[0].Result, QDir(out).filePath("a.png"));
    EXPECT_TRUE(intoFolder[1].Refusal.contains("another picture's"));
    EXPECT_TRUE(intoFolder[2].Refusal.isEmpty());

    // The original itself is replaced only when asked.
    const auto inPlace = plan({"b.png"}, [](TBatchOptions& o) { o.Suffix = QString(); });
    EXPECT_TRUE(inPlace[0].Refusal.contains("replace it"));
    const auto allowed = plan({"b.png"}, [](TBatchOptions& o) {
        o.Suffix = QString();
        o.Overwrite = true;
    });
    EXPECT_TRUE(allowed[0].Refusal.isEmpty());
}

// A folder of three pictures, one of them damaged: the two good ones are
// corrected (their cast gone, the original's JPEG quality kept), the third is
// named in a message, and the batch says that something failed.
TEST(BatchRun, DoesTheGoodPicturesAndNamesTheDamagedOne) {
    // three.jpg is cut to 300 bytes, so it cannot be read as a whole picture.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir dir(scratch.path());
    ASSERT_TRUE(dir.mkdir("photos"));
    const QDir photos(dir.filePath("photos"));
    const auto picture = CastPicture();
    // Saved at quality 70, which the corrected file must report again, as checked further down.
    ASSERT_TRUE(Save(*picture, photos.filePath("one.jpg"), 70));
    ASSERT_TRUE(Save(*picture, photos.filePath("two.png")));
    ASSERT_TRUE(Save(*picture, photos.filePath("three.jpg")));
    QFile damaged(photos.filePath("three.jpg"));
    ASSERT_TRUE(damaged.resize(300));

    TBatchOptions options;
    options.PresetFile = WritePreset(dir);
    // The input is the folder itself, so the batch finds the three pictures on its own.
    options.Inputs = {photos.path()};
    options.OutputFolder = dir.filePath("done");
    options.Jobs = 2;
    const TBatchOutcome outcome = RunCaught(options);
    // The damaged picture is named by its full path, and a picture that succeeded is not named at
    // all.
    EXPECT_EQ(outcome.Status, BatchSomeFailed);
    EXPECT_TRUE(outcome.Messages.contains(photos.filePath("three.jpg"))) << outcome.Messages.toStdString();
    EXPECT_TRUE(outcome.Messages.contains("2 of 3 pictures corrected, 1 failed"));
    EXPECT_FALSE(outcome.Messages.contains("one.jpg"));

    // With an output folder the results keep their names, so the failed picture leaves nothing
    // behind.
    const QDir done(options.OutputFolder);
    EXPECT_FALSE(done.exists("three.jpg"));
    for (const char* name : {"one.jpg", "two.png"}) {
        SCOPED_TRACE(name);
        const auto result = Load(done.filePath(name));
        ASSERT_TRUE(result);
        result->ComputeBlackWhitePoints();
        picture->ComputeBlackWhitePoints();
        // The cast is there before the correction and gone after it: the original's white point
        // spread is above 40 (103 by the CastPicture numbers), and the result's is at most 6.
        EXPECT_GT(Spread(picture->WhitePoint), 40);
        EXPECT_LE(Spread(result->WhitePoint), 6);
    }
    EXPECT_EQ(platform::ReadStoredSaveOptions(QFile::encodeName(done.filePath("one.jpg")).toStdString()).JPEGQuality,
              70);

    // Run again, nothing is replaced: every picture now fails.
    const TBatchOutcome again = RunCaught(options);
    EXPECT_EQ(again.Status, BatchSomeFailed);
    EXPECT_TRUE(again.Messages.contains("already exists"));
}

// A camera's picture comes out of the batch as out of the program: upright,
// with its camera data, and with its orientation saying so.
TEST(BatchRun, KeepsTheCamerasMetadataAndTurnsThePictureUpright) {
    // Stored 96 wide and 64 high; with orientation 6 the corrected picture must come out 64 wide
    // and 96 high, with its orientation set to 1 and the Make entry kept.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir dir(scratch.path());
    const QString original = dir.filePath("camera.jpg");
    ASSERT_TRUE(Save(*CastPicture(), original)); // 96 x 64 as stored
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(original).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Quillfen";
        exif["Exif.Image.Orientation"] = uint16_t(6); // turn a quarter clockwise to view
        image->setExifData(exif);
        image->writeMetadata();
    }
    TBatchOptions options;
    options.PresetFile = WritePreset(dir);
    options.Inputs = {original};
    // No output folder, so the result lies beside the original as camera-corrected.jpg.
    ASSERT_EQ(RunCaught(options).Status, BatchAllDone);

    const QString result = dir.filePath("camera-corrected.jpg");
    const auto picture = Load(result);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 64);
    EXPECT_EQ(picture->Height(), 96);
    Exiv2::Image::AutoPtr saved = Exiv2::ImageFactory::open(QFile::encodeName(result).toStdString());
    saved->readMetadata();
    const Exiv2::ExifData& exif = saved->exifData();
    ASSERT_NE(exif.findKey(Exiv2::ExifKey("Exif.Image.Make")), exif.end());
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Make"))->toString(), "Quillfen");
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"))->toLong(), 1);
}

// The batch corrects exactly as the program does, whether or not the
// settings read the picture's own points, and with either background answer.
TEST(BatchRun, CorrectsAsTheProgramDoes) {
    // Four runs: WhiteSheet and BlackPaint both on or both off, each with both background answers.
    // Each batch result must match a direct correction pixel for pixel.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir dir(scratch.path());
    // A strong blue cast, so that the background question comes up.
    auto picture = testimages::Blank(64, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            SetPixel(*picture, x, y, TColorTriple{uint8_t(120 + x * 2), uint8_t(40 + y), uint8_t(20 + x / 2)});
    ASSERT_TRUE(Save(*picture, dir.filePath("cast.bmp")));

    for (const bool sheetAndPaint : {true, false}) {
        std::vector<std::vector<uint8_t>> byAnswer;
        for (const TBackgroundAnswer answer : {TBackgroundAnswer::Special, TBackgroundAnswer::Usual}) {
            SCOPED_TRACE(std::to_string(sheetAndPaint) + " " + std::to_string(int(answer)));
            TConfigSettings settings = DefaultConfigSettings({});
            settings.WhiteSheet = settings.BlackPaint = sheetAndPaint;
            settings.Gamma = 1.3f;
            TBatchOptions options;
            options.PresetFile = WritePreset(dir, nullptr, settings);
            options.Inputs = {dir.filePath("cast.bmp")};
            options.Background = answer;
            // All four runs write cast-corrected.bmp, so each later run must be allowed to replace
            // it.
            options.Overwrite = true;
            options.Quiet = true;
            ASSERT_EQ(RunCaught(options).Status, BatchAllDone);
            const auto result = Load(dir.filePath("cast-corrected.bmp"));
            ASSERT_TRUE(result);
            const auto expected = CorrectedAsTheProgramDoes(*picture, settings, answer);
            EXPECT_TRUE(testimages::SamePixels(*result, *expected));
            byAnswer.push_back(testimages::PixelBytes(*result));
        }
        // The picture does ask the question: the two answers differ.
        EXPECT_NE(byAnswer[0], byAnswer[1]);
    }
}

// --repeat applies the preset's tables exactly, whatever each picture holds.
TEST(BatchRun, RepeatsThePresetsCorrectionExactly) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir dir(scratch.path());
    // The tables invert the first channel, halve the second and keep the third, so {10, 100, 200}
    // must come out as {245, 50, 200} whatever the picture holds.
    TRepeatSlot correction;
    auto block = std::make_unique<TToneTableBlock>();
    for (int i = 0; i < 256; ++i) {
        block->Blue[std::size_t(i)] = uint8_t(255 - i);
        block->Green[std::size_t(i)] = uint8_t(i / 2);
        block->Red[std::size_t(i)] = uint8_t(i);
    }
    correction.Tables.Add(std::move(block));
    // The parameters point into the slot's own table list, so they refer to the table that was
    // just added.
    correction.Params.ToneTables = &correction.Tables;

    const auto picture = testimages::Random(40, 30, 7);
    ASSERT_TRUE(Save(*picture, dir.filePath("random.bmp")));
    TBatchOptions options;
    options.PresetFile = WritePreset(dir, &correction);
    options.Repeat = true;
    options.Quiet = true;
    options.Inputs = {dir.filePath("random.bmp")};
    const TBatchOutcome outcome = RunCaught(options);
    ASSERT_EQ(outcome.Status, BatchAllDone) << outcome.Messages.toStdString();
    // A quiet batch that succeeds prints nothing at all.
    EXPECT_TRUE(outcome.Messages.isEmpty());
    const auto result = Load(dir.filePath("random-corrected.bmp"));
    ASSERT_TRUE(result);
    for (int32_t y = 0; y < picture->Height(); ++y)
        for (int32_t x = 0; x < picture->Width(); ++x) {
            const TColorTriple in = Pixel(*picture, x, y), out = Pixel(*result, x, y);
            ASSERT_EQ(out.B, 255 - in.B);
            ASSERT_EQ(out.G, in.G / 2);
            ASSERT_EQ(out.R, in.R);
        }

    // A preset without a correction cannot be repeated; nothing is done.
    options.PresetFile = WritePreset(dir);
    options.Overwrite = true;
    const TBatchOutcome refused = RunCaught(options);
    EXPECT_EQ(refused.Status, BatchUsageError);
    EXPECT_TRUE(refused.Messages.contains("no correction to repeat"));
}

// The program itself, with no display at all: the batch needs none.
TEST(BatchRun, ProgramRunsWithoutADisplay) {
    // bad.jpg is an empty file, so the program must report it while still correcting good.jpg.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir dir(scratch.path());
    ASSERT_TRUE(Save(*CastPicture(), dir.filePath("good.jpg")));
    QFile(dir.filePath("bad.jpg")).open(QIODevice::WriteOnly);

    // The program's path comes from HUEBROOK_PROGRAM and is passed to posix_spawn as given, with
    // no search of PATH.
    const std::string program = HUEBROOK_PROGRAM;
    const std::string errors = dir.filePath("errors.txt").toStdString();
    const std::string preset = WritePreset(dir).toStdString();
    std::vector<std::string> arguments = {program, "--batch", "--preset", preset, dir.filePath("good.jpg").toStdString(),
                                          dir.filePath("bad.jpg").toStdString()};
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // An entry is dropped when it starts with one of the three prefixes (rfind at position 0 tests
    // for a prefix), so the program finds no display and no platform choice.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Standard error (descriptor 2) is sent to errors.txt in the scratch folder, so the messages
    // can be read afterwards.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The child must end normally, with the status for a batch in which something failed.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), BatchSomeFailed);
    QFile errorFile(QString::fromStdString(errors));
    ASSERT_TRUE(errorFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(errorFile.readAll());
    EXPECT_TRUE(text.contains(dir.filePath("bad.jpg"))) << text.toStdString();
    EXPECT_TRUE(dir.exists("good-corrected.jpg"));
    EXPECT_FALSE(dir.exists("bad-corrected.jpg"));
}
