// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileDialogView.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "SandboxedTestMain.h"

class FileDialogViewTest : public QObject {
    Q_OBJECT

private slots:
    // However narrow the dialog, the size, type and date of a file are
    // shown whole; the name gives way.
    void detailColumnsShowTheirWholeTexts() {
        // 123456 bytes, so the size column holds a text of some width.
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("a picture with a rather long name.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(123456, 'x'));
        file.close();

        QFileDialog dialog;
        // The non-native dialog is built from Qt widgets, so its list can be found as a QTreeView
        // named treeView.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setDirectory(folder.path());
        // The fitting is set up before the dialog is resized to a narrow 520 pixels and shown.
        platform::FitFileDialogColumns(dialog);
        dialog.resize(520, 400);
        dialog.show();
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        // The file model reads the folder in the background, so this waits until the one file
        // appears.
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) == 1);
        // Every column after the name must be at least as wide as its text. The name column only
        // has to keep some width.
        for (int column = 1; column < view->header()->count(); ++column) {
            const QString text = view->model()->index(0, column, view->rootIndex()).data().toString();
            QTRY_VERIFY2(view->columnWidth(column) >= view->fontMetrics().horizontalAdvance(text),
                         qPrintable(text));
        }
        QVERIFY(view->columnWidth(0) > 0);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(FileDialogViewTest)

#include "file_dialog_view_qtest.moc"
