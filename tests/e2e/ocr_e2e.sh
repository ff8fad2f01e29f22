#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Finding a picture by the words in it, on the virtual display, driven only from outside: a
# screenshot-like picture with Vietnamese text and a text item are saved with Super+Alt+C, the
# panel opens, "OCR" is ticked, the picture's words are stored, and typing a word that is only
# inside the picture lists it (Return then puts that very picture on the clipboard). A mode
# flag in the wrong case or with a second argument starts the normal mode, not the worker.
#   ocr_e2e.sh OCR_PICTURE
set -u
ocr_picture=$1
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" ocr
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1"; }
rows_are() { [ "$(sql "SELECT count(*) FROM clip")" = "$1" ]; }

"$ocr_picture" text "$work/shot.png" "Biên bản họp nhóm Tarnel" "Quyết định: triển khai tháng Giêng" ||
  { fail "could not draw the picture"; exit 1; }

# ---------------------------------------------------------------------------------------
xterm -title tarnel-ocr-term -e sh -c 'while :; do sleep 60; done' 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-ocr-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-ocr-term$' | head -n1)
activate_term() { xdotool windowactivate --sync "$term" >/dev/null 2>&1; }
activate_term

"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
wait_for 20 test -s "$db" || { fail "no database after launch"; cat "$work/tarnel.log"; exit 1; }

# Only the exact flags start a worker: anything else is refused, where a worker would print
# words.
for args in "--OCR" "--Fast" "--ocr --fast" "--ocr extra"; do
  timeout 20 "$TARNEL_BINARY" $args <"$work/shot.png" >"$work/args.out" 2>/dev/null
  status=$?
  [ $status -eq 2 ] && [ ! -s "$work/args.out" ] && pass "'$args' is refused" ||
    fail "'$args': status $status, output '$(head -c 200 "$work/args.out")'"
done

# ---------------------------------------------------------------------------------------
save() { activate_term; xdotool key --clearmodifiers super+alt+c; }

own image/png "$work/shot.png"
save
wait_for 20 rows_are 1 && pass "picture saved" || { fail "picture not saved"; exit 1; }
# A text saved last leaves text on the clipboard, so a picture there later came from the panel.
printf 'Ghi chú mua sắm' >"$work/text"
own UTF8_STRING "$work/text"
save
wait_for 20 rows_are 2 && pass "text saved" || { fail "text not saved"; exit 1; }

# ---------------------------------------------------------------------------------------
panel_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 640x500' && echo "$w"
  done | head -n1 | grep .; }
panel_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(panel_window)" ]; }
activate_term
xdotool key --clearmodifiers super+shift+v
wait_for 10 panel_active && pass "panel open" || { fail "no panel"; cat "$work/tarnel.log"; exit 1; }
[ "$(sql "SELECT count(*) FROM ocr")" = 0 ] && pass "nothing recognised while OCR is off" ||
  fail "pictures recognised with OCR off"

# The "OCR" box sits at (482, 66), 82 × 24, in the panel.
eval "$(xdotool getwindowgeometry --shell "$(panel_window)")"
xdotool mousemove $((X + 494)) $((Y + 78)) click 1
indexed() { [ "$(sql "SELECT count(*) FROM ocr")" = 1 ]; }
wait_for 60 indexed && pass "ticking OCR indexes the picture" ||
  { fail "no words stored"; cat "$work/tarnel.log"; }
words=$(sql "SELECT words FROM ocr")
[[ "$words" == *"trien khai"* ]] && pass "stored words '$words'" || fail "stored words '$words'"

# Each worker has been waited for: no zombie left under Tarnel.
zombies() { ps -o stat= --ppid "$tarnel_pid" | grep -c '^Z'; }
[ "$(zombies)" = 0 ] && pass "no zombie worker" || fail "$(zombies) zombie workers"

wait_for 10 panel_active || fail "panel not in front after the click"
xdotool type --delay 60 "trien khai"
xdotool key Return
clipboard_picture() { offered image/png && timeout 5 xclip -o -selection clipboard -t image/png | cmp -s - "$work/shot.png"; }
wait_for 15 clipboard_picture && pass "typing a word inside the picture lists it" ||
  fail "the picture was not listed for 'trien khai'"

[ $failures -eq 0 ] && echo "all OCR checks passed"
exit $((failures > 0))
