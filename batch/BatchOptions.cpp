// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/BatchOptions.h"

#include <QDir>

namespace {

// Every error path returns through here, so a failed parse carries only Action and Error, and
// whatever options were read so far are dropped.
TBatchArguments Failure(const QString& error) {
    TBatchArguments result;
    result.Action = TBatchArguments::TAction::Fail;
    result.Error = error;
    return result;
}

// Accepts a decimal integer within [low, high] inclusive and writes value only on success; "",
// "12x", or "0" with low 1 all fail and leave value as it was.
bool ParseCount(const QString& text, int low, int high, int& value) {
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// The same rule as the window's command line: relative to workingFolder, then cleaned, so an
// absolute path only loses "." and ".." parts.
QString Absolute(const QString& path, const QString& workingFolder) {
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

} // namespace

// Here arguments[0] is already the first argument after --batch. Options and pictures may mix in
// any order; the checks that span several options run only after the loop, so "--repeat --preset
// FILE" works as well as the reverse.
TBatchArguments ParseBatchArguments(const QStringList& arguments, const QString& workingFolder) {
    TBatchArguments result;
    TBatchOptions& options = result.Options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Inputs are anything after "--", anything not starting with '-', and a lone "-"; an empty
        // argument is dropped rather than turned into the working folder.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            if (!argument.isEmpty())
                options.Inputs << Absolute(argument, workingFolder);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // "--name=value" and "--name value" both work.
        QString name = argument;
        std::optional<QString> value;
        // Only long options split at '=': "--jobs=4" gives name "--jobs" and value "4", while
        // "-j=4" stays whole and fails as an unknown option.
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); argument.startsWith(QLatin1String("--")) &&
                                                                          equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        // Uses the inline value when there was one, and otherwise takes the next argument whatever
        // it looks like, so "--suffix -v2" sets the suffix to "-v2"; at the end of the list it
        // gives nullopt.
        const auto takeValue = [&]() -> std::optional<QString> {
            if (value)
                return value;
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        // A flag written as "--quiet=yes" is refused rather than read as true or false.
        const auto flag = [&](bool& target) {
            if (value)
                return false;
            target = true;
            return true;
        };

        // Help wins only over what follows it; an error in an earlier option has already returned.
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            result.Action = TBatchArguments::TAction::ShowHelp;
            return result;
        }
        if (name == QLatin1String("--repeat") || name == QLatin1String("--overwrite") ||
            name == QLatin1String("--quiet") || name == QLatin1String("-q")) {
            // Picks which bool the flag sets; giving the same flag twice changes nothing.
            bool& target = name == QLatin1String("--repeat")      ? options.Repeat
                           : name == QLatin1String("--overwrite") ? options.Overwrite
                                                                  : options.Quiet;
            if (!flag(target))
                return Failure(QStringLiteral("option %1 takes no value").arg(name));
            continue;
        }
        static const QStringList withValue = {
            QStringLiteral("--preset"), QStringLiteral("--output-folder"), QStringLiteral("-o"),
            QStringLiteral("--suffix"), QStringLiteral("--format"),        QStringLiteral("--quality"),
            QStringLiteral("--background"), QStringLiteral("--jobs"),      QStringLiteral("-j"),
        };
        // Checked before takeValue, so an unknown option never swallows the argument after it.
        if (!withValue.contains(name))
            return Failure(QStringLiteral("unknown option %1").arg(name));
        const std::optional<QString> given = takeValue();
        if (!given)
            return Failure(QStringLiteral("option %1 needs a value").arg(name));
        const QString& text = *given;
        if (name == QLatin1String("--preset")) {
            if (text.isEmpty())
                return Failure(QStringLiteral("option --preset needs a file"));
            options.PresetFile = Absolute(text, workingFolder);
        } else if (name == QLatin1String("--output-folder") || name == QLatin1String("-o")) {
            if (text.isEmpty())
                return Failure(QStringLiteral("option --output-folder needs a folder"));
            options.OutputFolder = Absolute(text, workingFolder);
        } else if (name == QLatin1String("--suffix")) {
            // Only '/' is refused. An empty suffix ("--suffix=") is kept as a set value, unlike
            // leaving it unset: beside the original, the result then takes the original's own
            // name, which PlanBatch refuses unless --overwrite is given.
            if (text.contains(QLatin1Char('/')))
                return Failure(QStringLiteral("a suffix cannot hold '/'"));
            options.Suffix = text;
        } else if (name == QLatin1String("--format")) {
            // Lower-cased both for the check and for storage, so "JPG" is accepted and results end
            // in ".jpg".
            const QString format = text.toLower();
            static const QStringList formats = {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("tif"),
                                                QStringLiteral("bmp"), QStringLiteral("pcx")};
            if (!formats.contains(format))
                return Failure(QStringLiteral("unknown format %1 (jpg, png, tif, bmp or pcx)").arg(text));
            options.Format = format;
        } else if (name == QLatin1String("--quality")) {
            // The lower bound keeps 0 free to mean the original's quality, so "--quality 0" is
            // refused.
            if (!ParseCount(text, 1, 100, options.JPEGQuality))
                return Failure(QStringLiteral("the quality is a number from 1 to 100, not %1").arg(text));
        } else if (name == QLatin1String("--background")) {
            // Compared case-sensitively: "Usual" fails.
            if (text == QLatin1String("special"))
                options.Background = TBackgroundAnswer::Special;
            else if (text == QLatin1String("usual"))
                options.Background = TBackgroundAnswer::Usual;
            else
                return Failure(QStringLiteral("the background answer is special or usual, not %1").arg(text));
        } else if (!ParseCount(text, 1, 256, options.Jobs)) {
            // This last branch can only be --jobs or -j, the names left in withValue; 0 is refused
            // so that it keeps meaning the automatic count.
            return Failure(QStringLiteral("the number of jobs is a number from 1 to 256, not %1").arg(text));
        }
    }
    // Checked only after all options are read, so their order does not matter.
    if (options.Repeat && options.PresetFile.isEmpty())
        return Failure(QStringLiteral("--repeat needs a preset (--preset FILE) that holds a correction"));
    // Folders count as inputs here; whether they hold any picture is only known when the batch
    // runs.
    if (options.Inputs.isEmpty())
        return Failure(QStringLiteral("no pictures given"));
    return result;
}

