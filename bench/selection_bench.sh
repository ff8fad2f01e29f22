#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the selection copy and the paste with real applications on a private virtual display,
# session bus and accessibility bus:
#   copy:  Super+Shift+C with text highlighted → the row is in the database (mousepad, the
#          project's Qt editor, xterm, and a Chromium text area);
#   paste: Return in the panel → the text appears in the Qt editor (it prints every change),
#          and in the Chromium text area (its page shows the text in the window's title).
# Prints each run and the median of each series.
#   bench/selection_bench.sh BUILD_DIR [RUNS]   (RUNS at least 10 by default)
# Waiting is by polling (about every 5 ms), which that much resolution costs.
set -u
build=$(cd "${1:?usage: selection_bench.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${TARNEL_BENCH_INNER:-}" ]; then
  state=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-selection-bench.XXXXXX")
  "$here/../tests/e2e/display.sh" start "$state/display" >/dev/null || exit 1
  trap '"$here/../tests/e2e/display.sh" stop "$state/display"; rm -rf "$state"' EXIT
  export DISPLAY=$(cat "$state/display/display") TARNEL_BENCH_INNER=1
  export HOME="$state/home" XDG_CONFIG_HOME="$state/home/config" XDG_DATA_HOME="$state/home/data"
  export XDG_RUNTIME_DIR="$state/run" QT_QPA_PLATFORM=xcb
  mkdir -p "$XDG_CONFIG_HOME/dovrane" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  dbus-run-session -- "$0" "$@" 2>/dev/null
  exit $?
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-selection-bench-run.XXXXXX")
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
now() { date +%s%N; }
until_true() {  # until_true SECONDS COMMAND...: polls; false after the deadline
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do [ $SECONDS -ge $end ] && return 1; sleep 0.005; done
}
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 | grep .; }
front() { xdotool windowactivate --sync "$1" >/dev/null 2>&1; xdotool mousemove --window "$1" 200 160 click 1; }
highlighted() { [ "$(timeout 2 xclip -o -selection primary 2>/dev/null)" = "$1" ]; }
saved() { [ "$(sqlite3 "$db" "SELECT count(*) FROM clip WHERE name='$1'" 2>/dev/null)" = 1 ]; }
median() { sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null || { echo "no accessibility bus"; exit 1; }
printf '[General]\npaste=true\n' > "$XDG_CONFIG_HOME/dovrane/tarnel.conf"

printf 'start' > "$work/doc.txt"
mousepad "$work/doc.txt" >/dev/null 2>&1 & pids+=($!)
"$build/tests/e2e/selection_editor" tarnel-bench-editor start >"$work/qt.log" 2>&1 & pids+=($!)
until_true 30 window_of 'doc.txt' && until_true 30 window_of '^tarnel-bench-editor$' ||
  { echo "the editors did not start"; exit 1; }
pad=$(window_of 'doc.txt'); qt=$(window_of '^tarnel-bench-editor$')
printf 'PS1="$ "\n' > "$work/bashrc"
xterm -geometry 80x10+0+0 -T tarnel-bench-xterm -e bash --rcfile "$work/bashrc" -i >/dev/null 2>&1 &
pids+=($!)
# --test-type keeps the warning about --no-sandbox (needed as root) off the page.
chromium --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --test-type --user-data-dir="$work/chromium" \
  --app="file://$here/../tests/e2e/pages/paste_page.html" >/dev/null 2>&1 &
pids+=($!)
until_true 30 window_of '^tarnel-bench-xterm$' && until_true 60 window_of '^tarnel-page$' ||
  { echo "xterm or Chromium did not start"; exit 1; }
xt=$(window_of '^tarnel-bench-xterm$'); cr=$(window_of '^tarnel-page$')
"$build/tarnel" >/dev/null 2>&1 & pids+=($!)
until_true 20 test -s "$db" || { echo "Tarnel did not start"; exit 1; }
until_true 20 sh -c "[ \"\$('$build/tests/platform/x11_grab_client' key 65 c </dev/null)\" = refused ]"

copy_once() {  # copy_once WINDOW TEXT → milliseconds from the shortcut to the saved row
  front "$1"
  xdotool key ctrl+a type "$2"
  xdotool key ctrl+a
  until_true 10 highlighted "$2" || { echo "nothing highlighted" >&2; return 1; }
  local t0; t0=$(now)
  xdotool key super+shift+c
  until_true 10 saved "$2" || { echo "not saved: $2" >&2; return 1; }
  echo $((($(now) - t0) / 1000000))
}
# highlight_at WINDOW X Y TEXT: triple-clicks the line under the point until TEXT is highlighted.
highlight_at() {
  local end=$((SECONDS + 10))
  until xdotool mousemove --window "$1" "$2" "$3" click --repeat 3 --delay 80 1 &&
    until_true 1 highlighted "$4"; do [ $SECONDS -ge $end ] && return 1; done
}
timed_copy() {  # timed_copy TEXT → milliseconds from the shortcut to the saved row
  local t0; t0=$(now)
  xdotool key super+shift+c
  until_true 10 saved "$1" || { echo "not saved: $1" >&2; return 1; }
  echo $((($(now) - t0) / 1000000))
}
copy_xterm() {  # copy_xterm TEXT: the text is printed on the cleared screen's first line
  xdotool windowactivate --sync "$xt" >/dev/null 2>&1
  xdotool type "clear; echo $1"; xdotool key Return
  highlight_at "$xt" 20 8 "$1" || { echo "nothing highlighted" >&2; return 1; }
  timed_copy "$1"
}
copy_chromium() {  # copy_chromium TEXT: typed into the page's text area and highlighted there
  xdotool windowactivate --sync "$cr" >/dev/null 2>&1
  xdotool mousemove --window "$cr" 100 90 click 1 key ctrl+a type "$1"
  highlight_at "$cr" 100 75 "$1" || { echo "nothing highlighted" >&2; return 1; }
  timed_copy "$1"
}
paste_chromium() {  # paste_chromium TEXT → milliseconds from Return to the text in the text area
  xdotool windowactivate --sync "$cr" >/dev/null 2>&1
  xdotool mousemove --window "$cr" 100 90 click 1 key ctrl+a key BackSpace
  until_true 10 sh -c "xdotool getwindowname $cr | grep -qx 'area:'" || return 1
  xdotool key super+shift+v
  until_true 10 sh -c "xdotool search --onlyvisible --name '^Tarnel\$' | grep -q ." || return 1
  local t0; t0=$(now)
  xdotool key Return
  until_true 10 sh -c "xdotool getwindowname $cr | grep -qxF 'area:$1'" ||
    { echo "not pasted: $1" >&2; return 1; }
  echo $((($(now) - t0) / 1000000))
}
paste_once() {  # paste_once TEXT → milliseconds from Return to the text in the Qt editor
  front "$qt"
  xdotool key ctrl+a type "x"
  local before; before=$(grep -c "^text: x$1\$" "$work/qt.log")
  xdotool key super+shift+v
  until_true 10 sh -c "xdotool search --onlyvisible --name '^Tarnel\$' | grep -q ." || return 1
  local t0; t0=$(now)
  xdotool key Return
  until_true 10 sh -c "[ \$(grep -c '^text: x$1\$' '$work/qt.log') -gt $before ]" ||
    { echo "not pasted: $1" >&2; return 1; }
  echo $((($(now) - t0) / 1000000))
}

: > "$work/pad"; : > "$work/qtcopy"; : > "$work/paste"
: > "$work/xterm"; : > "$work/crcopy"; : > "$work/crpaste"
for ((i = 1; i <= runs; i++)); do
  a=$(copy_once "$pad" "pad-run-$i") && echo "$a" >> "$work/pad"
  b=$(copy_once "$qt" "qt-run-$i") && echo "$b" >> "$work/qtcopy"
  c=$(paste_once "qt-run-$i") && echo "$c" >> "$work/paste"
  d=$(copy_xterm "xterm-run-$i") && echo "$d" >> "$work/xterm"
  e=$(copy_chromium "chromium-run-$i") && echo "$e" >> "$work/crcopy"
  f=$(paste_chromium "chromium-run-$i") && echo "$f" >> "$work/crpaste"
  echo "run $i: copy mousepad ${a:-fail} ms, copy Qt ${b:-fail} ms, paste Qt ${c:-fail} ms," \
    "copy xterm ${d:-fail} ms, copy Chromium ${e:-fail} ms, paste Chromium ${f:-fail} ms"
done
echo "median of $(wc -l < "$work/pad") runs: Super+Shift+C → row saved (mousepad) $(median < "$work/pad") ms"
echo "median of $(wc -l < "$work/qtcopy") runs: Super+Shift+C → row saved (Qt editor) $(median < "$work/qtcopy") ms"
echo "median of $(wc -l < "$work/paste") runs: Return → text in the Qt editor $(median < "$work/paste") ms"
echo "median of $(wc -l < "$work/xterm") runs: Super+Shift+C → row saved (xterm) $(median < "$work/xterm") ms"
echo "median of $(wc -l < "$work/crcopy") runs: Super+Shift+C → row saved (Chromium) $(median < "$work/crcopy") ms"
echo "median of $(wc -l < "$work/crpaste") runs: Return → text in the Chromium text area $(median < "$work/crpaste") ms"
