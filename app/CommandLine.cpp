// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Empty for what names no local file: a web address cannot be opened here.
QString AbsoluteFile(const QString& argument, const QString& workingFolder) {
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(argument).toLocalFile();
    else if (argument.contains(QLatin1String("://")))
        return {};
    // An empty argument, or a URL that yields no local path, ends here, and the caller reports it
    // as not a local file.
    if (path.isEmpty())
        return {};
    // Relative paths are joined to workingFolder; absolute ones pass unchanged apart from
    // cleanPath folding "." and ".." parts.
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

// Qt's own options (its platform, style, X display ...): QApplication takes
// them out of the command line later; here they are only stepped over.
bool IsQtOption(const QString& argument, bool& takesValue) {
    static const QStringList withValue = {
        QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),   QStringLiteral("-qwindowgeometry"),    QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"), QStringLiteral("-session"),        QStringLiteral("-style"),
        QStringLiteral("-stylesheet"),   QStringLiteral("-display"),        QStringLiteral("-geometry"),
        QStringLiteral("-name"),         QStringLiteral("-title"),
    };
    static const QStringList flags = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                      QStringLiteral("-nograb"), QStringLiteral("-dograb"), QStringLiteral("-sync")};
    // For "-style=fusion" name is "-style": the value sits inside the argument, so takesValue
    // stays false and nothing after it is skipped, while "-style fusion" matches withValue whole
    // and skips "fusion".
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    takesValue = withValue.contains(argument);
    return takesValue || flags.contains(argument) || (name != argument && withValue.contains(name));
}

} // namespace

// Reads left to right and stops at the first argument that decides the action, so help, version
// and batch win only when no earlier argument has already failed; files gather in order until
// then.
TCommandLine ParseCommandLine(const QStringList& arguments, const QString& workingFolder) {
    TCommandLine result;
    bool optionsEnded = false;
    // Starts at 1 because index 0 is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After "--" every argument, even "--help" or "-x", is taken as a file.
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" has size 1 and so is taken as a file name, not as an option.
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                result.Action = TCommandLine::TAction::ShowHelp;
                return result;
            }
            if (argument == QLatin1String("--batch")) {
                result.Action = TCommandLine::TAction::Batch;
                // Pictures named before --batch belong to the batch too.
                result.BatchArguments = result.Files + arguments.mid(i + 1);
                // Files is emptied so that a batch carries its pictures only in BatchArguments;
                // the paths moved there are already absolute, and the batch parser keeps them so.
                result.Files.clear();
                return result;
            }
            if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
                result.Action = TCommandLine::TAction::ShowVersion;
                return result;
            }
            bool takesValue = false;
            if (IsQtOption(argument, takesValue)) {
                // Also skips the option's value, e.g. "-platform offscreen" uses two arguments;
                // when such an option comes last, i passes the end and the loop stops.
                i += takesValue ? 1 : 0;
                continue;
            }
            result.Action = TCommandLine::TAction::Fail;
            result.Error = QStringLiteral("unknown option %1").arg(argument);
            return result;
        }
        const QString file = AbsoluteFile(argument, workingFolder);
        if (file.isEmpty()) {
            result.Action = TCommandLine::TAction::Fail;
            result.Error = QStringLiteral("not a local file: %1").arg(argument);
            return result;
        }
        result.Files << file;
    }
    return result;
}

// Only the window part of the help; main prints BatchHelp right after it, which is what "see
// below" points to.
QString CommandLineHelp(const QString& program) {
    return QStringLiteral("Usage: %1 [OPTION] [FILE...]\n"
                          "Corrects the colours of photographs. Each FILE (BMP, JPEG, PNG, TIFF or PCX)\n"
                          "opens in its own image window.\n"
                          "\n"
                          "  -h, --help     show this help and exit\n"
                          "  -v, --version  show the version and exit\n"
                          "  --batch        correct pictures without a window (see below)\n")
        .arg(program);
}
