// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "lang/LanguageUnit.h"
#include "mainwin/MDIParent.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include <cstdio>

namespace {

void NameApplication() {
    QCoreApplication::setApplicationName(
        QStringLiteral("%1 %2").arg(QLatin1String(ProductName), QLatin1String(ProductVersion)));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillfen Studio"));
}

// The batch needs no display: only the settings store, under the program's
// names, so that it finds the working parameters the program stored.
int RunBatchCommand(int argc, char** argv, const QString& program, const QStringList& arguments) {
    const TBatchArguments batch = ParseBatchArguments(arguments, QDir::currentPath());
    switch (batch.Action) {
    case TBatchArguments::TAction::ShowHelp:
        std::fputs(BatchHelp(program).toLocal8Bit().constData(), stdout);
        return 0;
    case TBatchArguments::TAction::Fail:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.toLocal8Bit().constData(),
                     batch.Error.toLocal8Bit().constData(), program.toLocal8Bit().constData());
        return BatchUsageError;
    case TBatchArguments::TAction::Run:
        break;
    }
    QCoreApplication application(argc, argv);
    NameApplication();
    return RunBatch(batch.Options, program, stderr);
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine commandLine = ParseCommandLine(arguments, QDir::currentPath());
    const QString program = QFileInfo(arguments.value(0, QStringLiteral("huebrook"))).fileName();
    switch (commandLine.Action) {
    case TCommandLine::TAction::ShowHelp:
        std::printf("%s\n%s", CommandLineHelp(program).toLocal8Bit().constData(),
                    BatchHelp(program).toLocal8Bit().constData());
        return 0;
    case TCommandLine::TAction::ShowVersion:
        std::printf("%s %s\n", ProductName, ProductVersion);
        return 0;
    case TCommandLine::TAction::Fail:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.toLocal8Bit().constData(),
                     commandLine.Error.toLocal8Bit().constData(), program.toLocal8Bit().constData());
        return 2;
    case TCommandLine::TAction::Batch:
        return RunBatchCommand(argc, argv, program, commandLine.BatchArguments);
    case TCommandLine::TAction::Start:
        break;
    }

    QApplication application(argc, argv);
    NameApplication();
    // The desktop's launcher entry and the running window are known as one.
    QGuiApplication::setDesktopFileName(QStringLiteral("studio.quillfen.Huebrook"));
    QApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("studio.quillfen.Huebrook"),
        QIcon(QDir(TfrmMDIParent::ProgramDirectory()).filePath(QStringLiteral("icons/studio.quillfen.Huebrook.svg")))));

    TfrmMDIParent mainWindow;
    // Someone who opens a file wants the file, not the tip of the day.
    mainWindow.ShowTechniquesAtStart = commandLine.Files.isEmpty();
    if (!mainWindow.Initialise())
        return 1;
    mainWindow.show();
    if (!commandLine.Files.isEmpty())
        QMetaObject::invokeMethod(
            &mainWindow, [&mainWindow, files = commandLine.Files] { mainWindow.OpenImageFiles(files); },
            Qt::QueuedConnection);
    // A picture of the window once start-up is over and the files given are
    // open, after which the program ends: for the screenshots of the
    // package's description, and to check an installed program.
    if (const QString picture = qEnvironmentVariable("HUEBROOK_SCREENSHOT"); !picture.isEmpty())
        QTimer::singleShot(1500, &mainWindow, [&mainWindow, picture] {
            QCoreApplication::exit(mainWindow.grab().save(picture) ? 0 : 3);
        });
    return application.exec();
}
