// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/ImageWindowTesting.h"

#include "imageio/ImageFiles.h"
#include "imageio/JPEGOptionsUnit.h"
#include "imageio/PNGOptionsUnit.h"
#include "imageio/TIFFOptionsUnit.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

QString T(const TTextId& id) {
    return Language().GetText(id);
}

// The main window as the file operations see it.
class TFakeFileHost final : public TImageFileHost {
public:
    TFakeFileHost() {
        Settings.OpenFilterIndex = 1;
        Settings.SaveFilterIndex = 1;
        Settings.JPEGQuality = 8;
        Settings.ShowJPEGOptions = 0;
        Settings.ShowTIFFOptions = 0;
        Settings.PNGInterlaced = 1;
        Settings.ShowPNGOptions = 0;
    }

    TLocalSettings& ImageFileSettings() override { return Settings; }
    void SetImageDirectory(const QString& directory) override { Directory = directory; }
    void ShowProgress(const QString& caption, bool cancelAllowed) override {
        Captions << caption;
        QVERIFY(cancelAllowed);
        QVERIFY(!Showing);
        Showing = true;
    }
    bool ProgressStep(float fraction) override {
        [&] { QVERIFY(Showing); }();
        return fraction < StopAt;
    }
    void HideProgress() override { Showing = false; }
    TfrmMDIChild* CreateImageWindow(std::unique_ptr<TDIBImage> image, const QString& name) override {
        TfrmMDIChild* window = TfrmMDIChild::Create(&Windows, ToolMode, name, std::move(image), QPoint());
        Created << window;
        return window;
    }
    QWidget* DialogParent() override { return &Windows.Area; }

    TFakeHost Windows;
    uint8_t ToolMode = ToolNone;
    TLocalSettings Settings{};
    QString Directory;
    QStringList Captions;
    bool Showing = false;
    float StopAt = 2.0f; // the fraction at which the user presses Cancel
    QList<TfrmMDIChild*> Created;
};

class TRecordedBoxes final : public TMessageBoxHandler {
public:
    bool Answer(TMessageBoxKind kind, const QString&, const QString& text) override {
        if (kind == TMessageBoxKind::Error)
            Errors << text;
        return true;
    }
    QStringList Errors;
};

// Runs action on the next modal window once it is up; the test then goes on
// while that window's own loop runs.
void WhenModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            const QPointer<QWidget> watched(modal);
            action(modal);
            // A check that failed inside the action must not leave the
            // dialog waiting for a user.
            if (auto* dialog = qobject_cast<QDialog*>(watched.data()); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
    timer->start();
}

std::unique_ptr<TDIBImage> MakeDepthImage(uint16_t bitCount) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 6;
    header.biHeight = 4;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    auto image = std::make_unique<TDIBImage>();
    if (!image->Allocate(header))
        return nullptr;
    std::memset(reinterpret_cast<uint8_t*>(image->Info) + 40, 0, image->HeaderSize() - 40);
    std::memset(image->Bits, 100, image->ImageSize());
    return image;
}

} // namespace

class ImageFilesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Folder;
    QString File(const QString& name) const { return QDir(Folder.path()).filePath(name); }

    QString WriteImage(const QString& name, const TDIBImage& image) {
        const QString path = File(name);
        if (ExportFile(image, path, {}, {}) != 0)
            return {};
        return path;
    }

    static QByteArray Content(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        QVERIFY(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
    }

    void cleanup() {
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // ------------------------------------------------------------ opening

    void openRefuses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("depth"); // 0: no file at all; -1: text in the file
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "missing.bmp" << 0 << "file not found";
        QTest::newRow(".jpeg is not an image extension") << "photo.jpeg" << 24 << "unsupported";
        QTest::newRow("8-bit picture") << "gray.bmp" << 8 << "not 24-bit";
        QTest::newRow("32-bit picture") << "alpha.png" << 32 << "not 24-bit";
        QTest::newRow("damaged file") << "text.png" << -1 << "library";
    }

    void openRefuses() {
        QFETCH(QString, name);
        QFETCH(int, depth);
        QFETCH(QString, message);
        QString path = File(name);
        if (depth > 0) {
            // Written in the format the name's extension names (".jpeg":
            // JPEG), then given the name.
            const QString suffix = FileFormatOf(name) == TImageFileFormat::None
                                       ? QStringLiteral(".jpg")
                                       : name.mid(name.lastIndexOf('.'));
            const QString written =
                WriteImage(QStringLiteral("written") + suffix, *MakeDepthImage(uint16_t(depth)));
            QVERIFY(!written.isEmpty());
            QFile::remove(path);
            QVERIFY(QFile::rename(written, path));
        } else if (depth < 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("hello");
        }
        const QString expected = message == "file not found"
                                     ? FormatText(T(text::common::ErrorFileNotFound), path)
                                 : message == "unsupported" ? T(text::input_output::UnsupportedType)
                                 : message == "not 24-bit"  ? T(text::common::ErrorNot24Bit)
                                                            : T(text::input_output::ErrorNotThisFormat);
        TFakeFileHost host;
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        QVERIFY(!OpenImageFile(host, path));
        QCOMPARE(boxes.Errors, QStringList{expected});
        QVERIFY(host.Created.isEmpty());
        QVERIFY(!host.Showing);
    }

    void openMakesASavedWindow() {
        const auto image = MakeImage(30, 20);
        QVERIFY(image);
        const QString path = WriteImage(QStringLiteral("Photo.BMP"), *image);
        TFakeFileHost host;
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        QVERIFY(OpenImageFile(host, path));
        QVERIFY(boxes.Errors.isEmpty());
        QCOMPARE(host.Created.size(), 1);
        TfrmMDIChild* window = host.Created.constFirst();
        QCOMPARE(window->FileName, path);
        QVERIFY(window->Saved);
        QCOMPARE(window->Image().Width(), 30);
        QVERIFY(std::memcmp(window->Image().Bits, image->Bits, image->ImageSize()) == 0);
        // The automatic points are computed on opening (600 pixels here).
        QVERIFY(window->Image().WhitePoint != ColorTriple(255, 255, 255));
        QCOMPARE(host.Captions,
                 QStringList{FormatText(T(text::common::ProgressOpening), QStringLiteral("Photo.BMP"))});
        delete window;
    }

    void cancelledOpenLeavesNothing() {
        const QString path = WriteImage(QStringLiteral("big.png"), *MakeImage(50, 400));
        TFakeFileHost host;
        host.StopAt = 0.3f;
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        QVERIFY(!OpenImageFile(host, path));
        QVERIFY(boxes.Errors.isEmpty());
        QVERIFY(host.Created.isEmpty());
        QVERIFY(!host.Showing);
    }

    // ------------------------------------------------------------ saving

    void saveWritesAndRenamesTheWindow() {
        TFakeFileHost host;
        TfrmMDIChild* window = host.CreateImageWindow(MakeImage(16, 16), QStringLiteral("Untitled1"));
        window->Saved = false;
        const QString path = File(QStringLiteral("saved.JPG"));
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        // The JPEG dialog is off: the stored level is used at once.
        QVERIFY(SaveImageFile(host, *window, path));
        QVERIFY(boxes.Errors.isEmpty());
        QVERIFY(Content(path).startsWith("\xFF\xD8"));
        QCOMPARE(window->FileName, path);
        QVERIFY(window->Saved);
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("saved.JPG")));
        QCOMPARE(host.Directory, Folder.path());
        QCOMPARE(host.Captions,
                 QStringList{FormatText(T(text::common::ProgressSaving), QStringLiteral("saved.JPG"))});
        delete window;
    }

    void failedSaveChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("stopAt");
        QTest::addColumn<QString>("message");
        QTest::newRow(".jpeg is refused") << "refused.jpeg" << 2.0f << T(text::input_output::UnsupportedType);
        QTest::newRow("missing folder") << "no/such/photo.bmp" << 2.0f << T(text::input_output::ErrorCreate);
        QTest::newRow("cancelled") << "old.png" << 0.5f << QString();
    }

    void failedSaveChangesNothing() {
        QFETCH(QString, name);
        QFETCH(float, stopAt);
        QFETCH(QString, message);
        const QString path = File(name);
        QFile old(File(QStringLiteral("old.png")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();
        TFakeFileHost host;
        host.StopAt = stopAt;
        TfrmMDIChild* window = host.CreateImageWindow(MakeImage(40, 300), QStringLiteral("Untitled2"));
        window->Saved = false;
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        QVERIFY(!SaveImageFile(host, *window, path));
        QCOMPARE(boxes.Errors, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(window->FileName, QStringLiteral("Untitled2"));
        QVERIFY(!window->Saved);
        QVERIFY(host.Directory.isEmpty());
        QCOMPARE(Content(old.fileName()), QByteArray("old content"));
        QVERIFY(name == "old.png" || !QFile::exists(path));
        QVERIFY(!host.Showing);
        delete window;
    }

    // The options dialog shows before a save when its setting says so; OK
    // stores its values and the save uses them, Cancel abandons the save
    // silently and stores nothing.
    void optionsDialogBeforeSaving_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void optionsDialogBeforeSaving() {
        QFETCH(bool, accept);
        TFakeFileHost host;
        host.Settings.ShowTIFFOptions = 1;
        host.Settings.TIFFCompression = 0;
        TfrmMDIChild* window = host.CreateImageWindow(MakeImage(8, 8), QStringLiteral("Untitled3"));
        const QString path = File(QStringLiteral("options.tif"));
        QFile::remove(path);
        QString caption;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TTIFFOptions*>(modal);
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            QVERIFY(dialog->rbtUncompressed->isChecked());
            dialog->rbtPackbits->setChecked(true);
            dialog->chbDisplay->setChecked(false);
            QTest::mouseClick(accept ? dialog->btOK : dialog->btCancel, Qt::LeftButton);
        });
        TRecordedBoxes boxes;
        const TScopedMessageBoxHandler scoped(boxes);
        QCOMPARE(SaveImageFile(host, *window, path), accept);
        QCOMPARE(caption, T(text::input_output::TIFFCaption));
        QVERIFY(boxes.Errors.isEmpty());
        QCOMPARE(QFile::exists(path), accept);
        QCOMPARE(host.Settings.TIFFCompression, accept ? 1 : 0);
        QCOMPARE(host.Settings.ShowTIFFOptions, uint8_t(accept ? 0 : 1));
        delete window;
    }

    // ------------------------------------------------------------ options dialogs

    void jpegOptions_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shownIndex");
        QTest::addColumn<int>("chosenIndex");
        QTest::addColumn<int>("storedAfterOK");
        QTest::newRow("level 8, keep") << 8 << 7 << 7 << 8;
        QTest::newRow("level 3 to 90%") << 3 << 2 << 8 << 9;
        QTest::newRow("level 1 to 10%") << 1 << 0 << 0 << 1;
        QTest::newRow("out of range shows nothing") << 0 << -1 << -1 << 0;
        QTest::newRow("out of range, then 50%") << 12 << -1 << 4 << 5;
    }

    void jpegOptions() {
        QFETCH(int, stored);
        QFETCH(int, shownIndex);
        QFETCH(int, chosenIndex);
        QFETCH(int, storedAfterOK);
        TLocalSettings settings{};
        settings.JPEGQuality = stored;
        settings.ShowJPEGOptions = 1;
        TJPEGOptions dialog(nullptr, settings);
        QCOMPARE(dialog.windowTitle(), T(text::input_output::JPEGCaption));
        QCOMPARE(dialog.Group->title(), T(text::input_output::JPEGQuality));
        QCOMPARE(dialog.chbDisplay->text(), T(text::input_output::Display));
        QCOMPARE(dialog.btCancel->text(), T(text::common::Cancel));
        QVERIFY(!dialog.cmbQuality->isEditable());
        QCOMPARE(dialog.cmbQuality->count(), 9);
        QCOMPARE(dialog.cmbQuality->itemText(0), QStringLiteral("10%"));
        QCOMPARE(dialog.cmbQuality->itemText(8), QStringLiteral("90%"));
        QCOMPARE(dialog.cmbQuality->currentIndex(), shownIndex);
        dialog.cmbQuality->setCurrentIndex(chosenIndex);
        QTest::mouseClick(dialog.btOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings.JPEGQuality, storedAfterOK);
        QCOMPARE(settings.ShowJPEGOptions, uint8_t(1));
    }

    void cancelStoresNothing() {
        TLocalSettings settings{};
        settings.JPEGQuality = 4;
        settings.ShowJPEGOptions = 1;
        settings.TIFFCompression = 1;
        settings.ShowTIFFOptions = 1;
        settings.PNGInterlaced = 1;
        settings.ShowPNGOptions = 1;
        const TLocalSettings before = settings;
        {
            TJPEGOptions jpeg(nullptr, settings);
            jpeg.cmbQuality->setCurrentIndex(0);
            jpeg.chbDisplay->setChecked(false);
            QTest::mouseClick(jpeg.btCancel, Qt::LeftButton);
        }
        {
            TTIFFOptions tiff(nullptr, settings);
            QVERIFY(tiff.rbtPackbits->isChecked());
            tiff.rbtUncompressed->setChecked(true);
            QTest::mouseClick(tiff.btCancel, Qt::LeftButton);
        }
        {
            TPNGOptions png(nullptr, settings);
            QVERIFY(png.rbtInterlaced->isChecked());
            png.rbtNoninterlaced->setChecked(true);
            png.chbDisplay->setChecked(false);
            QTest::mouseClick(png.btCancel, Qt::LeftButton);
        }
        QVERIFY(std::memcmp(&settings, &before, sizeof settings) == 0);
    }

    void tiffAndPngOptionsStoreOnOK() {
        TLocalSettings settings{};
        settings.TIFFCompression = 7; // anything but 1 shows "Uncompressed"
        settings.ShowTIFFOptions = 1;
        settings.PNGInterlaced = 0;
        settings.ShowPNGOptions = 1;
        TTIFFOptions tiff(nullptr, settings);
        QCOMPARE(tiff.Group->title(), T(text::input_output::TIFFCompression));
        QCOMPARE(tiff.rbtUncompressed->text(), T(text::input_output::TIFFUncompressed));
        QVERIFY(tiff.rbtUncompressed->isChecked());
        QTest::mouseClick(tiff.btOK, Qt::LeftButton);
        QCOMPARE(settings.TIFFCompression, 0);

        TPNGOptions png(nullptr, settings);
        QCOMPARE(png.windowTitle(), T(text::input_output::PNGCaption));
        QVERIFY(png.rbtNoninterlaced->isChecked());
        png.rbtInterlaced->setChecked(true);
        png.chbDisplay->setChecked(false);
        QTest::mouseClick(png.btOK, Qt::LeftButton);
        QCOMPARE(settings.PNGInterlaced, uint8_t(1));
        QCOMPARE(settings.ShowPNGOptions, uint8_t(0));
    }

    void optionsDialogsOnlyWhenAsked() {
        TLocalSettings settings{};
        // All "show" settings off: no dialog, the save goes on.
        for (TImageFileFormat format : {TImageFileFormat::Jpeg, TImageFileFormat::Tiff, TImageFileFormat::Png,
                                        TImageFileFormat::Bmp, TImageFileFormat::Pcx})
            QVERIFY(ConfirmSaveOptions(nullptr, format, settings));
        QVERIFY(!ConfirmSaveOptions(nullptr, TImageFileFormat::None, settings));
    }

    // ------------------------------------------------------------ file dialogs

    void filtersMatchAnyLetterCase() {
        const QStringList filters = ImageNameFilters();
        QCOMPARE(filters.size(), 6);
        // The patterns are the part in the last brackets.
        const QString all = filters[0].mid(filters[0].lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
        auto matches = [&](const QString& name) {
            for (const QString& pattern : all.split(QLatin1Char(' ')))
                if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch())
                    return true;
            return false;
        };
        QVERIFY(matches(QStringLiteral("photo.JPG")));
        QVERIFY(matches(QStringLiteral("scan.Tif")));
        QVERIFY(matches(QStringLiteral("a.pcx")));
        QVERIFY(!matches(QStringLiteral("photo.jpeg")));
        QVERIFY(filters[2].startsWith(QStringLiteral("JPEG (*.jpg) (")));
    }

    void openDialogRemembersTheFilter() {
        const QString path = WriteImage(QStringLiteral("dialog.png"), *MakeImage(4, 4));
        TLocalSettings settings{};
        settings.OpenFilterIndex = 3;
        QString shownFilter;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            shownFilter = dialog->selectedNameFilter();
            dialog->selectNameFilter(ImageNameFilters()[4]);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QFileInfo(path).fileName());
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(ExecuteOpenImageDialog(nullptr, Folder.path(), settings), path);
        // The dialog shows the language file's own description.
        QCOMPARE(shownFilter, QStringLiteral("JPEG (*.jpg)"));
        QCOMPARE(settings.OpenFilterIndex, 5);
    }

    void saveDialogAddsBmp() {
        TLocalSettings settings{};
        settings.SaveFilterIndex = 2;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("newpicture"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(ExecuteSaveImageDialog(nullptr, Folder.path(), QString(), settings),
                 File(QStringLiteral("newpicture.bmp")));
        QCOMPARE(settings.SaveFilterIndex, 2);

        // Cancelling returns nothing and keeps the remembered filter.
        WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QVERIFY(ExecuteSaveImageDialog(nullptr, Folder.path(), QString(), settings).isEmpty());
        QCOMPARE(settings.SaveFilterIndex, 2);
    }
};

HUEBROOK_IMAGEWIN_TEST_MAIN(ImageFilesTest)

#include "image_files_qtest.moc"
