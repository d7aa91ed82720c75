// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Asks which of an example's languages its notes should speak.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class TSelectLanguageForm final : public QDialog {
    Q_OBJECT

public:
    TSelectLanguageForm(QWidget* parent, const QStringList& languages, int current);

    QListWidget* lstLanguages = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    // The chosen language, or -1 when the user cancelled or chose none.
    static int Choose(QWidget* parent, const QStringList& languages, int current);
};
