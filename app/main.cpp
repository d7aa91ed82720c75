// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/LanguageUnit.h"
#include "mainwin/MDIParent.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("%1 %2").arg(QLatin1String(ProductName), QLatin1String(ProductVersion)));
    QApplication::setOrganizationName(QStringLiteral("Quillfen Studio"));

    TfrmMDIParent mainWindow;
    if (!mainWindow.Initialise())
        return 1;
    mainWindow.show();
    return application.exec();
}
