// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SandboxedTestMain.h"
#include "engine/TestImages.h"

// What the image window tests share: a stand-in for the main window, small
// images with a known colour at every pixel, and a main that keeps the
// program away from the user's own settings and screen.

#include "engine/DIBImageUnit.h"
#include "imagewin/ImageWindowHost.h"
#include "imagewin/MDIChild.h"
#include "imagewin/PrivateMessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

Q_DECLARE_METATYPE(TRect)

// Readable values when a comparison fails.
inline char* toString(const TRect& r) {
    return QTest::toString(
        QStringLiteral("(%1, %2, %3, %4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom));
}
inline char* toString(const TPoint& p) {
    return QTest::toString(QStringLiteral("(%1, %2)").arg(p.X).arg(p.Y));
}

// The main window as an image window sees it; the private messages it is
// sent are recorded.
class TFakeHost final : public QObject, public TImageWindowHost {
public:
    explicit TFakeHost(QSize client = QSize(800, 600)) {
        Area.resize(client);
        Area.show();
    }

    QObject* MessageTarget() override { return this; }
    TColorRef CurrentCollectionColor() const override { return CollectionColor; }
    bool PromptToSaveImages() const override { return Prompt; }
    bool AdjustWindowSizeOnZoom() const override { return AdjustOnZoom; }
    bool RecordingExample() const override { return Recording; }
    void NotifyRecorder(int message) override { RecorderMessages.push_back(message); }
    QSize ClientAreaSize() const override { return Area.viewport()->size(); }
    QMdiArea* MdiArea() override { return &Area; }
    THistoryBudget& HistoryBudget() override { return Budget; }

    bool event(QEvent* event) override {
        if (event->type() <= QEvent::User || event->type() > QEvent::MaxUser)
            return QObject::event(event);
        const auto* message = static_cast<TPrivateMessageEvent*>(event);
        Messages.push_back({message->Message, message->Parameter});
        // The main window saves the image it is asked to; here a save may fail.
        if (message->Message == MessageSaveImageWindow && SaveSucceeds)
            reinterpret_cast<TfrmMDIChild*>(message->Parameter)->Saved = true;
        return true;
    }

    // Before the area: the windows in it hold histories of this budget.
    THistoryBudget Budget{uint64_t(1) << 30};
    QMdiArea Area;
    TColorRef CollectionColor = RGBColor(200, 100, 50);
    bool Prompt = true;
    bool AdjustOnZoom = true;
    bool Recording = false;
    bool SaveSucceeds = true;
    QList<int> RecorderMessages;
    QList<std::pair<int, intptr_t>> Messages;
};

// A 24-bit image whose pixel (x, y) has red x, green y and blue x + y (all
// modulo 256), unless colourOf says otherwise.
inline std::unique_ptr<TDIBImage> MakeImage(int width, int height,
                                            const std::function<TColorTriple(int, int)>& colourOf = nullptr) {
    auto image = testimages::Blank(width, height);
    if (!image)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image->Row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const TColorTriple c =
                colourOf ? colourOf(x, y) : ColorTriple(uint8_t(x), uint8_t(y), uint8_t(x + y));
            p[0] = c.B;
            p[1] = c.G;
            p[2] = c.R;
        }
    }
    return image;
}

inline std::unique_ptr<TDIBImage> MakeUniformImage(int width, int height, TColorTriple colour) {
    return MakeImage(width, height, [colour](int, int) { return colour; });
}

// A left-button drag on the picture, through the events a user's mouse gives.
// QTest reads the point (0, 0) as the widget's centre, so tests avoid it.
inline void Drag(QWidget* canvas, QPoint from, QPoint to, Qt::KeyboardModifiers releaseModifiers = {}) {
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, releaseModifiers, to);
}

inline void Click(QWidget* canvas, QPoint at) {
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, at);
}

// Points the settings folders at a temporary folder and runs without a screen.
#define HUEBROOK_IMAGEWIN_TEST_MAIN(TestClass) HUEBROOK_SANDBOXED_TEST_MAIN(TestClass)
