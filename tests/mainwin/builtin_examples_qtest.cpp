// SPDX-License-Identifier: GPL-3.0-or-later
// Every built-in example plays to its end through the real main window, in
// each of its languages, at the highest speed, and leaves what its notes
// promise. Notes are cut short so that the run takes seconds; everything
// else plays as the user sees it.

#include "engine/DIBImageUnit.h"
#include "examples/PlaybackEngine.h"
#include "examples/SelectLanguageUnit.h"
#include "examples/ShowCom.h"
#include "imagewin/MDIChild.h"
#include "lang/LanguageUnit.h"
#include "lang/MessageBoxes.h"
#include "lang/TextIds.h"
#include "mainwin/MDIParent.h"
#include "mainwin/TipUnit.h"
#include "platform/Registry.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "SandboxedTestMain.h"

namespace {

// Stands in for the user at the message boxes: answers Yes and keeps the
// texts.
class TAnsweringBoxes : public TMessageBoxHandler {
public:
    bool Answer(TMessageBoxKind kind, const QString&, const QString& text) override {
        Texts.append(text);
        if (kind == TMessageBoxKind::Error)
            Errors.append(text);
        return true;
    }
    QStringList Texts;
    QStringList Errors;
};

struct TMeans {
    double Red = 0, Green = 0, Blue = 0;
};

// Mean colour of the image rectangle [x1, x2) x [y1, y2), top row 0.
TMeans MeanColour(const TDIBImage& image, int x1, int y1, int x2, int y2) {
    TMeans means;
    double count = 0;
    for (int y = y1; y < y2; ++y) {
        const uint8_t* pixel = image.Row(y) + 3 * x1;
        for (int x = x1; x < x2; ++x, pixel += 3) {
            means.Blue += pixel[0];
            means.Green += pixel[1];
            means.Red += pixel[2];
            ++count;
        }
    }
    means.Red /= count;
    means.Green /= count;
    means.Blue /= count;
    return means;
}

// The spread of brightness between the darkest and brightest hundredth of
// the image, or of part of it.
int BrightnessSpread(const TDIBImage& image, QRect part = QRect()) {
    if (part.isNull())
        part = QRect(0, 0, image.Width(), image.Height());
    std::vector<int> levels;
    levels.reserve(std::size_t(part.width()) * std::size_t(part.height()));
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const uint8_t* pixel = image.Row(y) + 3 * part.left();
        for (int x = part.left(); x <= part.right(); ++x, pixel += 3)
            levels.push_back((pixel[0] + pixel[1] + pixel[2]) / 3);
    }
    std::sort(levels.begin(), levels.end());
    return levels[levels.size() * 99 / 100] - levels[levels.size() / 100];
}

// The number of patches of ink on a printed page, one pixel of paper
// between them, each of at least minimum pixels: pictures count, letters of
// a title do not.
int LargeInkPatches(const QImage& page, int minimum) {
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    const auto ink = [&image](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 235;
    };
    std::vector<bool> seen(std::size_t(image.width()) * std::size_t(image.height()));
    int patches = 0;
    for (int y0 = 0; y0 < image.height(); ++y0)
        for (int x0 = 0; x0 < image.width(); ++x0) {
            if (seen[std::size_t(y0) * image.width() + x0] || !ink(x0, y0))
                continue;
            int size = 0;
            std::vector<QPoint> open{QPoint(x0, y0)};
            seen[std::size_t(y0) * image.width() + x0] = true;
            while (!open.empty()) {
                const QPoint p = open.back();
                open.pop_back();
                ++size;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = p.x() + dx, y = p.y() + dy;
                        if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
                            continue;
                        const std::size_t at = std::size_t(y) * image.width() + x;
                        if (!seen[at] && ink(x, y)) {
                            seen[at] = true;
                            open.emplace_back(x, y);
                        }
                    }
            }
            patches += size >= minimum;
        }
    return patches;
}

