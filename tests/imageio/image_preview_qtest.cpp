// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TestImages.h"
#include "imageio/ImageIO.h"
#include "imageio/ImagePreview.h"
#include "tests/SandboxedTestMain.h"

#include <QFileDialog>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

class TImagePreviewTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Folder;

    QString Path(const QString& name) const { return Folder.filePath(name); }

    // Saves a width x height picture, white on the left half and black on the
    // right, through the image library in the format of the name.
    bool Save(const QString& name, int width, int height) const {
        TDIBImage image;
        if (!image.Allocate(testimages::Header(width, height)))
            return false;
        std::memset(image.Bits, 0, image.ImageSize());
        for (int y = 0; y < height; ++y)
            std::memset(image.Row(y), 255, std::size_t(width / 2) * 3);
        return ExportFile(image, Path(name), {}, {}) == 0;
    }

    // The list view's index of a file of the dialog's folder, once the
    // folder has been read.
    static QModelIndex CurrentIndexFor(QFileDialog& dialog, const QString& name) {
        auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        if (!view || !view->model())
            return {};
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            if (index.data().toString() == name)
                return index;
        }
        return {};
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        QVERIFY(Save(QStringLiteral("large.jpg"), 1000, 600));
        QVERIFY(Save(QStringLiteral("SMALL.JPG"), 50, 30));
        QVERIFY(Save(QStringLiteral("wide.bmp"), 300, 100));
        QFile garbage(Path(QStringLiteral("broken.jpg")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(500, 'x'));
        garbage.close();
        QFile cut(Path(QStringLiteral("cut.jpg")));
        QFile whole(Path(QStringLiteral("large.jpg")));
        QVERIFY(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(100));
    }

    void ShowsPictureAndSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QSize>("pictureSize");
        QTest::newRow("large jpeg, reduced") << "large.jpg"
                                             << " (1000x600)" << QSize(200, 120);
        QTest::newRow("small jpeg, upper case") << "SMALL.JPG"
                                                << " (50x30)" << QSize(50, 30);
        QTest::newRow("bitmap through the library") << "wide.bmp"
                                                    << " (300x100)" << QSize(200, 66);
        QTest::newRow("garbage") << "broken.jpg"
                                 << "" << QSize();
        QTest::newRow("cut in the header") << "cut.jpg"
                                           << "" << QSize();
        QTest::newRow("missing") << "none.png"
                                 << "" << QSize();
        QTest::newRow("folder") << ""
                                << "" << QSize();
    }

    void ShowsPictureAndSize() {
        QFETCH(QString, name);
        QFETCH(QString, sizeText);
        QFETCH(QSize, pictureSize);
        TImagePreview preview;
        preview.ShowFile(Path(QStringLiteral("large.jpg")));
        // Each file replaces what the previous one showed.
        preview.ShowFile(Path(name));
        QCOMPARE(preview.SizeText(), sizeText);
        const QImage picture = preview.Picture();
        QCOMPARE(picture.isNull() ? QSize() : picture.size(), pictureSize);
        if (!picture.isNull()) {
            // White on the left, black on the right, whatever the path.
            QVERIFY(qGray(picture.pixel(2, picture.height() / 2)) > 200);
            QVERIFY(qGray(picture.pixel(picture.width() - 3, picture.height() / 2)) < 50);
        }
    }

    void ScaleDenominator_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("denominator");
        QTest::newRow("smaller than the box") << QSize(150, 90) << 1;
        QTest::newRow("twice the box wide") << QSize(400, 100) << 2;
        QTest::newRow("tall photo") << QSize(600, 900) << 4;
        QTest::newRow("huge") << QSize(6000, 4000) << 8;
        QTest::newRow("just under 4x") << QSize(799, 799) << 2;
        QTest::newRow("empty") << QSize(0, 0) << 1;
    }

    void ScaleDenominator() {
        QFETCH(QSize, image);
        QFETCH(int, denominator);
        QCOMPARE(PreviewScaleDenominator(image.width(), image.height(), QSize(200, 200)), denominator);
    }

    void AttachedPreviewFollowsTheSelection() {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(Folder.path());
        TImagePreview* preview = AttachImagePreview(dialog);
        QVERIFY(preview);
        QCOMPARE(preview->parentWidget(), &dialog);
        QSignalSpy changed(&dialog, &QFileDialog::currentChanged);
        dialog.show();
        QVERIFY(preview->isVisible());
        for (const auto& [name, text] :
             {std::pair{"wide.bmp", " (300x100)"}, std::pair{"large.jpg", " (1000x600)"}}) {
            // What a click on the file does: it becomes the list's current item.
            QModelIndex index;
            QTRY_VERIFY((index = CurrentIndexFor(dialog, QString::fromLatin1(name))).isValid());
            dialog.findChild<QListView*>(QStringLiteral("listView"))->setCurrentIndex(index);
            QTRY_COMPARE(preview->SizeText(), QString::fromLatin1(text));
            QCOMPARE(preview->FileName(), Path(QString::fromLatin1(name)));
        }
        QCOMPARE(changed.count(), 2);
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(TImagePreviewTest)
#include "image_preview_qtest.moc"
