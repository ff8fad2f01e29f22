#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package Tarnel needs to build, run and test.
# Sourced or run by ./run and ./test; does nothing when all are present.
set -euo pipefail

TARNEL_PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6svg6
  libsqlite3-dev libvips-dev libplist-dev libglib2.0-dev libfreetype-dev
  # the history's digests (SHA-256 of libcrypto)
  libssl-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-vie tesseract-ocr-eng
  # the `tesseract` command, the baseline of the text-recognition benchmark
  tesseract-ocr
  libxcb1-dev libxcb-xfixes0-dev libxcb-xinput-dev libxcb-xkb-dev
  libxcb-xtest0-dev libxcb-res0-dev libxcb-keysyms1-dev
  # the live benchmark's probe (XTest, XDamage)
  libx11-dev libxtst-dev libxdamage-dev
  libatspi2.0-dev at-spi2-core dbus
  # the settings store where the accessibility bus keeps its switch, on the tests' own buses
  dconf-service
  libgtest-dev libgmock-dev libbenchmark-dev
  # runtime look
  fonts-material-design-icons-iconfont fonts-noto-core qt6-image-formats-plugins
  # tests and the virtual display
  xvfb xauth openbox xdotool xclip xsel x11-utils x11-xserver-utils trayer dbus-x11
  imagemagick sqlite3 xterm python3 chromium
  # the Debian package and its checks
  dpkg-dev fakeroot file lintian appstream desktop-file-utils
  keepassxc  # with keepassxc-cli
  # fuzzing (libFuzzer and the sanitizer runtimes of clang)
  clang libclang-rt-14-dev
  # a GTK text editor with an Edit menu, for the selection copy's end-to-end test
  mousepad
  # a VTE terminal and a second browser, for the highlighted text and the paste by keys
  xfce4-terminal firefox-esr
  # the accessibility check reads the panel through AT-SPI from Python
  python3-gi gir1.2-atspi-2.0
  # an application whose accessibility stalls, served on the accessibility bus from Python
  python3-dbus
  # Vietnamese typing through a real input method (IBus with Unikey's Telex)
  ibus ibus-unikey
  # a real screen capture piped into pictavor
  maim
  # a Wayland session without clipboard access for background applications
  weston
  # the Wayland clipboard (data control): the client library and its protocol code generator
  libwayland-dev libwayland-bin
  # the Wayland end-to-end session: headless sway with Xwayland, its clipboard tools, and Qt's
  # Wayland platform (the test programs use it; Tarnel must not start on it under Xwayland)
  sway xwayland wl-clipboard qt6-wayland
  # the standard keymap of our virtual keyboard on Wayland, and screen captures there
  libxkbcommon-dev grim
  # KDE Plasma on Wayland: KWin (its virtual backend runs the end-to-end session) and the XML of
  # its own protocols (fake input)
  kwin-wayland plasma-wayland-protocols
  # GNOME on Wayland: its compositor (mutter, headless, runs the end-to-end session), the
  # schemas of its settings, where the user's custom shortcuts live, and the `gsettings` command
  # the test reads them back with
  mutter gnome-settings-daemon-common libglib2.0-bin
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
