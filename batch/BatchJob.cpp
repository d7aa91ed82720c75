// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/BatchJob.h"

#include "engine/CorrectImage.h"
#include "engine/Lists.h"
#include "imageio/ImageFiles.h"
#include "imageio/ImageIO.h"
#include "imageio/SavedMetadata.h"
#include "imageio/StoredPicture.h"
#include "mainwin/CorrectionBuilder.h"
#include "platform/StoredSaveOptions.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// How much of a picture's time each step takes, roughly, for the progress line.
constexpr float OpenShare = 0.55f;
constexpr float CorrectShare = 0.15f;

// Nobody is there to answer: regions cannot be drawn, so only the
// background question can come up, and the command line answered it.
class TBatchQuestions : public TCorrectionQuestions {
public:
    explicit TBatchQuestions(TBackgroundAnswer answer) : Answer(answer) {}
    void InformAreasNotUsed() override {}
    bool ConfirmBlackNearWhite() override { return true; }
    bool ConfirmRegionColorMoved() override { return true; }
    TBackgroundAnswer AskBackground(TConfigSettings&) override { return Answer; }

private:
    TBackgroundAnswer Answer;
};

// The part [start, start + share) of the picture's progress.
TProgressCallback Stage(const TProgressCallback& progress, float start, float share) {
    return [&progress, start, share](float fraction) { return ContinueAfter(progress, start + fraction * share); };
}

TBatchFileResult Failed(const QString& message) {
    return TBatchFileResult{false, message};
}

TBatchFileResult FailedWith(int32_t code) {
    return Failed(code == ImageIOCancelled ? QStringLiteral("stopped") : BatchIOErrorText(code));
}

// The result is saved in its own format with the options the original was
// stored with when it has that format too, and otherwise with the program's.
TExportOptions SaveOptionsFor(const QString& original, const QString& result, const TBatchRecipe& recipe) {
    TExportOptions options = StoredExportOptions(recipe.SaveSettings);
    options.JPEGQualityPercent = recipe.JPEGQuality;
    const TImageFileFormat format = FileFormatOf(result);
    if (format != FileFormatOf(original))
        return options;
    const platform::TStoredSaveOptions stored =
        platform::ReadStoredSaveOptions(QFile::encodeName(original).toStdString());
    switch (format) {
    case TImageFileFormat::Jpeg:
        if (options.JPEGQualityPercent == 0)
            options.JPEGQualityPercent = stored.JPEGQuality;
        break;
    case TImageFileFormat::Png:
        options.PNGInterlaced = stored.PNGInterlaced;
        break;
    case TImageFileFormat::Tiff:
        // PackBits is the one compression this program writes.
        options.TIFFCompression = stored.TIFFCompressed ? 1 : 0;
        break;
    default:
        break;
    }
    return options;
}

bool BuildAutomaticCorrection(const TDIBImage& image, const TBatchRecipe& recipe, TRepeatSlot& slot) {
    TConfigSettings settings = recipe.Settings;
    TRefRegionList regions;
    TRefRegionList areas;
    slot.Params.UseMask = false;
    slot.Params.AutoCorrection = true;
    slot.Params.ToneTables = &slot.Tables;
    TBatchQuestions questions(recipe.Background);
    const TCorrectionInputs inputs{&image, &regions, &areas, &settings};
    return BuildCorrectionParams(inputs, questions, slot.Params) == TBuildResult::Built;
}

} // namespace

QString BatchIOErrorText(int32_t code) {
    switch (code) {
    case ImageIOAbandoned:
    case ImageIOCancelled:
        return QStringLiteral("stopped");
    case ImageIOCannotOpen:
        return QStringLiteral("cannot be opened");
    case ImageIOReadError:
        return QStringLiteral("cannot be read, or ends before its picture does");
    case ImageIONotThisFormat:
        return QStringLiteral("is not a picture of the format its name says");
    case ImageIOUnsupportedVariant:
        return QStringLiteral("uses a kind of its format that cannot be read");
    case ImageIONoMemory:
        return QStringLiteral("is too large for the memory available");
    case ImageIOCannotCreate:
        return QStringLiteral("its result cannot be created");
    case ImageIOWriteError:
        return QStringLiteral("its result cannot be written");
    case ImageIOCannotStore:
        return QStringLiteral("its result cannot be stored in that format");
    case ImageIODamagedData:
        return QStringLiteral("holds damaged picture data");
    default:
        return QStringLiteral("failed (image library error %1)").arg(code);
    }
}

TBatchFileResult CorrectPictureFile(const QString& original, const QString& result, const TBatchRecipe& recipe,
                                    const TProgressCallback& progress) {
    if (FileFormatOf(original) == TImageFileFormat::None)
        return Failed(QStringLiteral("is not a BMP, JPEG (.jpg), PNG, TIFF (.tif) or PCX file"));
    if (FileFormatOf(result) == TImageFileFormat::None)
        return Failed(QStringLiteral("its result's name has no picture format"));

    TStoredPicture picture;
    if (const int32_t code = picture.Import(original, Stage(progress, 0, OpenShare)); code != ImageIOOk)
        return FailedWith(code);
    // What the program converts with the user's consent is converted here
    // without asking: the batch was asked to correct every picture.
    auto image = std::make_unique<TDIBImage>();
    if (const int32_t code = picture.MakeImage(*image); code != ImageIOOk)
        return FailedWith(code);
    const std::shared_ptr<const platform::TImageMetadata> metadata = ReadMetadata(original);
    TurnUprightAsStored(image, metadata.get());
    // Measuring the picture's own points is a pass over every pixel, which
    // a repeated correction and the usual settings do without.
    if (!recipe.Repeat && ReadsImagePoints(recipe.Settings))
        image->ComputeBlackWhitePoints();

    TRepeatSlot measured;
    const CorrectionParams* params = recipe.Repeat ? &recipe.Repeat->Params : &measured.Params;
    if (!recipe.Repeat && !BuildAutomaticCorrection(*image, recipe, measured))
        return Failed(QStringLiteral("is too large for the memory available"));
    // The original is not needed once corrected, so the correction is made
    // where the picture lies: a batch of large pictures needs half the memory.
    if (!CorrectImage(*image, *image, *params, Stage(progress, OpenShare, CorrectShare)))
        return Failed(QStringLiteral("stopped"));

    if (!recipe.Overwrite && QFileInfo::exists(result))
        return Failed(QStringLiteral("its result %1 already exists (--overwrite replaces it)").arg(result));
    const TExportOptions options = SaveOptionsFor(original, result, recipe);
    bool metadataLost = false;
    const int32_t code = ExportWithMetadata(*image, result,
                                            Stage(progress, OpenShare + CorrectShare, 1 - OpenShare - CorrectShare),
                                            options, metadata.get(), false, metadataLost);
    if (code != ImageIOOk)
        return FailedWith(code);
    TBatchFileResult done{true, QString()};
    if (metadataLost)
        done.Message = QStringLiteral("saved without its metadata, which could not be written");
    return done;
}
