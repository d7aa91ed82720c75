// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/BatchRun.h"

#include "batch/BatchJob.h"
#include "imageio/ImageIO.h"
#include "mainwin/PresetFile.h"
#include "mainwin/WorkingParameters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// Set from the signal handler; lock-free, so safe to touch there.
std::atomic<bool> StopRequested{false};
// Storing a bool that is not lock-free from a signal handler is undefined, so the build stops
// where the store would not be lock-free.
static_assert(std::atomic<bool>::is_always_lock_free);

// Given C linkage because it is handed to sigaction; it only sets the flag, which the workers poll
// through their progress callbacks.
extern "C" void RequestStop(int) {
    StopRequested.store(true);
}

// Ctrl+C and a polite kill stop the pictures being corrected at their next
// progress step, so that no half-written result or temporary file is left;
// a second Ctrl+C ends the program at once.
class TStopOnSignals {
public:
    // Clears a stop left over from an earlier run in the same process before the handlers are
    // installed.
    TStopOnSignals() {
        StopRequested.store(false);
        struct sigaction action {};
        action.sa_handler = RequestStop;
        // SA_RESETHAND restores the default action once the handler has run, so a second SIGINT or
        // SIGTERM ends the process.
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        // The previous actions are saved here so that the destructor can put them back.
        sigaction(SIGINT, &action, &OldInterrupt);
        sigaction(SIGTERM, &action, &OldTerminate);
    }
    ~TStopOnSignals() {
        sigaction(SIGINT, &OldInterrupt, nullptr);
        sigaction(SIGTERM, &OldTerminate, nullptr);
    }
    TStopOnSignals(const TStopOnSignals&) = delete;
    TStopOnSignals& operator=(const TStopOnSignals&) = delete;

private:
    struct sigaction OldInterrupt {};
    struct sigaction OldTerminate {};
};

QByteArray Local(const QString& text) {
    return text.toLocal8Bit();
}

// Messages and the progress line share the terminal; a message first clears
// the line it would otherwise be written into.
class TTerminal {
public:
    // Progress is drawn only when showProgress is set, but Message always writes, so errors still
    // appear with --quiet.
    TTerminal(std::FILE* stream, QString program, bool showProgress)
        : Stream(stream), Program(std::move(program)), ShowProgress(showProgress) {}

    void Message(const QString& text) {
        // Workers call Message while the main thread draws Progress; the lock keeps a message from
        // landing in the middle of the progress line.
        const std::lock_guard lock(Lock);
        ClearLine();
        std::fprintf(Stream, "%s: %s\n", Local(Program).constData(), Local(text).constData());
        std::fflush(Stream);
    }
    void Progress(const QString& line) {
        if (!ShowProgress)
            return;
        const std::lock_guard lock(Lock);
        ClearLine();
        const QByteArray bytes = Local(line);
        std::fputs(bytes.constData(), Stream);
        std::fflush(Stream);
        // Kept in bytes so that the next ClearLine knows how much to blank.
        LineLength = bytes.size();
    }
    void EndProgress() {
        const std::lock_guard lock(Lock);
        ClearLine();
    }

private:
    void ClearLine() {
        if (LineLength == 0)
            return;
        // Writes a carriage return, as many spaces as the last line had bytes, then another
        // return: a 40-byte line becomes 40 spaces, leaving the cursor at the line's start.
        std::fprintf(Stream, "\r%*s\r", int(LineLength), "");
        LineLength = 0;
    }

    std::FILE* Stream;
    QString Program;
    bool ShowProgress;
    std::mutex Lock;
    qsizetype LineLength = 0;
};

// Beside the original, "holiday.tar.jpg" gives "holiday.tar-corrected.jpg"; in an output folder
// without --suffix it stays "holiday.tar.jpg"; and --format png turns the first into
// "holiday.tar-corrected.png". A file with no extension gets no dot.
QString ResultName(const QFileInfo& original, const TBatchOptions& options) {
    const QString suffix = options.Suffix.value_or(options.OutputFolder.isEmpty() ? QStringLiteral("-corrected")
                                                                                   : QString());
    const QString extension = options.Format.isEmpty() ? original.suffix() : options.Format;
    QString name = original.completeBaseName() + suffix;
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return name;
}

