#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every screenshot the AppStream file names is a picture in the tree that is
# published at that address, with the size the file gives it: a catalogue
# that fetches a missing or differently sized picture shows none.
#   screenshots.sh METAINFO SCREENSHOT-FOLDER
set -euo pipefail
metainfo="$1" folder="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_word() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }

count=0
while IFS='|' read -r width height url; do
    file="$folder/${url##*/}"
    [ -f "$file" ] || fail "$url is not in $folder"
    [ "$(od -An -c -j1 -N3 "$file" | tr -d ' ')" = PNG ] || fail "$file is not a PNG"
    [ "$(png_word "$file" 16)x$(png_word "$file" 20)" = "${width}x${height}" ] ||
        fail "$file is not ${width}x${height}"
    count=$((count + 1))
done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\([^<]*\)</image>.*|\1\|\2\|\3|p' "$metainfo")
[ "$count" -gt 0 ] || fail "no screenshots in $metainfo"
[ "$count" -eq "$(grep -c '<image' "$metainfo")" ] || fail "an image entry without its size"
echo "$count screenshots in place"
