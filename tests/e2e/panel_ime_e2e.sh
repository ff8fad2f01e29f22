#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Typing Vietnamese from the history list through a real input method: IBus with the Unikey
# engine (Telex) on a private session bus. With the list focused, "ddiaj " composes "địa ",
# whose first key must reach the input method too; the search then leaves the one item
# "Địa chỉ giao hàng" (a first "d" typed past the input method makes it "ddịa ", no item).
#   panel_ime_e2e.sh GRAB_CLIENT PANEL_FILL
set -u
grab_client=$1
panel_fill=$2
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" panel-ime
folder="$XDG_DATA_HOME/TarnelNative"

accessibility_bus || exit 1
# The daemon writes its address under XDG_CONFIG_HOME, where the toolkit's IBus plugin reads it.
ibus-daemon --panel=disable --xim >"$work/ibus.log" 2>&1 &
pids+=($!)
# Setting the engine also runs setxkbmap, which fails on a bare X server and makes the command
# report failure although the engine is set; the engine in use is what counts.
engine_set() { ibus engine Unikey; [ "$(ibus engine 2>/dev/null)" = Unikey ]; }
wait_for 30 engine_set || { fail "IBus did not take the Unikey engine"; cat "$work/ibus.log"; exit 1; }

mkdir -p "$folder" && chmod 700 "$folder"
# "Dự án mới" also holds a d: no prefix of the typing but "đi…" leaves one row alone.
"$panel_fill" "$folder/memory.sqlite" "Dự án mới" "Lịch họp thứ Hai" "Ghi chú mua sắm" \
  "Địa chỉ giao hàng" ||
  { fail "could not fill the history"; exit 1; }

# The search field's text is read through AT-SPI, once every key has been taken in.
QT_IM_MODULE=ibus QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
held() { tarnel_launched "$tarnel_pid" && [ "$("$grab_client" key 65 v </dev/null)" = refused ]; }
wait_for 40 held || { fail "Super+Shift+V never registered"; cat "$work/tarnel.log"; exit 1; }

panel_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 640x500' && echo "$w"
  done | head -n1 | grep .; }
panel_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(panel_window)" ]; }
xdotool key --clearmodifiers super+shift+v
wait_for 10 panel_active && pass "panel shown" || { fail "no panel"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$(panel_window)")"

uniform() { [ "$(import -silent -window root -crop "$1x$2+$3+$4" -format %k info:- 2>/dev/null)" = 1 ]; }
row1() { uniform 50 18 $((X + 556)) $((Y + 157 + 20)); }
row2() { uniform 50 18 $((X + 556)) $((Y + 157 + 56 + 20)); }
row3() { uniform 50 18 $((X + 556)) $((Y + 157 + 112 + 20)); }
three_rows() { ! row3; }  # four rows listed at first
wait_for 10 three_rows && pass "three rows drawn" || fail "rows missing"

# A click in the list gives it the focus; the typing starts there.
xdotool mousemove $((X + 300)) $((Y + 157 + 84)) click 1
xdotool type --delay 80 'ddiaj '
field_is() {
  AT_SPI_BUS_ADDRESS=$a11y_address /usr/bin/python3 "$(dirname "$0")/atspi_tree.py" "$tarnel_pid" >"$work/tree.txt" 2>/dev/null &&
    grep -qxF "field: $1" "$work/tree.txt"
}
wait_for 20 field_is "địa" && pass "Telex from the list composes địa in the search field" ||
  { fail "the search field does not read địa"; grep '^field' "$work/tree.txt"; }
one_row() { ! row1 && row2 && row3; }
wait_for 10 one_row && pass "the search leaves Địa chỉ giao hàng alone" ||
  fail "the search did not leave one row"
[ -n "${TARNEL_PANEL_SHOT:-}" ] && import -silent -window root "$TARNEL_PANEL_SHOT"

[ $failures -eq 0 ] && echo "all input-method checks passed"
exit $((failures > 0))
