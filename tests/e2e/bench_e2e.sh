#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `tarnel --bench` with no display at all: it prints exactly one line of figures, exits 0,
# and leaves an existing history database as it was. With LIVE_PROBE, the live benchmark's
# probe then drives the running application once on the display: launch to its tray icon,
# the panel opened and closed by its shortcut, a key typed into the search, and a text saved
# by the save shortcut; each step reports its one line and the text is in the history.
#   bench_e2e.sh PANEL_FILL [LIVE_PROBE]
set -u
panel_fill=$1
probe=${2:-}
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}"
folder="$XDG_DATA_HOME/TarnelNative"
mkdir -p "$folder" && chmod 700 "$folder"
"$panel_fill" "$folder/memory.sqlite" "Lịch họp thứ Hai" || { echo "FAIL: could not fill"; exit 1; }
before=$(md5sum "$folder/memory.sqlite")

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$TARNEL_BINARY" --bench 2>/dev/null)
status=$?
failures=0
[ $status -eq 0 ] && echo "ok: exits 0" || { echo "FAIL: status $status"; failures=1; }
pattern='^build_ms=[0-9]+\.[0-9]{2} search120_p95_ms=[0-9]+\.[0-9]{3} footprint_bytes=[0-9]+ runtime=[0-9]+\.[0-9]{3}$'
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] && printf '%s\n' "$out" | grep -Eq "$pattern" &&
  echo "ok: one line of figures: $out" || { echo "FAIL: output '$out'"; failures=1; }
[ "$before" = "$(md5sum "$folder/memory.sqlite")" ] && echo "ok: history untouched" ||
  { echo "FAIL: history changed"; failures=1; }
[ -z "$probe" ] && exit $failures

earlier=$failures
source "$(dirname "$0")/lib.sh" bench
failures=$earlier
number='[0-9]+\.[0-9]{3}'
out=$("$probe" launch --log "$work/tarnel.log" -- "$TARNEL_BINARY")
if [[ $out =~ ^pid=([0-9]+)\ tray_ms=$number$ ]]; then
  tarnel=${BASH_REMATCH[1]}
  pids+=("$tarnel")
  pass "launch to tray icon: $out"
else
  fail "launch: '$out'"; exit 1
fi
wait_for 30 tarnel_launched "$tarnel" || { fail "tarnel did not open its history"; exit 1; }
xterm -title tarnel-bench-term -e sh -c "while :; do sleep 60; done" 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name "^tarnel-bench-term$" || { fail "no xterm"; exit 1; }
term=$(xdotool search --name "^tarnel-bench-term$" | head -n1)
front() { xdotool windowactivate --sync "$term" >/dev/null 2>&1; }
shown() { xdotool search --onlyvisible --name "^Tarnel$"; }

front
out=$("$probe" panel --title Tarnel --pid "$tarnel" --close)
[[ $out =~ ^mapped_ms=$number\ paint_ms=$number$ ]] && ! shown >/dev/null 2>&1 &&
  pass "panel shown and closed: $out" || fail "panel: '$out'"
front
"$probe" panel --title Tarnel --pid "$tarnel" >/dev/null && out=$("$probe" type --title Tarnel 9)
[[ $out =~ ^9\ ms=$number$ ]] && pass "typing: $out" || fail "typing: '$out'"
"$probe" close --title Tarnel && ! shown >/dev/null 2>&1 && pass "panel closed" || fail "panel still open"

printf 'Biên bản đo thử số %s' "$RANDOM" >"$work/text"
own UTF8_STRING "$work/text" || fail "the clipboard does not offer the text"
front
out=$("$probe" save --db "$folder/memory.sqlite")
newest=$(sqlite3 -cmd ".timeout 5000" "$folder/memory.sqlite" "SELECT name FROM clip ORDER BY id DESC LIMIT 1")
[[ $out =~ ^save_ms=$number\ kind=1$ ]] && [ "$newest" = "$(cat "$work/text")" ] &&
  pass "save: $out" || fail "save: '$out', newest row '$newest'"
out=$("$probe" run -- xclip -o -selection clipboard)
[[ $out =~ ^run_ms=$number\ status=0$ ]] && pass "transfer: $out" || fail "transfer: '$out'"
# Tarnel outlived the probe that started it, so it is not a child of this script: it is
# ended here and awaited before the private folders go.
gone() { [ ! -e "/proc/$1" ] || grep -q '^State:.*Z' "/proc/$1/status"; }
kill "$tarnel"
wait_for 10 gone "$tarnel" || fail "tarnel did not end"
exit $failures
