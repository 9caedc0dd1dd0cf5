#!/usr/bin/env bash
# Installs, through apt-get, the Debian packages that building, testing and
# running Tallywick need and the machine lacks, and any packages named as
# arguments. Nothing is installed when all are present.
set -euo pipefail

# qt6-charts-dev's CMake files look for Qt's OpenGL module, whose own are in
# libqt6opengl6-dev, which Debian does not make it depend on.
PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libsqlite3-dev python3 python3-dbfread
          python3-dbf python3-openpyxl
          qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libofx-dev
          libxlsxwriter-dev zlib1g-dev fonts-dejavu-core fonts-urw-base35 poppler-utils qpdf
          desktop-file-utils appstream "$@")

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
