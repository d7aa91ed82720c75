// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TestImages.h"
#include "imageio/ImageIO.h"
#include "imageio/ImagePreview.h"
#include "platform/PipeWatch.h"
#include "tests/SandboxedTestMain.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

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

    // A read that takes as long as the preview lets it: it runs until told
    // to stop (or ten seconds pass) and then returns a picture that must
    // never be shown.
    struct TSlowRead {
        std::atomic<bool> Started{false};
        std::atomic<bool> Stopped{false};

        TPreviewLoader Loader() {
            return [this](const QString& fileName, const QSize& box, const TProgressCallback& keepGoing) {
                if (!fileName.endsWith(QLatin1String("slow.jpg")))
                    return LoadPreviewPicture(fileName, box, keepGoing);
                Started = true;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (std::chrono::steady_clock::now() < deadline) {
                    if (!keepGoing(0.5f)) {
                        Stopped = true;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                QImage stale(10, 10, QImage::Format_RGB32);
                stale.fill(Qt::red);
                return TPreviewPicture{stale, QSize(10, 10)};
            };
        }
    };

    // Lets every read still running end and delivers what it sent.
    static void SettleReads() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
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
        QSignalSpy shown(&preview, &TImagePreview::FileShown);
        preview.ShowFile(Path(QStringLiteral("large.jpg")));
        // Each file replaces what the previous one showed; the first one's
        // read was overtaken and shows nothing.
        preview.ShowFile(Path(name));
        QTRY_VERIFY(!preview.IsLoading());
        QCOMPARE(shown.count(), 1);
        QCOMPARE(preview.FileName(), Path(name));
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

    // A read is asked whether to go on as it goes, and stops with nothing
    // once told to, in the JPEG decoder and in the image library alike.
    void StopsWhenNoLongerWanted_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("jpeg") << "large.jpg";
        QTest::newRow("library") << "wide.bmp";
    }

    void StopsWhenNoLongerWanted() {
        QFETCH(QString, name);
        // Far enough for the decoders to be under way.
        constexpr int allowed = 3;
        int asked = 0;
        const TPreviewPicture preview =
            LoadPreviewPicture(Path(name), QSize(200, 200), [&asked](float) { return ++asked <= allowed; });
        QVERIFY(preview.Picture.isNull());
        QCOMPARE(asked, allowed + 1);
    }

    // Pipes, devices and the files of /proc could hold a reader for good;
    // the preview answers at once with nothing and never opens them.
    void SpecialFilesShowNothingAtOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkTarget");
        QTest::newRow("pipe") << "pipe.jpg"
                              << "";
        QTest::newRow("pipe as a bitmap") << "pipe.bmp"
                                          << "";
        QTest::newRow("process file") << "status.jpg"
                                      << "/proc/self/status";
        QTest::newRow("kernel file") << "seqnum.bmp"
                                     << "/sys/kernel/uevent_seqnum";
        QTest::newRow("endless device") << "zero.jpg"
                                        << "/dev/zero";
    }

    void SpecialFilesShowNothingAtOnce() {
        QFETCH(QString, name);
        QFETCH(QString, linkTarget);
        std::unique_ptr<TPipeWatch> pipe;
        if (linkTarget.isEmpty()) {
            pipe = std::make_unique<TPipeWatch>(QFile::encodeName(Path(name)).toStdString());
            QVERIFY(pipe->IsValid());
        } else {
            if (!QFileInfo::exists(linkTarget))
                QSKIP("this system does not have that file");
            QVERIFY(QFile::link(linkTarget, Path(name)));
        }
        TImagePreview preview;
        preview.ShowFile(Path(QStringLiteral("large.jpg")));
        QTRY_VERIFY(!preview.IsLoading());
        QElapsedTimer clock;
        clock.start();
        preview.ShowFile(Path(name));
        QVERIFY(clock.elapsed() < 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!preview.IsLoading(), 2000);
        QVERIFY(preview.Picture().isNull());
        QCOMPARE(preview.SizeText(), QString());
        if (pipe)
            QVERIFY(!pipe->WasOpened());
        QFile::remove(Path(name));
    }

    // A file that takes long to read holds neither the dialog nor the next
    // selection: its read is told to stop and its picture never appears.
    void SlowReadIsDroppedWhenTheSelectionMoves() {
        TSlowRead slow;
        TImagePreview preview;
        preview.SetLoader(slow.Loader());
        QSignalSpy shown(&preview, &TImagePreview::FileShown);
        preview.ShowFile(Path(QStringLiteral("slow.jpg")));
        bool timerRan = false;
        QTimer::singleShot(0, &preview, [&timerRan] { timerRan = true; });
        QTRY_VERIFY(slow.Started && timerRan);
        QVERIFY(preview.IsLoading());
        QVERIFY(!slow.Stopped);

        preview.ShowFile(Path(QStringLiteral("SMALL.JPG")));
        QTRY_VERIFY(slow.Stopped);
        QTRY_VERIFY(!preview.IsLoading());
        SettleReads();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(preview.SizeText(), QStringLiteral(" (50x30)"));
        QCOMPARE(preview.Picture().size(), QSize(50, 30));
    }

    // Closing the dialog while a file is read: the read is told to stop, its
    // result goes nowhere, and nothing touches the freed widgets.
    void DialogClosesWhileAFileIsRead() {
        TSlowRead slow;
        auto* dialog = new QFileDialog;
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        QPointer<TImagePreview> preview = AttachImagePreview(*dialog);
        QVERIFY(preview);
        preview->SetLoader(slow.Loader());
        preview->ShowFile(Path(QStringLiteral("slow.jpg")));
        QTRY_VERIFY(slow.Started);
        delete dialog;
        QVERIFY(preview.isNull());
        QTRY_VERIFY(slow.Stopped);
        SettleReads();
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

        // A path typed into the name box, as a user pastes one from elsewhere.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, Path(QStringLiteral("SMALL.JPG")));
        QTRY_COMPARE(preview->SizeText(), QStringLiteral(" (50x30)"));
        QCOMPARE(preview->FileName(), Path(QStringLiteral("SMALL.JPG")));
    }

    void SaveDialogPreviewsTheProposedFile() {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDirectory(Folder.path());
        TImagePreview* preview = AttachImagePreview(dialog);
        QVERIFY(preview);
        dialog.selectFile(Path(QStringLiteral("wide.bmp")));
        dialog.show();
        QTRY_COMPARE(preview->SizeText(), QStringLiteral(" (300x100)"));
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(TImagePreviewTest)
#include "image_preview_qtest.moc"
