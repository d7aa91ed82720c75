// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The About box: the program's name and version, what it is for, and where
// its makers can be reached. The web page and the mail address open in the
// user's browser and mail program.

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

inline constexpr char MakerWebPage[] = "https://huebrook.quillfen.org";
inline constexpr char MakerMailAddress[] = "huebrook@quillfen.org";

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // The two addresses as the shell receives them.
    static QUrl WebPageAddress();
    static QUrl MailAddress();

public slots:
    // Hands a clicked line's address to the desktop.
    void lbAddressLinkActivated(const QString& address);

protected:
    // Centred on the screen, whichever window opened it.
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lbProduct;
    QLabel* lbVersion;
    QLabel* lbDescription;
    QLabel* lbWebPage;
    QLabel* lbMail;
    QPushButton* btOK;
};
