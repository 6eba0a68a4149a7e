#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages this project needs, and nothing when all are there.
# usage: scripts/deps.sh [--runtime | --package]
#   --runtime  what building and running the programs needs
#   --package  that and the tools scripts/package-deb.sh uses
#   (none)     everything, for the tests, the fuzzers and the screenshots too
set -euo pipefail
runtime=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev qt6-serialport-dev
         qt6-connectivity-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev zlib1g-dev
         fonts-crosextra-carlito qt6-translations-l10n libqt6svg6 libmosquitto-dev libeigen3-dev)
package=(dpkg-dev file)
developer=(ccache libgtest-dev libgmock-dev libxlsxwriter-dev python3-openpyxl gnumeric clang libfuzzer-14-dev xvfb xauth x11-utils xdotool
           imagemagick fonts-dejavu-core desktop-file-utils appstream man-db lintian
           dbus-daemon python3-dbus python3-gi mosquitto mosquitto-clients openssl)
case "${1:-}" in
  --runtime) packages=("${runtime[@]}") ;;
  --package) packages=("${runtime[@]}" "${package[@]}") ;;
  '') packages=("${runtime[@]}" "${package[@]}" "${developer[@]}") ;;
  *) echo "usage: $0 [--runtime | --package]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing: ${missing[*]}; there is no sudo here: run $0 as root, or install them as root." >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
