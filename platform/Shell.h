// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hands an address to the desktop: a web page to the user's browser, a
// "mailto:" address to the user's mail program, a local page to whatever shows
// such pages. Only those kinds are passed on; an address of any other scheme
// could make the desktop start a program, so it is refused.

#include <QUrl>

#include <functional>

namespace platform {

// Receives every address instead of the desktop while installed and returns
// whether the address was taken; lets tests see what would be opened without
// starting anything.
using TShellHandler = std::function<bool(const QUrl& address)>;

// Installs handler (an empty one hands addresses to the desktop again) and
// returns the one it replaces.
TShellHandler SetShellHandler(TShellHandler handler);

// Installs a handler for its own lifetime and puts the previous one back.
class TScopedShellHandler {
public:
    explicit TScopedShellHandler(TShellHandler handler) : Previous(SetShellHandler(std::move(handler))) {}
    ~TScopedShellHandler() { SetShellHandler(std::move(Previous)); }
    TScopedShellHandler(const TScopedShellHandler&) = delete;
    TScopedShellHandler& operator=(const TScopedShellHandler&) = delete;

private:
    TShellHandler Previous;
};

// True for the addresses ShellOpen passes on: http, https, mailto and local
// files, each complete and well formed.
bool IsShellAddress(const QUrl& address);

// Opens the address with the desktop's default handler. False when the
// address is refused or the desktop could not open it.
[[nodiscard]] bool ShellOpen(const QUrl& address);

} // namespace platform
