#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long run: drives the application in build/ through many saves of varied content (text,
# links, pictures, file lists) and panel openings on a private virtual display, and records
# its resident memory and open file descriptors as it goes. Not part of ./test.
#   scripts/soak.sh [SAVES] [CSV]   default 10000 saves, build/soak.csv
# Every 10th save is followed by opening and closing the panel. A line
# "saves,rss_kb,anon_kb,file_kb,shmem_kb,heap_kb,fds" is written every 100 saves (the resident
# memory and its anonymous, file-backed and shared parts, the heap's resident part); the first and last lines are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
saves=${1:-10000}
csv=${2:-$PWD/build/soak.csv}
root=$PWD
state=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-soak-display.XXXXXX")
rmdir "$state"
tests/e2e/display.sh start "$state"
trap 'tests/e2e/display.sh stop "$state"' EXIT

SAVES=$saves CSV=$csv TARNEL_BINARY=${TARNEL_BINARY:-$root/build/tarnel} GRAB_CLIENT=$root/build/tests/platform/x11_grab_client \
  tests/e2e/with-display.sh "$state" bash -c '
set -u
source "'"$root"'/tests/e2e/lib.sh" soak
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
sql() { sqlite3 -cmd ".timeout 5000" "$db" "$1"; }
newest() { sql "SELECT name FROM clip ORDER BY created DESC, id DESC LIMIT 1"; }

xterm -title tarnel-soak-term -e sh -c "while :; do sleep 60; done" 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name "^tarnel-soak-term$" || { echo "no xterm"; exit 1; }
term=$(xdotool search --name "^tarnel-soak-term$" | head -n1)
"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel=$!
pids+=($tarnel)
held() { tarnel_launched $tarnel && [ "$("$GRAB_CLIENT" key 72 c </dev/null)" = refused ]; }
wait_for 30 held || { echo "tarnel did not start"; exit 1; }

panel_shown() { xdotool search --onlyvisible --name "^Tarnel$" >/dev/null 2>&1; }
owner=
own() {  # own TYPE FILE
  [ -n "$owner" ] && kill "$owner" 2>/dev/null
  xclip -quiet -selection clipboard -t "$1" -i "$2" >/dev/null 2>&1 &
  owner=$!
  pids+=($owner)
  wait_for 10 sh -c "timeout 2 xclip -o -selection clipboard -t TARGETS | grep -qx \"$1\""
}
save() { xdotool windowactivate --sync "$term" >/dev/null 2>&1; xdotool key --clearmodifiers super+alt+c; }
sample() {
  local status heap
  status=$(awk "/^(VmRSS|RssAnon|RssFile|RssShmem):/ {printf \",%s\", \$2}" /proc/$tarnel/status)
  heap=$(awk "/\[heap\]/ {h=1; next} /^[0-9a-f]+-/ {h=0} h && /^Rss:/ {print \$2}" /proc/$tarnel/smaps)
  echo "$1$status,${heap:-0},$(ls /proc/$tarnel/fd | wc -l)" >>"$CSV"
}

mkdir -p "$work/files"
echo "saves,rss_kb,anon_kb,file_kb,shmem_kb,heap_kb,fds" >"$CSV"
sample 0
missed=0
panels_missed=0
for ((i = 1; i <= SAVES; i++)); do
  case $((i % 10)) in
    3) printf "https://example.org/soak/%d?q=%d" "$i" "$RANDOM" >"$work/c"; own UTF8_STRING "$work/c"; want="https://example.org/soak/$i?q=";;
    5) convert -size $((40 + i % 200))x$((30 + i % 150)) "xc:rgb($((i % 256)),80,$((RANDOM % 256)))" "$work/p.png"
       own image/png "$work/p.png"; want="Ảnh PNG";;
    7) : >"$work/files/tệp $i.txt"; printf "file://%s/files/t%%E1%%BB%%87p%%20%d.txt\r\n" "$work" "$i" >"$work/c"
       own text/uri-list "$work/c"; want="tệp $i.txt";;
    *) printf "Ghi chú số %d · %s" "$i" "$(head -c $((RANDOM % 3000)) /dev/urandom | base64 -w 0)" >"$work/c"
       own UTF8_STRING "$work/c"; want="Ghi chú số $i ·";;
  esac
  save
  wait_for 10 sh -c "sqlite3 -cmd \".timeout 5000\" \"$db\" \"SELECT name FROM clip ORDER BY created DESC, id DESC LIMIT 1\" | grep -qF \"$want\"" ||
    missed=$((missed + 1))
  if [ $((i % 10)) -eq 0 ]; then
    xdotool windowactivate --sync "$term" >/dev/null 2>&1
    xdotool key --clearmodifiers super+shift+v
    if wait_for 10 panel_shown; then xdotool key Escape; else panels_missed=$((panels_missed + 1)); fi
    wait_for 10 sh -c "! xdotool search --onlyvisible --name \"^Tarnel\$\" >/dev/null 2>&1"
  fi
  [ $((i % 100)) -eq 0 ] && sample "$i"
  kill -0 "$tarnel" 2>/dev/null || { echo "tarnel ended after $i saves"; exit 1; }
done
[ $((SAVES % 100)) -eq 0 ] || sample "$SAVES"
echo "saves not seen: $missed of $SAVES; panels not shown: $panels_missed of $((SAVES / 10))"
'
echo "first and last samples (saves,rss_kb,anon_kb,file_kb,shmem_kb,heap_kb,fds):"
sed -n 2p "$csv"
tail -n 1 "$csv"
