// SPDX-License-Identifier: GPL-3.0-or-later
// The print dialog over a PDF page: what it shows of the layout, the memory
// of printed sheets it reads, and what Cancel leaves alone.

#include "engine/TestImages.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "mainwin/RealEdit.h"
#include "print/Print.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include "RecordingBoxes.h"
#include "SandboxedTestMain.h"

class PrintFormTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Folder;
    TRecordingBoxes Boxes;
    TMessageBoxHandler* Previous = nullptr;
    std::unique_ptr<TDIBImage> Picture = testimages::Blank(600, 400);
    std::unique_ptr<QPrinter> Printer;

    QString MemoryFile() const { return Folder.filePath(QStringLiteral("Huebrook.prn")); }

    TPrintList List() {
        TPrintList list(2);
        list[0].Name = QStringLiteral("first.jpg");
        list[0].Image = Picture.get();
        list[1].Name = QStringLiteral("second.jpg");
        list[1].Image = Picture.get();
        return list;
    }

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        // Without a resolution of its own the picture takes the printer's.
        Picture->Info->biXPelsPerMeter = Picture->Info->biYPelsPerMeter = 0;
        QVERIFY(Language().LoadLanguageFile(QStringLiteral(HUEBROOK_DATA_DIR "/Language/English.ini")));
        Previous = SetMessageBoxHandler(&Boxes);
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        Printer->setOutputFormat(QPrinter::PdfFormat);
        Printer->setResolution(600);
        Printer->setPageSize(QPageSize(QPageSize::A4));
    }

    void cleanupTestCase() { SetMessageBoxHandler(Previous); }

    void init() {
        Boxes.Texts.clear();
        QFile::remove(MemoryFile());
    }

    // The controls show the active image in the chosen unit and follow the
    // options; the sheet's memory is drawn from the chosen tab.
    void controlsFollowTheLayout() {
        TPrintList list = List();
        TPrintSettings settings;
        settings.Unit = UnitInches;
        TPrintForm form(nullptr, list, *Printer, settings, MemoryFile());
        QVERIFY(Boxes.Texts.isEmpty()); // no file yet: empty sheets, no message
        QVERIFY(form.rbInches->isChecked());
        // 600 pixels at the printer's 600 dpi: one inch.
        QCOMPARE(double(form.edtWidth->GetValue()), 1.0);
        QVERIFY(form.btDelete->isEnabled());
        form.chbOneToOne->click();
        QVERIFY(!form.edtWidth->isEnabled());
        form.chbCenterH->click();
        QVERIFY(!form.edtLeft->isEnabled());
        QCOMPARE(list[0].Left, (form.Layout().Geometry().PhysicalWidth - 600) / 2);
        form.rbMillimetres->click();
        QCOMPARE(double(form.edtWidth->GetValue()), 25.4);
        form.btDelete->click();
        QCOMPARE(list.size(), std::size_t(1));
        QVERIFY(!form.btDelete->isEnabled());
    }

    // A damaged memory is reported and shows empty sheets; Cancel keeps
    // the file and the settings as they were.
    void damagedMemoryAndCancel() {
        QFile file(MemoryFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x05\x00\x00\x00garbage", 11));
        file.close();
        TPrintList list = List();
        TPrintSettings settings;
        settings.Copies = 3;
        TPrintForm form(nullptr, list, *Printer, settings, MemoryFile());
        QCOMPARE(Boxes.Texts.size(), 1);
        QVERIFY(Boxes.Texts[0].contains(QStringLiteral("Huebrook.prn")));
        QVERIFY(form.PageMemory().Rects().empty());
        form.rbInches->click();
        form.btCancel->click();
        QCOMPARE(settings.Copies, 3);
        QCOMPARE(settings.Unit, UnitMillimetres);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\x05\x00\x00\x00garbage", 11));
    }

    // Clear forgets one sheet only.
    void clearKeepsTheOtherSheets() {
        TPageFilling memory;
        QVERIFY(memory.Add(TFilledRect{10, 10, 100, 100, 0}));
        QVERIFY(memory.Add(TFilledRect{20, 20, 200, 200, 1}));
        QVERIFY(memory.SaveToFile(MemoryFile()));
        TPrintList list = List();
        TPrintSettings settings;
        TPrintForm form(nullptr, list, *Printer, settings, MemoryFile());
        form.tabSheets->setCurrentIndex(1);
        form.btClear->click();
        QVERIFY(form.PageMemory().OnSheet(1).empty());
        QCOMPARE(form.PageMemory().OnSheet(0).size(), std::size_t(1));
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(PrintFormTest)
#include "print_form_qtest.moc"
