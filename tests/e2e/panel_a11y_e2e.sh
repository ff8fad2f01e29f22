#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The history panel as assistive tools see it, through AT-SPI on a private session bus: the list
# is a list whose items are named by the rows' titles, and the buttons drawn as symbols are
# named by their tooltips.
#   panel_a11y_e2e.sh GRAB_CLIENT PANEL_FILL
set -u
grab_client=$1
panel_fill=$2
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" panel-a11y
tree="$(dirname "$0")/atspi_tree.py"
folder="$XDG_DATA_HOME/TarnelNative"

accessibility_bus || exit 1

mkdir -p "$folder" && chmod 700 "$folder"
"$panel_fill" "$folder/memory.sqlite" "Lịch họp thứ Hai" "Ghi chú mua sắm" "https://example.vn/bang-gia" ||
  { fail "could not fill the history"; exit 1; }

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
held() { tarnel_launched "$tarnel_pid" && [ "$("$grab_client" key 65 v </dev/null)" = refused ]; }
wait_for 40 held || {
  fail "Super+Shift+V never registered"; cat "$work/tarnel.log"
  xprop -root AT_SPI_BUS; kill -0 "$tarnel_pid" && echo "tarnel still running"
  exit 1; }

panel_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 640x500' && echo "$w"
  done | head -n1 | grep .; }
xdotool key --clearmodifiers super+shift+v
wait_for 10 panel_window && pass "panel shown" || { fail "no panel"; exit 1; }

# Debian's own Python, where python3-gi lives (a python3 earlier in PATH may lack it).
seen() { AT_SPI_BUS_ADDRESS=$a11y_address /usr/bin/python3 "$tree" "$tarnel_pid" >"$work/tree.txt" 2>"$work/tree.err" && grep -qxF "$1" "$work/tree.txt"; }
for title in "Lịch họp thứ Hai" "Ghi chú mua sắm" "https://example.vn/bang-gia"; do
  wait_for 20 seen "item: $title" && pass "row '$title' is a list item named by its title" ||
    { fail "no list item '$title'"; cat "$work/tree.txt" "$work/tree.err"; }
done
wait_for 10 seen "button: Tùy chọn" && pass "the options symbol button is named by its tooltip" ||
  { fail "no button 'Tùy chọn'"; cat "$work/tree.txt"; }

[ $failures -eq 0 ] && echo "all accessibility checks passed"
exit $((failures > 0))
