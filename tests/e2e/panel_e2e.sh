#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The history panel on the virtual display, driven only from outside: with seven items saved,
# Super+Shift+V shows the panel, a middle click pasting the highlighted "lich" into the search
# field leaves the one item titled "Lịch…", Return puts it on the clipboard and hides the
# panel, Esc hides it, and the panel's window is gone some seconds after hiding, and Ctrl+Q in
# the panel quits. Without a compositing manager the panel's corners show what lies behind it;
# launching Tarnel again reopens the panel, whose views were released, with its selected first
# row whole; the shortcuts open in a sheet inside the panel, which Esc closes alone.
#   panel_e2e.sh GRAB_CLIENT PANEL_FILL
# With TARNEL_PANEL_SHOT set, the screenshot of the open panel is also copied there; with
# TARNEL_COLD_SHOT and TARNEL_SHORTCUTS_SHOT, those of the panel opened after its views were
# released and of the shortcuts sheet.
set -u
grab_client=$1
panel_fill=$2
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" panel
folder="$XDG_DATA_HOME/TarnelNative"

panel_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 640x500' && echo "$w"
  done | head -n1 | grep .; }
panel_hidden() { ! panel_window; }
# Any window of ours named Tarnel, mapped or not, of the panel's size.
panel_exists() { xdotool search --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 640' && echo "$w"
  done | grep -q .; }
