// SPDX-License-Identifier: GPL-3.0-or-later
// Image files that reach the main window from outside: named on the command
// line or dropped on it from a file manager.

#include "mainwin/MDIParent.h"

#include "imageio/ImageFiles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The local files among what is dragged; anything else (web links, text)
// is not ours to open.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

void TfrmMDIParent::OpenImageFiles(const QStringList& fileNames) {
    for (const QString& fileName : fileNames) {
        // Each file is tried even when one before it failed; its own error
        // box said why.
        if (OpenImageFile(*this, fileName)) {
            ImageDirectory = QFileInfo(fileName).absolutePath();
            AddRecentFile(fileName);
        }
    }
}

void TfrmMDIParent::dragEnterEvent(QDragEnterEvent* event) {
    // While an example plays or a command runs, the window takes nothing in.
    if (!Busy && !Playback->Playing && !DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmMDIParent::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (Busy || Playback->Playing || files.isEmpty())
        return;
    event->acceptProposedAction();
    // Opening may ask questions in boxes of its own; the file manager's drag
    // must not wait for them.
    QMetaObject::invokeMethod(this, [this, files] { OpenImageFiles(files); }, Qt::QueuedConnection);
}