// Keeps the pictures an example left behind as PNG files in the folder named
// by HUEBROOK_EXAMPLE_RESULTS, for a person to look at; nothing without it.
void KeepResults(int number, const QString& language, const QList<TfrmMDIChild*>& windows) {
    const QString folder = qEnvironmentVariable("HUEBROOK_EXAMPLE_RESULTS");
    if (folder.isEmpty())
        return;
    for (int k = 0; k < windows.size(); ++k) {
        const TDIBImage& image = windows[k]->Image();
        QImage picture(image.Width(), image.Height(), QImage::Format_RGB888);
        for (int y = 0; y < image.Height(); ++y) {
            const uint8_t* from = image.Row(y);
            uint8_t* to = picture.scanLine(y);
            for (int x = 0; x < image.Width(); ++x, from += 3, to += 3) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
        }
        picture.save(QDir(folder).filePath(QStringLiteral("example%1-%2-%3.png").arg(number).arg(language).arg(k)));
    }
}

using TCheck = std::function<void(const QList<TfrmMDIChild*>& windows)>;

} // namespace

class BuiltInExamplesTest : public QObject {
    Q_OBJECT

private:
    TAnsweringBoxes Boxes;
    TMessageBoxHandler* PreviousBoxes = nullptr;

    // Plays example number in language, started the way a user starts it
    // (from the Examples menu, or with "Yes" in the Techniques dialog shown
    // at start), and hands the image windows left at the end to check.
    void Play(int number, const QString& language, int windows, const TCheck& check) {
        QFETCH(bool, fromTechniques);
        QVERIFY(platform::WriteRegString(QStringLiteral("DirSection"), QStringLiteral("LanguageFileName"),
                                         language + QStringLiteral(".ini")));
        TfrmMDIParent w;
        w.ShowTechniquesAtStart = fromTechniques;
        QVERIFY(w.Initialise());
        w.LocalSettings.ShowTechniques = 1;
        w.LocalSettings.NextTechnique = uint8_t(number);
        w.PlaybackSpeed() = 20;
        w.Playback->LongestNote = 30;

        // The questions on the way: the technique shown is offered with
        // "Yes", and the program's own language is chosen. A window the
        // example does not close itself within seconds is one it did not
        // expect: it is closed and counted against the example.
        QTimer answer;
        answer.setInterval(50);
        QStringList unexpected;
        QString techniqueShown;
        QPointer<QWidget> waiting;
        QElapsedTimer waited;
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* tips = qobject_cast<TTipBox*>(modal)) {
                techniqueShown = tips->lbHeading->text();
                tips->btYes->click();
                return;
            }
            if (auto* form = qobject_cast<TSelectLanguageForm*>(modal)) {
                const QList<QListWidgetItem*> items = form->lstLanguages->findItems(language, Qt::MatchExactly);
                if (!items.isEmpty())
                    form->lstLanguages->setCurrentItem(items.front());
                form->btOK->click();
                return;
            }
            if (modal != waiting) {
                waiting = modal;
                waited.start();
            } else if (modal && waited.elapsed() > 10000) {
                unexpected.append(QString::fromLatin1(modal->metaObject()->className()));
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        answer.start();
        Boxes.Texts.clear();
        Boxes.Errors.clear();
        w.showMaximized();
        w.activateWindow();
        // The Techniques dialog may hold the focus while this waits.
        QVERIFY(fromTechniques ? QTest::qWaitForWindowExposed(&w) : QTest::qWaitForWindowActive(&w));
        if (fromTechniques)
            QTRY_VERIFY(techniqueShown.endsWith(QStringLiteral(" %1").arg(number)));
        else
            w.mnExample[std::size_t(number - 1)]->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.Playback->Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.Playback->Playing, 120000);
        answer.stop();
        // Both languages of the program are there, with a note each time.
        QCOMPARE(w.Example.Languages, (std::vector<std::string>{"English", "Deutsch"}));
        for (int i = 0; i < w.Example.Count(); ++i)
            if (TShowCmdNote* note = w.Example[i]->Note())
                for (int k = 0; k < note->Notes.Count(); ++k)
                    QVERIFY2(!note->Notes[k]->Text.empty(), qPrintable(QStringLiteral("note %1").arg(i)));
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(' ')));
        QVERIFY2(Boxes.Errors.isEmpty(), qPrintable(Boxes.Errors.join('\n')));
        // The closing message and nothing else: a question the example does
        // not answer itself would stop it in front of a user.
        QVERIFY2(Boxes.Texts == QStringList{Language().GetText(text::common::InfoExampleEnded)},
                 qPrintable(Boxes.Texts.join('\n')));
        KeepResults(number, language, w.ImageWindows());
        QCOMPARE(w.ImageWindows().size(), windows);
        check(w.ImageWindows());
        for (QMdiSubWindow* sub : w.MdiArea()->subWindowList())
            static_cast<TfrmMDIChild*>(sub)->Saved = true;
        w.CloseImageWindowsWithoutAsking();
    }