// The same file may be named in two ways (through a link, or "a/../b").
QString Identity(const QString& path) {
    // canonicalFilePath is empty for a file that does not exist yet, as most results do not, so
    // those fall back to the cleaned path, which follows no links.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Recipe.Repeat points into Preset's correction, so the two are kept together for the whole run.
struct TRecipeSource {
    TBatchRecipe Recipe;
    std::unique_ptr<TPreset> Preset; // keeps the correction the recipe points at
};

// Any other result, including ones not listed here, reads as a damaged preset.
QString PresetErrorText(TPresetResult result) {
    switch (result) {
    case TPresetResult::CannotOpen:
        return QStringLiteral("cannot be opened");
    case TPresetResult::NotPreset:
        return QStringLiteral("is not a preset file");
    case TPresetResult::NewerVersion:
        return QStringLiteral("was saved by a newer version of the program");
    default:
        return QStringLiteral("is damaged");
    }
}

// Fills source from the preset or from the stored working parameters, then copies the remaining
// fields from options. On false, error holds one line naming the preset, and the recipe must not
// be used.
bool LoadRecipe(const TBatchOptions& options, TRecipeSource& source, QString& error) {
    TBatchRecipe& recipe = source.Recipe;
    if (!options.PresetFile.isEmpty()) {
        TPresetResult result = TPresetResult::Done;
        source.Preset =
            LoadPresetFile(QFile::encodeName(options.PresetFile).toStdString(), DefaultConfigSettings({}), result);
        if (!source.Preset) {
            error = QStringLiteral("the preset %1 %2").arg(options.PresetFile, PresetErrorText(result));
            return false;
        }
        // Checked here and not while parsing, because only the loaded file can tell whether it
        // holds a correction.
        if (options.Repeat && !source.Preset->Correction) {
            error = QStringLiteral("the preset %1 holds no correction to repeat; save it in the program after "
                                   "\"Correct image\" has run")
                        .arg(options.PresetFile);
            return false;
        }
        recipe.Settings = source.Preset->Settings;
        if (options.Repeat)
            recipe.Repeat = source.Preset->Correction.get();
    } else {
        // Never stored: a fresh installation's parameters.
        (void)LoadWorkingParameters(recipe.Settings, TWindowPlacement{});
    }
    // Both sources are clamped, which is what the recipe's fields promise to CorrectPictureFile.
    ClampCorrectionFields(recipe.Settings);
    // Local settings that cannot be loaded fall back to the defaults rather than failing the
    // batch.
    if (!LoadLocalSettings(recipe.SaveSettings))
        recipe.SaveSettings = DefaultLocalSettings();
    recipe.Background = options.Background;
    recipe.JPEGQuality = options.JPEGQuality;
    recipe.Overwrite = options.Overwrite;
    return true;
}

// One picture more than there are processors: each picture waits for the
// disk at the end while its file is flushed, and the extra one keeps the
// processors busy meanwhile.
int JobCount(const TBatchOptions& options, std::size_t pictures) {
    // hardware_concurrency may return 0 when the count is unknown, and max turns that into one
    // processor.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const int wanted = options.Jobs > 0 ? options.Jobs : int(processors) + 1;
    // With 8 processors and no --jobs, 9 threads are wanted; with only 3 pictures, 3 are started,
    // and never fewer than 1.
    return std::max(1, std::min<int>(wanted, int(pictures)));
}

// New results are left to the system's write-back while the batch goes on;
// before it ends, everything is flushed to the disks they were written to.
// False when a disk reported a failure.
bool FlushResults(const std::vector<TBatchPlanItem>& plan) {
    // Only folders that receive a result are flushed, since refused pictures write nothing.
    QSet<QString> folders;
    for (const TBatchPlanItem& item : plan)
        if (item.Refusal.isEmpty())
            folders.insert(QFileInfo(item.Result).absolutePath());
    bool flushed = true;
    for (const QString& folder : folders) {
        // A folder that cannot be opened is skipped and does not count as a failure.
        const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        // syncfs flushes the whole file system the folder lies on, so several folders on one disk
        // flush it more than once.
        flushed &= ::syncfs(descriptor) == 0;
        ::close(descriptor);
    }
    return flushed;
}

} // namespace

