#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built program into a fresh prefix, as a user or a package
# would, and starts it from there: it must find its own files in the shared
# data folder, answer --version and --help without a display, and come up
# with a picture given on its command line.
#   installed_program.sh BUILD-FOLDER VERSION
set -euo pipefail
build="$1" version="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for file in bin/huebrook share/huebrook/Language/English.ini share/huebrook/Language/Deutsch.ini \
    share/huebrook/help/index.html share/huebrook/Images/Example1.shw share/huebrook/Images/Example15.shw \
    share/huebrook/Images/Meadow.jpg share/applications/studio.quillfen.Huebrook.desktop \
    share/metainfo/studio.quillfen.Huebrook.metainfo.xml \
    share/icons/hicolor/scalable/apps/studio.quillfen.Huebrook.svg \
    share/icons/hicolor/48x48/apps/studio.quillfen.Huebrook.png; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
# Nothing of the build tree came along, nor what only the build reads.
[ ! -e "$prefix/bin/Language" ] || fail "the program's files lie beside the installed executable"
[ ! -e "$prefix/share/huebrook/icons/icons.qrc" ] || fail "the icons' resource list is installed"
[ ! -e "$prefix/share/huebrook/Collection" ] || fail "an empty colour collection folder is installed"

export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
# Without any display: the answers come before the window system is asked.
[ "$(env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$prefix/bin/huebrook" --version)" = "Huebrook $version" ] ||
    fail "--version"
env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$prefix/bin/huebrook" --help | grep -q -- "--version" || fail "--help"
if "$prefix/bin/huebrook" --no-such-option 2>/dev/null; then fail "an unknown option was accepted"; fi

# A small picture given by a relative name, opened at start; the program
# takes a picture of its window and ends. It can only get that far when it
# found its language files in the installed data folder.
cd "$scratch"
base64 -d > orange.png <<'PNG'
iVBORw0KGgoAAAANSUhEUgAAAAgAAAAGCAIAAABxZ0isAAAAFElEQVR4nGM8UaHBgA0wYRWlkwQA1NoBdHHKCoYAAAAASUVORK5CYII=
PNG
HUEBROOK_SCREENSHOT="$scratch/window.png" timeout 120 "$prefix/bin/huebrook" orange.png ||
    fail "the installed program did not start and take its picture (exit $?)"
[ -s "$scratch/window.png" ] || fail "no picture of the window"
# The folder the installation leaves out: the program makes it where it may
# write, here in its own data folder.
[ -d "$prefix/share/huebrook/Collection" ] || fail "the program did not make its colour collection folder"
echo "installed program works"
