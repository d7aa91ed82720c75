// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileDialogView.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace platform {

// Works on every tree view inside the dialog: the last column stops stretching, each column after
// the first is sized to its contents, and the first column, when there is one, stretches into the
// width that is left.
void FitFileDialogColumns(QFileDialog& dialog) {
    for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        if (header->count() > 0)
            header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

} // namespace platform