// Files pass through unchecked, whatever their extension, so CorrectPictureFile reports a wrong
// one. A folder adds only the readable files directly inside it whose names have a picture format,
// sorted by name, without going into subfolders.
QStringList CollectBatchPictures(const QStringList& inputs) {
    QStringList pictures;
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (!info.isDir()) {
            pictures << input;
            continue;
        }
        const QDir folder(input);
        const QStringList names = folder.entryList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : names)
            if (FileFormatOf(name) != TImageFileFormat::None)
                pictures << folder.filePath(name);
    }
    return pictures;
}

// Settles each picture's result path, and whether it may be written, before any picture is opened.
// A refused item stays in the plan so that it is counted and reported as a failure.
std::vector<TBatchPlanItem> PlanBatch(const QStringList& pictures, const TBatchOptions& options) {
    std::vector<TBatchPlanItem> plan;
    QSet<QString> results;
    for (const QString& picture : pictures) {
        const QFileInfo original(picture);
        TBatchPlanItem item;
        item.Original = picture;
        const QString folder = options.OutputFolder.isEmpty() ? original.absolutePath() : options.OutputFolder;
        item.Result = QDir(folder).filePath(ResultName(original, options));
        const QString identity = Identity(item.Result);
        // The first picture to claim a result keeps it: with --format png, "a.jpg" and "a.bmp"
        // both want "a-corrected.png", and the second is refused even with --overwrite.
        if (results.contains(identity))
            item.Refusal = QStringLiteral("its result %1 would replace another picture's").arg(item.Result);
        else if (!options.Overwrite && identity == Identity(picture))
            item.Refusal = QStringLiteral("its result would replace it (--overwrite allows that)");
        else if (!options.Overwrite && QFileInfo::exists(item.Result))
            item.Refusal = QStringLiteral("its result %1 already exists (--overwrite replaces it)").arg(item.Result);
        // Inserted for refused items too, so a third picture wanting the same result is refused as
        // well.
        results.insert(identity);
        plan.push_back(item);
    }
    return plan;
}

