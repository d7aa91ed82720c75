// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The small window shown while the scanner layer works: what it does, how far
// the page has come, and a Cancel button while a page is read. It is not
// modal: the layer keeps the user's input away from the other windows itself
// and polls CancelRequested between its steps.
//
// Cancel, Escape and the window's close request all ask to stop once the
// button is offered; the window then stays, saying that it stops, until the
// layer is done and destroys it. While devices are searched for or opened
// there is nothing to stop, so the three do nothing then.

#include "platform/Twain.h"

#include <QDialog>
#include <QPointer>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

class TScanProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TScanProgressForm(QWidget* parent = nullptr);

    QLabel* lbState;
    QProgressBar* pbPage;
    QPushButton* btCancel;

    void ShowSearching();
    void ShowPage(int number, double fraction);
    bool CancelRequested() const { return Cancelled; }

public slots:
    void btCancelClick();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool Cancelled = false;
};

// The layer's handle on the window; destroying it closes the window.
class TScanProgress : public platform::TTwainProgress {
public:
    // Shown at once, over the middle of parent.
    explicit TScanProgress(QWidget* parent);
    ~TScanProgress() override;
    TScanProgress(const TScanProgress&) = delete;
    TScanProgress& operator=(const TScanProgress&) = delete;

    void ShowSearching() override;
    void ShowPage(int number, double fraction) override;
    bool CancelRequested() const override;
    QWidget* Window() override;

private:
    // The window is the parent's child, so that it stays above it and takes
    // input while a modal parent is up; a parent closed first takes the
    // window with it, and the guarded pointer then reads null.
    QPointer<TScanProgressForm> Form;
};
