#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared set-up for scripts/run and scripts/test: installs the Debian packages
# the build needs (through sudo when not root) and leaves the rest to CMake.
set -euo pipefail

HUEBROOK_PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev
  qt6-svg-dev
  qt6-translations-l10n
  libjpeg62-turbo-dev libpng-dev libtiff-dev libexiv2-dev
  libjpeg-turbo-progs
  libsane-dev
  poppler-utils
  xdg-utils
  desktop-file-utils appstream dpkg-dev
)

huebrook_install_packages() {
  local missing=()
  for package in "${HUEBROOK_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

huebrook_jobs() {
  nproc 2>/dev/null || echo 2
}
