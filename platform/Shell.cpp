// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>

namespace platform {

namespace {

TShellHandler& InstalledHandler() {
    static TShellHandler handler;
    return handler;
}

} // namespace

TShellHandler SetShellHandler(TShellHandler handler) {
    TShellHandler previous = std::move(InstalledHandler());
    InstalledHandler() = std::move(handler);
    return previous;
}

bool IsShellAddress(const QUrl& address) {
    if (!address.isValid() || address.isRelative())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !address.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return address.path().contains(QLatin1Char('@'));
    if (scheme == QLatin1String("file"))
        return address.isLocalFile() && QDir::isAbsolutePath(address.toLocalFile());
    return false;
}

bool ShellOpen(const QUrl& address) {
    if (!IsShellAddress(address))
        return false;
    // A copy, so that a handler may replace itself while it runs.
    if (const TShellHandler handler = InstalledHandler())
        return handler(address);
    // The desktop services need a GUI application to talk to the desktop.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    return QDesktopServices::openUrl(address);
}

} // namespace platform