private slots:
    void initTestCase() {
        TfrmMDIParent::SetProgramDirectory(QStringLiteral(HUEBROOK_PROGRAM_DIR));
        PreviousBoxes = SetMessageBoxHandler(&Boxes);
    }
    void cleanupTestCase() { SetMessageBoxHandler(PreviousBoxes); }

    void examplePlaysToItsPromise_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("fromTechniques");
        for (int number = 1; number <= 15; ++number)
            for (const char* language : {"English", "Deutsch"})
                for (const bool fromTechniques : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3")
                                                 .arg(number)
                                                 .arg(QLatin1String(language))
                                                 .arg(QLatin1String(fromTechniques ? "techniques" : "menu"))))
                        << number << QString::fromLatin1(language) << fromTechniques;
    }
    void examplePlaysToItsPromise() {
        QFETCH(int, number);
        QFETCH(QString, language);
        switch (number) {
        case 1:
            // The marked grass is green again: green rises above red, and
            // far above it compared with the yellowish original.
            Play(1, language, 2, [](const QList<TfrmMDIChild*>& windows) {
                const TMeans before = MeanColour(windows[0]->Image(), 60, 200, 100, 240);
                const TMeans after = MeanColour(windows[1]->Image(), 60, 200, 100, 240);
                QVERIFY2(before.Green / before.Red < 1.0, qPrintable(QString::number(before.Green / before.Red)));
                QVERIFY2(after.Green / after.Red > 1.3, qPrintable(QString::number(after.Green / after.Red)));
            });
            break;
        case 2:
            // Every marked flower turns a clearer blue, the lavender one
            // included, while a leaf and the ladybird keep their colours.
            Play(2, language, 2, [](const QList<TfrmMDIChild*>& windows) {
                for (const QRect& petal : {QRect(28, 66, 14, 14), QRect(96, 52, 14, 14), QRect(312, 178, 14, 14),
                                           QRect(392, 258, 14, 14)}) {
                    const TMeans before = MeanColour(windows[0]->Image(), petal.left(), petal.top(),
                                                     petal.right() + 1, petal.bottom() + 1);
                    const TMeans after = MeanColour(windows[1]->Image(), petal.left(), petal.top(),
                                                    petal.right() + 1, petal.bottom() + 1);
                    QVERIFY2(after.Blue / after.Red > 1.15 * before.Blue / before.Red,
                             qPrintable(QStringLiteral("%1,%2").arg(petal.x()).arg(petal.y())));
                }
                for (const QRect& other : {QRect(240, 170, 20, 20), QRect(330, 138, 20, 14)}) {
                    const TMeans before = MeanColour(windows[0]->Image(), other.left(), other.top(),
                                                     other.right() + 1, other.bottom() + 1);
                    const TMeans after = MeanColour(windows[1]->Image(), other.left(), other.top(),
                                                    other.right() + 1, other.bottom() + 1);
                    QVERIFY2(qAbs(after.Red - before.Red) < 8 && qAbs(after.Green - before.Green) < 8 &&
                                 qAbs(after.Blue - before.Blue) < 8,
                             qPrintable(QStringLiteral("%1 %2 %3 -> %4 %5 %6")
                                            .arg(before.Red).arg(before.Green).arg(before.Blue)
                                            .arg(after.Red).arg(after.Green).arg(after.Blue)));
                }
            });
            break;
        case 3:
            // The marked part of the suit takes the stored orange, brightness
            // included; the rest of the picture follows it.
            Play(3, language, 2, [](const QList<TfrmMDIChild*>& windows) {
                const TMeans after = MeanColour(windows[1]->Image(), 62, 252, 108, 298);
                const QString said = QStringLiteral("%1 %2 %3").arg(after.Red).arg(after.Green).arg(after.Blue);
                QVERIFY2(qAbs(after.Red - 201) < 12 && qAbs(after.Green - 88) < 12 && qAbs(after.Blue - 62) < 12,
                         qPrintable(said));
                const TMeans face = MeanColour(windows[0]->Image(), 170, 60, 210, 110);
                const TMeans faceAfter = MeanColour(windows[1]->Image(), 170, 60, 210, 110);
                QVERIFY(faceAfter.Red > face.Red * 1.3);
                QVERIFY(faceAfter.Red / faceAfter.Blue > face.Red / face.Blue);
            });
            break;
        case 4:
            // Inside the internal area the picture spreads much wider than
            // the haze allowed.
            Play(4, language, 2, [](const QList<TfrmMDIChild*>& windows) {
                const QRect area(300, 118, 82, 54);
                const int before = BrightnessSpread(windows[0]->Image(), area);
                const int after = BrightnessSpread(windows[1]->Image(), area);
                QVERIFY2(after > before * 7 / 5, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
            });
            break;
        case 5:
            // The marked porcelain is white, and the picture spreads wider.
            Play(5, language, 2, [](const QList<TfrmMDIChild*>& windows) {
                const TMeans gray = MeanColour(windows[0]->Image(), 140, 78, 152, 90);
                const TMeans cup = MeanColour(windows[1]->Image(), 140, 78, 152, 90);
                QVERIFY2(cup.Red > 225 && cup.Green > 225 && cup.Blue > 225 && cup.Red - gray.Red > 25 &&
                             cup.Green - gray.Green > 25 && cup.Blue - gray.Blue > 25,
                         qPrintable(QStringLiteral("%1 %2 %3").arg(cup.Red).arg(cup.Green).arg(cup.Blue)));
                QVERIFY(BrightnessSpread(windows[1]->Image()) > BrightnessSpread(windows[0]->Image()) * 5 / 4);
            });
            break;
        case 6:
            // The example answers the background question itself (a question
            // left open fails the run). The cup turns white and the dark wood
            // gains no blue.
            Play(6, language, 2, [](const QList<TfrmMDIChild*>& windows) {
                const TMeans orange = MeanColour(windows[0]->Image(), 140, 78, 152, 90);
                const TMeans cup = MeanColour(windows[1]->Image(), 140, 78, 152, 90);
                QVERIFY2(orange.Red - orange.Blue > 100 && cup.Blue > 205 && cup.Red - cup.Blue < 40,
                         qPrintable(QStringLiteral("%1 %2 %3").arg(cup.Red).arg(cup.Green).arg(cup.Blue)));
                const TMeans wood = MeanColour(windows[0]->Image(), 10, 10, 60, 40);
                const TMeans woodAfter = MeanColour(windows[1]->Image(), 10, 10, 60, 40);
                QVERIFY(woodAfter.Blue <= wood.Blue + 2 && woodAfter.Red > 3 * woodAfter.Blue);
            });
            break;
        case 7:
            // The haze is gone: brightness spreads much wider.
            Play(7, language, 2, [](const QList<TfrmMDIChild*>& windows) {
                const int before = BrightnessSpread(windows[0]->Image());
                const int after = BrightnessSpread(windows[1]->Image());
                QVERIFY2(after > before * 3 / 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
            });
            break;
        case 8:
            // The saucer takes the stored red, brightness included, and the
            // whole picture is much brighter.
            Play(8, language, 2, [](const QList<TfrmMDIChild*>& windows) {
                const TMeans saucer = MeanColour(windows[1]->Image(), 94, 116, 114, 136);
                QVERIFY2(qAbs(saucer.Red - 168) < 12 && qAbs(saucer.Green - 41) < 12 && qAbs(saucer.Blue - 14) < 12,
                         qPrintable(QStringLiteral("%1 %2 %3").arg(saucer.Red).arg(saucer.Green).arg(saucer.Blue)));
                const TDIBImage& before = windows[0]->Image();
                const TMeans all = MeanColour(before, 0, 0, before.Width(), before.Height());
                const TMeans allAfter = MeanColour(windows[1]->Image(), 0, 0, before.Width(), before.Height());
                QVERIFY(allAfter.Red + allAfter.Green + allAfter.Blue > 1.25 * (all.Red + all.Green + all.Blue));
            });
            break;
        case 9:
            // Transfer: the dark ground turns white, a marked petal stays as
            // it was. Fill: that petal is the stored orange, the ground as it was.
            Play(9, language, 3, [](const QList<TfrmMDIChild*>& windows) {
                const QRect ground(20, 20, 40, 40);
                const QRect petal(140, 160, 20, 16);
                const auto mean = [](TfrmMDIChild* window, QRect r) {
                    return MeanColour(window->Image(), r.left(), r.top(), r.right() + 1, r.bottom() + 1);
                };
                const auto same = [](TMeans a, TMeans b, double within) {
                    return qAbs(a.Red - b.Red) <= within && qAbs(a.Green - b.Green) <= within &&
                           qAbs(a.Blue - b.Blue) <= within;
                };
                const TMeans dark = mean(windows[0], ground);
                QVERIFY(dark.Red < 40 && dark.Green < 40 && dark.Blue < 40);
                QVERIFY(same(mean(windows[1], ground), TMeans{255, 255, 255}, 0.5));
                QVERIFY(same(mean(windows[1], petal), mean(windows[0], petal), 0.5));
                QVERIFY(same(mean(windows[2], petal), TMeans{235, 110, 20}, 0.5));
                QVERIFY(same(mean(windows[2], ground), dark, 0.5));
            });
            break;
        case 10:
            // Without a printer queue the sheet becomes a PDF file in the
            // documents folder, with the three pictures side by side on it.
            Play(10, language, 3, [](const QList<TfrmMDIChild*>&) {
                const QString pdf = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                        .filePath(QStringLiteral("Huebrook example print.pdf"));
                QVERIFY2(QFileInfo::exists(pdf), qPrintable(pdf));
                QTemporaryDir folder;
                QProcess render;
                render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                                          QStringLiteral("-singlefile"), pdf, folder.filePath("page")});
                QVERIFY(render.waitForFinished(60000));
                QCOMPARE(render.exitCode(), 0);
                const QImage page(folder.filePath(QStringLiteral("page.png")));
                QVERIFY(!page.isNull());
                if (const QString keep = qEnvironmentVariable("HUEBROOK_EXAMPLE_RESULTS"); !keep.isEmpty())
                    page.save(QDir(keep).filePath(QStringLiteral("example10-page.png")));
                QCOMPARE(LargeInkPatches(page, 200), 3);
                QFile::remove(pdf);
            });
            break;
        case 11:
            // Step one spreads the flat picture; step two takes the purple out
            // of the marked petals and leaves the green ground alone.
            Play(11, language, 3, [](const QList<TfrmMDIChild*>& windows) {
                QVERIFY(BrightnessSpread(windows[1]->Image()) > BrightnessSpread(windows[0]->Image()) * 5 / 4);
                for (const QRect& petal : {QRect(320, 180, 20, 20), QRect(200, 145, 20, 15), QRect(420, 130, 20, 15)}) {
                    const TMeans first = MeanColour(windows[1]->Image(), petal.left(), petal.top(),
                                                    petal.right() + 1, petal.bottom() + 1);
                    const TMeans second = MeanColour(windows[2]->Image(), petal.left(), petal.top(),
                                                     petal.right() + 1, petal.bottom() + 1);
                    QVERIFY2(first.Blue - first.Green > 15 && second.Blue - second.Green < (first.Blue - first.Green) / 2,
                             qPrintable(QStringLiteral("%1 -> %2").arg(first.Blue).arg(second.Blue)));
                }
                const TMeans ground = MeanColour(windows[1]->Image(), 20, 150, 60, 200);
                const TMeans groundAfter = MeanColour(windows[2]->Image(), 20, 150, 60, 200);
                QVERIFY(qAbs(ground.Red - groundAfter.Red) < 1 && qAbs(ground.Green - groundAfter.Green) < 1 &&
                        qAbs(ground.Blue - groundAfter.Blue) < 1);
            });
            break;
        case 12:
            // Inside the hatched area the marked flower turns pink; the same
            // blue outside it is left alone.
            Play(12, language, 2, [](const QList<TfrmMDIChild*>& windows) {
                const TMeans inside = MeanColour(windows[0]->Image(), 28, 66, 42, 80);
                const TMeans insideAfter = MeanColour(windows[1]->Image(), 28, 66, 42, 80);
                QVERIFY2(insideAfter.Red > insideAfter.Blue * 0.9 && inside.Red < inside.Blue * 0.7,
                         qPrintable(QStringLiteral("%1 %2 %3").arg(insideAfter.Red).arg(insideAfter.Green).arg(insideAfter.Blue)));
                const TMeans outside = MeanColour(windows[0]->Image(), 312, 178, 326, 192);
                const TMeans outsideAfter = MeanColour(windows[1]->Image(), 312, 178, 326, 192);
                QVERIFY(qAbs(outside.Red - outsideAfter.Red) < 1 && qAbs(outside.Blue - outsideAfter.Blue) < 1);
            });
            break;
        case 13:
            // The right part was dragged exactly 240 pixels right and 20 up:
            // the panorama is as wide as the dune was, each part in its place.
            Play(13, language, 3, [](const QList<TfrmMDIChild*>& windows) {
                const TDIBImage& left = windows[0]->Image();
                const TDIBImage& right = windows[1]->Image();
                const TDIBImage& panorama = windows[2]->Image();
                QCOMPARE(panorama.Width(), 640);
                QCOMPARE(panorama.Height(), 400);
                const auto difference = [&panorama](const TDIBImage& part, int at, int from, int to) {
                    double sum = 0;
                    for (int y = 0; y < panorama.Height(); ++y)
                        for (int x = 3 * from; x < 3 * to; ++x)
                            sum += qAbs(panorama.Row(y)[3 * at + x] - part.Row(y)[x]);
                    return sum / (3.0 * (to - from) * panorama.Height());
                };
                QVERIFY(difference(left, 0, 0, 260) < 0.5);
                QVERIFY(difference(right, 260, 0, 380) < 0.5);
            });
            break;
        case 14:
            // Repeat used the first picture's curves on the second: every
            // channel value of the second maps as the same value of the first did.
            Play(14, language, 4, [](const QList<TfrmMDIChild*>& windows) {
                const TDIBImage& first = windows[0]->Image();
                const TDIBImage& firstAfter = windows[1]->Image();
                const TDIBImage& second = windows[2]->Image();
                const TDIBImage& secondAfter = windows[3]->Image();
                std::array<std::array<int, 256>, 3> curve;
                for (auto& channel : curve)
                    channel.fill(-1);
                for (int y = 0; y < first.Height(); ++y)
                    for (int x = 0; x < 3 * first.Width(); ++x)
                        curve[x % 3][first.Row(y)[x]] = firstAfter.Row(y)[x];
                int compared = 0, differing = 0;
                for (int y = 0; y < second.Height(); ++y)
                    for (int x = 0; x < 3 * second.Width(); ++x)
                        if (const int expected = curve[x % 3][second.Row(y)[x]]; expected >= 0) {
                            ++compared;
                            differing += qAbs(secondAfter.Row(y)[x] - expected) > 1;
                        }
                QVERIFY2(compared > 3 * second.Width() * second.Height() * 9 / 10 && differing == 0,
                         qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(compared)));
                QVERIFY(BrightnessSpread(secondAfter) > BrightnessSpread(second) * 5 / 4);
            });
            break;
        case 15:
            // First try, the gray wall as white: the wall turns white and the
            // lighter backdrop is blown out. Second try, the shuttle: it is a
            // neutral white, the wall stays gray and the face loses its green.
            Play(15, language, 3, [](const QList<TfrmMDIChild*>& windows) {
                const auto at = [&windows](int window, QRect r) {
                    return MeanColour(windows[window]->Image(), r.left(), r.top(), r.right() + 1, r.bottom() + 1);
                };
                const QRect wall(368, 112, 12, 12), backdrop(232, 96, 12, 12), shuttle(280, 144, 10, 10),
                    face(140, 70, 30, 30);
                const TMeans wallWhite = at(1, wall), blown = at(1, backdrop);
                QVERIFY(std::min({wallWhite.Red, wallWhite.Green, wallWhite.Blue}) > 230);
                QVERIFY(std::min({blown.Red, blown.Green, blown.Blue}) > 250);
                const TMeans white = at(2, shuttle), gray = at(2, wall), skin = at(2, face), greenish = at(0, face);
                QVERIFY2(std::min({white.Red, white.Green, white.Blue}) > 240 &&
                             std::max({white.Red, white.Green, white.Blue}) - std::min({white.Red, white.Green, white.Blue}) < 8,
                         qPrintable(QStringLiteral("%1 %2 %3").arg(white.Red).arg(white.Green).arg(white.Blue)));
                QVERIFY(std::max({gray.Red, gray.Green, gray.Blue}) < 215);
                QVERIFY(greenish.Green > greenish.Red && skin.Red > skin.Green + 15 && skin.Green > skin.Blue);
                QVERIFY(at(1, face).Green > skin.Green + 15);
            });
            break;
        default:
            QFAIL("no check for this example");
        }
    }
};

HUEBROOK_SANDBOXED_TEST_MAIN(BuiltInExamplesTest)
#include "builtin_examples_qtest.moc"
