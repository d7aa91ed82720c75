// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "lang/LanguageUnit.h"
#include "mainwin/MDIParent.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine commandLine = ParseCommandLine(arguments, QDir::currentPath());
    const QString program = QFileInfo(arguments.value(0, QStringLiteral("huebrook"))).fileName();
    switch (commandLine.Action) {
    case TCommandLine::TAction::ShowHelp:
        std::fputs(CommandLineHelp(program).toLocal8Bit().constData(), stdout);
        return 0;
    case TCommandLine::TAction::ShowVersion:
        std::printf("%s %s\n", ProductName, ProductVersion);
        return 0;
    case TCommandLine::TAction::Fail:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.toLocal8Bit().constData(),
                     commandLine.Error.toLocal8Bit().constData(), program.toLocal8Bit().constData());
        return 2;
    case TCommandLine::TAction::Start:
        break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("%1 %2").arg(QLatin1String(ProductName), QLatin1String(ProductVersion)));
    QApplication::setOrganizationName(QStringLiteral("Quillfen Studio"));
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
