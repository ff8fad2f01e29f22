#!/usr/bin/env bash
# Installs every Debian package Tarnel needs to build, run and test.
# Sourced or run by ./run and ./test; does nothing when all are present.
set -euo pipefail

TARNEL_PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6svg6
  libsqlite3-dev libvips-dev libplist-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-vie tesseract-ocr-eng
  libxcb1-dev libxcb-xfixes0-dev libxcb-xinput-dev libxcb-xkb-dev
  libxcb-xtest0-dev libxcb-res0-dev libxcb-keysyms1-dev
  libatspi2.0-dev at-spi2-core dbus
  libgtest-dev libgmock-dev libbenchmark-dev
  # runtime look
  fonts-material-design-icons-iconfont fonts-noto-core qt6-image-formats-plugins
  # tests and the virtual display
  xvfb xauth openbox xdotool xclip xsel x11-utils x11-xserver-utils trayer dbus-x11
  imagemagick sqlite3 xterm python3 chromium
  # the Debian package and its checks
  dpkg-dev fakeroot file lintian appstream desktop-file-utils
)

missing=()
for p in "${TARNEL_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
