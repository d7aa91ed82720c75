// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The small window shown while a page goes to the printer: which image is
// being printed, on which printer, and a Cancel button. It has no system
// buttons; Cancel, Escape and the window manager's close request all do the
// same: tell the printing run once, then hide the window.
//
// While it is shown it blocks input to the program's other windows, because
// the run lets pending events through between images: closing an image
// window then would free an image the run is about to draw.

#include <QDialog>
#include <QString>

#include <functional>

class QCloseEvent;
class QLabel;
class QPushButton;

class TAbortPrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TAbortPrintForm(QWidget* parent = nullptr);

    // Set by the printing run; called at most once, on the first Cancel.
    std::function<void()> OnCancel;

    void SetImageName(const QString& name);
    // Shown through the "on %s" text of the loaded language.
    void SetPrinterName(const QString& name);

    QString ImageName() const;
    QString PrinterText() const;

public slots:
    void btCancelClick();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lbPrinting;
    QLabel* lbImageName;
    QLabel* lbPrinter;
    QPushButton* btCancel;
};