clipboard_is() { [ "$(timeout 2 xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }

# One pixel of the screen as RRGGBB.
pixel() { import -silent -window root -crop "1x1+$1+$2" -depth 8 -format '%[hex:p{0,0}]' info:- 2>/dev/null; }
# True when the screen rectangle W H X Y holds a single colour.
uniform() { [ "$(import -silent -window root -crop "$1x$2+$3+$4" -format %k info:- 2>/dev/null)" = 1 ]; }

# ---------------------------------------------------------------------------------------
# A root colour of its own, so that the panel's corners can be told from black.
xsetroot -solid '#3a6ea5'
# Three saved items, then an xterm in front, then Tarnel.
mkdir -p "$folder" && chmod 700 "$folder"
"$panel_fill" "$folder/memory.sqlite" "Mẫu đơn xin nghỉ phép" "Số hóa đơn tháng Ba" \
  "Danh sách khách mời" "Ghi chú cuộc gọi" "Lịch họp thứ Hai" "Ghi chú mua sắm" "Địa chỉ giao hàng" ||
  { fail "could not fill the history"; exit 1; }

xterm -title tarnel-panel-term -e sh -c 'while :; do sleep 60; done' &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-panel-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-panel-term$' | head -n1)
xdotool windowactivate --sync "$term" >/dev/null 2>&1

"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
# Launch is over once the open shortcut is held (X masks: Shift 1, Super 64).
held() { tarnel_launched "$tarnel_pid" && [ "$("$grab_client" key 65 v </dev/null)" = refused ]; }
wait_for 20 held || { fail "Super+Shift+V never registered"; cat "$work/tarnel.log"; exit 1; }

panel_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(panel_window)" ]; }
open_panel() {
  xdotool windowactivate --sync "$term" >/dev/null 2>&1
  xdotool key --clearmodifiers super+shift+v
  wait_for 10 panel_active
}

# ---------------------------------------------------------------------------------------
open_panel && pass "Super+Shift+V shows the panel" || { fail "no panel"; cat "$work/tarnel.log"; exit 1; }
panel=$(panel_window)
eval "$(xdotool getwindowgeometry --shell "$panel")"  # X, Y of the panel
# Centred on the 1280 × 800 screen, 20 pixels above the centre.
[ "$X" = 320 ] && pass "panel centred horizontally" || fail "panel at x $X"
[ "$Y" = 130 ] && pass "panel 20 pixels above the centre" || fail "panel at y $Y"

import -silent -window root "$work/panel.png"
[ -s "$work/panel.png" ] && pass "screenshot taken" || fail "no screenshot"
[ -n "${TARNEL_PANEL_SHOT:-}" ] && cp "$work/panel.png" "$TARNEL_PANEL_SHOT"
[ "$(pixel $((X + 632)) $((Y + 300)))" = 101323 ] && pass "panel background drawn" ||
  fail "background pixel $(pixel $((X + 632)) $((Y + 300)))"

# openbox composites nothing: the corners show what lies behind, as just outside the panel.
corner=$(pixel $((X + 1)) $((Y + 1)))
outside=$(pixel $((X - 2)) $((Y + 1)))
[ "$corner" != 000000 ] && [ "$corner" = "$outside" ] &&
  pass "rounded corners without a compositor" || fail "corner $corner, outside $outside"

# The age text of the first three rows (clear of the background's glows).
row1() { uniform 50 18 $((X + 556)) $((Y + 157 + 20)); }
row2() { uniform 50 18 $((X + 556)) $((Y + 157 + 56 + 20)); }
row3() { uniform 50 18 $((X + 556)) $((Y + 157 + 112 + 20)); }
! row2 && ! row3 && pass "three rows drawn" || fail "rows missing before the search"

# The highlighted text (the primary selection) goes into the search field with a middle click,
# as one line: "lich" leaves the one item titled "Lịch…".
printf 'lich\n' | xclip -quiet -selection primary >/dev/null 2>&1 &
pids+=($!)
primary_held() { [ "$(timeout 2 xclip -o -selection primary 2>/dev/null)" = lich ]; }
wait_for 10 primary_held || fail "xclip did not take the primary selection"
xdotool mousemove $((X + 250)) $((Y + 79)) click 2
one_row() { ! row1 && row2 && row3; }
wait_for 10 one_row &&
  pass "a middle click pastes the highlighted lich, which leaves one row" ||
  fail "more than one row after the middle click"

xdotool key Return
wait_for 10 clipboard_is "Lịch họp thứ Hai" && pass "Return copies the item" ||
  fail "clipboard holds '$(timeout 2 xclip -o -selection clipboard 2>/dev/null)'"
wait_for 10 panel_hidden && pass "Return hides the panel" || fail "panel still shown after Return"

# ---------------------------------------------------------------------------------------
open_panel && pass "panel opens again" || fail "panel did not open again"
xdotool windowactivate --sync "$term" >/dev/null 2>&1
wait_for 10 panel_hidden && pass "another window in front hides the panel" ||
  fail "panel still shown behind the xterm"
open_panel || fail "panel did not open a third time"
xdotool key Escape
wait_for 10 panel_hidden && pass "Esc hides the panel" || fail "panel still shown after Esc"
panel_exists && pass "views kept right after hiding" || fail "views gone at once"
panel_gone() { ! panel_exists; }
wait_for 20 panel_gone &&
  pass "panel window released after hiding" || fail "panel window still exists"

# ---------------------------------------------------------------------------------------
# Launching Tarnel again reopens the running copy's panel, and the second copy leaves.
"$TARNEL_BINARY" >"$work/second.log" 2>&1 && pass "a second launch exits at once" ||
  fail "second launch ended with $?"
wait_for 10 panel_window && pass "a second launch reopens the panel" ||
  fail "no panel after a second launch"
# Its views were released: the list was rebuilt before the window had its size. The selected
# first row starts at the list's top, where its accent bar is.
wait_for 10 panel_active || fail "the reopened panel is not in front"
panel=$(panel_window)
eval "$(xdotool getwindowgeometry --shell "$panel")"
first_row_whole() { [ "$(pixel $((X + 16 + 3)) $((Y + 157 + 20)))" = 71E6E4 ]; }
wait_for 10 first_row_whole && pass "the first row is whole on an opening after the views were released" ||
  fail "first row cut: accent bar pixel $(pixel $((X + 19)) $((Y + 177)))"
[ -n "${TARNEL_COLD_SHOT:-}" ] && import -silent -window "$panel" "$TARNEL_COLD_SHOT"

# The shortcuts: a sheet inside the panel's window (its card is drawn in #171B2E), no window
# of its own; Esc closes the sheet and leaves the panel.
sheet_shown() { [ "$(pixel $((X + 320)) $((Y + 13)))" = 171B2E ]; }
other_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 640' || echo "$w"; done | grep -q .; }
xdotool mousemove $((X + 368)) $((Y + 28)) click 1
wait_for 10 sheet_shown && ! other_window && pass "the shortcuts open in a sheet of the panel" ||
  fail "no shortcuts sheet (pixel $(pixel $((X + 320)) $((Y + 13))))"
[ -n "${TARNEL_SHORTCUTS_SHOT:-}" ] && import -silent -window "$panel" "$TARNEL_SHORTCUTS_SHOT"
xdotool key Escape
sheet_gone() { ! sheet_shown; }
wait_for 10 sheet_gone && panel_window >/dev/null && pass "Esc closes the sheet and leaves the panel" ||
  fail "after Esc: sheet $(sheet_shown && echo shown), panel $(panel_window || echo hidden)"

# ---------------------------------------------------------------------------------------
# Ctrl+Q in the open panel ends the application; the panel must not hold up the quit.
open_panel || fail "panel did not open before Ctrl+Q"
xdotool key ctrl+q
# Gone, or a zombie waiting for this script to reap it.
tarnel_gone() { local st; st=$(ps -o stat= -p "$tarnel_pid"); [ -z "$st" ] || [ "${st#Z}" != "$st" ]; }
wait_for 10 tarnel_gone && pass "Ctrl+Q in the panel quits" || fail "still running after Ctrl+Q"

[ $failures -eq 0 ] && echo "all panel checks passed"
exit $((failures > 0))
