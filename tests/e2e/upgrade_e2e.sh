#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A package upgrade under a running Tarnel: the program and its modules are installed in a
# private prefix and started from there; then the executable and both modules are replaced as
# dpkg replaces them (a new file written beside the old one and renamed over it), by files
# that cannot serve the running program: a program that only leaves a mark, and the two
# modules swapped. A picture put on the clipboard afterwards is saved with its icon by
# Super+Alt+C, and with OCR on the panel stores the picture's words: the running program goes
# on with the files it was started with, and its recognition worker is that same program.
#   upgrade_e2e.sh BUILD_DIR GRAB_CLIENT OCR_PICTURE
set -u
build=$1
grab_client=$2
ocr_picture=$3
: "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" upgrade
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1"; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { fail "cmake --install failed"; cat "$work/install.log"; exit 1; }
program="$prefix/bin/tarnel"
image_module=$(find "$prefix/lib" -name libtarnel-image.so)
text_module=$(find "$prefix/lib" -name libtarnel-text.so)
[ -x "$program" ] && [ -f "$image_module" ] && [ -f "$text_module" ] ||
  { fail "installed: '$program' '$image_module' '$text_module'"; exit 1; }

"$ocr_picture" text "$work/shot.png" "Biên bản họp nhóm Tarnel" "Quyết định: triển khai tháng Giêng" ||
  { fail "could not draw the picture"; exit 1; }

# ---------------------------------------------------------------------------------------
xterm -title tarnel-upgrade-term -e sh -c 'while :; do sleep 60; done' 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-upgrade-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-upgrade-term$' | head -n1)
activate_term() { xdotool windowactivate --sync "$term" >/dev/null 2>&1; }

mkdir -p "$XDG_CONFIG_HOME/dovrane"
printf '[General]\nocr=true\n' >"$XDG_CONFIG_HOME/dovrane/tarnel.conf"
"$program" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
save_held() { tarnel_launched "$tarnel_pid" && [ "$("$grab_client" key 72 c </dev/null)" = refused ]; }
wait_for 20 save_held || { fail "the installed tarnel never held Super+Alt+C"; cat "$work/tarnel.log"; exit 1; }

# ---------------------------------------------------------------------------------------
# The upgrade, file by file as dpkg unpacks it.
replace() {  # replace TARGET NEW_CONTENT_FILE
  cp "$2" "$1.dpkg-new" && chmod 755 "$1.dpkg-new" && mv -f "$1.dpkg-new" "$1"
}
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$work/new-program-ran" >"$work/new-program"
cp "$image_module" "$work/image-module"
cp "$text_module" "$work/text-module"
replace "$program" "$work/new-program" && replace "$image_module" "$work/text-module" &&
  replace "$text_module" "$work/image-module" || { fail "could not replace the files"; exit 1; }
[[ "$(readlink "/proc/$tarnel_pid/exe")" == *" (deleted)" ]] &&
  pass "the running program's file is replaced" || fail "exe: $(readlink "/proc/$tarnel_pid/exe")"

# ---------------------------------------------------------------------------------------
own image/png "$work/shot.png" || { fail "xclip never offered the picture"; exit 1; }
activate_term
xdotool key --clearmodifiers super+alt+c
saved() { [ "$(sql "SELECT count(*) FROM clip WHERE length(icon) > 0")" = 1 ]; }
wait_for 20 saved && pass "a picture copied after the upgrade is saved with its icon" ||
  { fail "picture not saved: $(sql "SELECT count(*) FROM clip") rows"; cat "$work/tarnel.log"; exit 1; }

# With OCR on, the open panel indexes the picture.
activate_term
xdotool key --clearmodifiers super+shift+v
indexed() { [ "$(sql "SELECT count(*) FROM ocr")" = 1 ]; }
wait_for 60 indexed || { fail "the picture was never indexed"; cat "$work/tarnel.log"; }
words=$(sql "SELECT words FROM ocr")
[[ "$words" == *"trien khai"* ]] && pass "its words are stored: '$words'" ||
  fail "stored words '$words'"
[ ! -e "$work/new-program-ran" ] && pass "no worker ran the replacing program" ||
  fail "a worker ran the file now at the program's path"

[ $failures -eq 0 ] && echo "all upgrade checks passed"
exit $((failures > 0))
