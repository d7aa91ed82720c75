// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window as the file operations see it: stored save options, the
// progress captions shown, and the image windows made.

#include "imagewin/ImageWindowTesting.h"
#include "imageio/ImageFiles.h"

#include <QList>
#include <QStringList>
#include <QtTest>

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