// A failure to load the recipe or to make the output folder returns BatchUsageError before any
// picture is touched; after that, every picture is planned, corrected by worker threads, flushed,
// and summed up.
int RunBatch(const TBatchOptions& options, const QString& program, std::FILE* messages) {
    // Every picture needs the same large blocks again (its pixels, the
    // decoder's coefficients, the coded file). Kept in the heap instead of
    // being mapped anew and given back each time, they are reused without
    // the system faulting in and clearing their pages for every picture.
    mallopt(M_MMAP_MAX, 0);
    // A trim threshold of INT_MAX keeps freed memory at the heap's top instead of returning it to
    // the system between pictures.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    // The progress line goes only to a terminal; redirected into a file, its carriage returns and
    // blanking spaces would pile up.
    TTerminal terminal(messages, program, !options.Quiet && ::isatty(::fileno(messages)) == 1);
    TRecipeSource source;
    QString error;
    if (!LoadRecipe(options, source, error)) {
        terminal.Message(error);
        return BatchUsageError;
    }
    // The folder is made with its parents before any picture is read, so a folder that cannot be
    // made is one usage error rather than a failure for every picture.
    if (!options.OutputFolder.isEmpty() && !QDir().mkpath(options.OutputFolder)) {
        terminal.Message(QStringLiteral("the output folder %1 cannot be made").arg(options.OutputFolder));
        return BatchUsageError;
    }
    const QStringList pictures = CollectBatchPictures(options.Inputs);
    // For example, only empty folders, or folders without picture names, were given.
    if (pictures.isEmpty()) {
        terminal.Message(QStringLiteral("no pictures found in what was given"));
        return BatchSomeFailed;
    }
    const std::vector<TBatchPlanItem> plan = PlanBatch(pictures, options);

    const std::size_t count = plan.size();
    // One fraction per picture, written by the worker doing it and summed by the main thread;
    // atomics let both use them without the lock.
    std::unique_ptr<std::atomic<float>[]> fractions(new std::atomic<float>[count]);
    for (std::size_t i = 0; i < count; ++i)
        fractions[i].store(0);
    // next hands out plan indices: each increment gives one worker one picture, and once it
    // reaches count the worker ends.
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<std::size_t> failed{0};
    std::mutex doneLock;
    std::condition_variable allDone;

    // Installed only now, after the set-up that can fail, and restored when RunBatch returns.
    const TStopOnSignals stopOnSignals;
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            const TBatchPlanItem& item = plan[i];
            TBatchFileResult result;
            // Once a stop is requested, pictures not yet started count as failed, with no message
            // and without touching their files.
            if (StopRequested.load())
                result = TBatchFileResult{false, QString()}; // the summary says the batch was stopped
            else if (!item.Refusal.isEmpty())
                result = TBatchFileResult{false, item.Refusal};
            else
                result = CorrectPictureFile(item.Original, item.Result, source.Recipe, [&, i](float fraction) {
                    fractions[i].store(fraction, std::memory_order_relaxed);
                    return !StopRequested.load(std::memory_order_relaxed);
                });
            if (!result.Done)
                ++failed;
            if (!result.Message.isEmpty())
                terminal.Message(QStringLiteral("%1: %2").arg(item.Original, result.Message));
            // A failed or refused picture counts as complete in the percentage.
            fractions[i].store(1);
            // finished changes under doneLock so that the main thread cannot test it between a
            // worker's increment and its notify and then sleep through the last notify.
            const std::lock_guard lock(doneLock);
            ++finished;
            allDone.notify_all();
        }
    };
    // Every picture runs on a thread of its own, never on this one, which
    // only draws the progress line.
    std::vector<std::thread> workers;
    const int jobs = JobCount(options, count);
    for (int k = 0; k < jobs; ++k)
        workers.emplace_back(work);
    {
        std::unique_lock lock(doneLock);
        // wait_for returns false after 200 ms while pictures remain, and the line is redrawn; the
        // lock is dropped while drawing so that finishing workers are not held up.
        while (!allDone.wait_for(lock, std::chrono::milliseconds(200), [&] { return finished.load() == count; })) {
            lock.unlock();
            float total = 0;
            for (std::size_t i = 0; i < count; ++i)
                total += fractions[i].load(std::memory_order_relaxed);
            // For example, 4 pictures at fractions 1, 0.5, 0 and 0 total 1.5, shown as 37%.
            terminal.Progress(QStringLiteral("Correcting %1 pictures: %2 done, %3%")
                                  .arg(count)
                                  .arg(finished.load())
                                  .arg(int(100 * total / float(count))));
            lock.lock();
        }
    }
    // Joined even after finished reaches count, because each worker fetches next once more before
    // its loop ends.
    for (std::thread& worker : workers)
        worker.join();
    terminal.EndProgress();
    // Runs only after every worker has joined, so every written result is included; a flush
    // failure returns before the summary is printed.
    if (!FlushResults(plan)) {
        terminal.Message(QStringLiteral("the disk reported a failure while the results were written; "
                                        "they may be incomplete"));
        return BatchSomeFailed;
    }

    const std::size_t failures = failed.load();
    // The stop line goes through Message, so it shows even with --quiet; its count treats refused
    // pictures as failures.
    if (StopRequested.load())
        terminal.Message(QStringLiteral("stopped; %1 of %2 pictures corrected").arg(count - failures).arg(count));
    else if (!options.Quiet) {
        if (failures == 0)
            std::fprintf(messages, "%zu %s corrected.\n", count, count == 1 ? "picture" : "pictures");
        else
            std::fprintf(messages, "%zu of %zu pictures corrected, %zu failed.\n", count - failures, count,
                         failures);
    }
    // An interrupted batch returns its own status, even when every picture that started was done.
    if (StopRequested.load())
        return BatchInterrupted;
    return failures == 0 ? BatchAllDone : BatchSomeFailed;
}