QString BatchHelp(const QString& program) {
    return QStringLiteral(
               "Usage: %1 --batch [OPTION]... FILE|FOLDER...\n"
               "Without a window, runs \"Correct image\" on each picture (a folder stands for\n"
               "the pictures in it) and saves the result beside the original as NAME-corrected\n"
               "in the original's format and quality, with its metadata. The black and white\n"
               "points are found in each picture, with the working parameters the program\n"
               "stored last or those of a preset. Several pictures are corrected at once.\n"
               "An existing file is never replaced unless --overwrite is given. The exit\n"
               "status is 0 when every picture was corrected, 1 when any failed (the others\n"
               "are still done) and 2 when the command itself is wrong.\n"
               "\n"
               "  --preset FILE         the working parameters of a preset saved by the\n"
               "                        program (File > Save preset as) instead of the\n"
               "                        stored ones\n"
               "  --repeat              apply the correction the preset remembers, unchanged,\n"
               "                        to every picture (as Repeat does) instead of finding\n"
               "                        each picture's points; needs --preset\n"
               "  -o, --output-folder DIR  save the results into DIR, under the originals'\n"
               "                        names unless --suffix is given\n"
               "  --suffix TEXT         added to each result's name (default \"-corrected\"\n"
               "                        beside the original, nothing in an output folder)\n"
               "  --format EXT          save as jpg, png, tif, bmp or pcx instead of the\n"
               "                        original's format\n"
               "  --quality N           JPEG quality 1 to 100 (default: the original's)\n"
               "  --overwrite           replace existing files, originals included\n"
               "  --background ANSWER   for a picture with a strong coloured background:\n"
               "                        special (default, as the program recommends) or usual\n"
               "  -j, --jobs N          pictures corrected at a time (default: one more\n"
               "                        than there are processors)\n"
               "  -q, --quiet           no progress line and no summary\n")
        .arg(program);
}
