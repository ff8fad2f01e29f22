#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The screenshot link end to end: `pictavor FILE.png`, `maim | pictavor` and `pictavor` alone
# save the picture with the source "Pictavor" while Tarnel runs and leave it on the clipboard;
# the save shortcut afterwards keeps one row; bad input is refused with one line; with the
# link switched off, or no Tarnel, pictavor says so and nothing is saved. Raw messages on the
# port (wrong size, not a UUID, bad captures, a linked pasteboard folder, another user, a
# flood) save nothing and leave the application responsive.
#   pictavor_e2e.sh PICTAVOR PORT_SEND
# Needs DISPLAY (openbox running), TARNEL_BINARY and private HOME/XDG folders.
set -u
pictavor=$1
port_send=$2
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" pictavor
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
socket="$XDG_RUNTIME_DIR/tarnel/com.dovrane.tarnel.lite.pictavor.v1"
boards="$XDG_RUNTIME_DIR/pasteboards"

sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1"; }
rows() { sql "SELECT count(*) FROM clip"; }
rows_are() { [ "$(rows)" = "$1" ]; }
newest() { sql "SELECT $1 FROM clip ORDER BY id DESC LIMIT 1"; }
clipboard_png() { timeout 5 xclip -o -selection clipboard -t image/png >"$1" 2>/dev/null; }
no_captures_left() { [ -z "$(ls -A "$boards" 2>/dev/null | grep '^com\.pictavor\.app\.image\.')" ]; }

xterm -title tarnel-shots-term -e sh -c 'while :; do sleep 60; done' 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-shots-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-shots-term$' | head -n1)
save() { xdotool windowactivate --sync "$term" >/dev/null 2>&1; xdotool key --clearmodifiers super+alt+c; }

launched() { [ "$(head -n1 "$XDG_RUNTIME_DIR/tarnel.lock" 2>/dev/null)" = "$tarnel" ] && test -s "$db"; }
start_tarnel() {
  "$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
  tarnel=$!
  pids+=($tarnel)
  wait_for 20 launched || { fail "no launch"; cat "$work/tarnel.log"; exit 1; }
}
stop_tarnel() { kill "$tarnel" 2>/dev/null; wait "$tarnel" 2>/dev/null; }

# ---------------------------------------------------------------------------------------
# Usage.
"$pictavor" --help >"$work/help" 2>&1 && grep -q '^Cách dùng: pictavor' "$work/help" &&
  pass "--help prints the usage" || fail "--help: $(head -c 200 "$work/help")"
"$pictavor" --nope >/dev/null 2>"$work/err"
[ $? -eq 2 ] && [ "$(wc -l <"$work/err")" = 1 ] && pass "unknown option: status 2, one line" ||
  fail "unknown option: $(cat "$work/err")"

# ---------------------------------------------------------------------------------------
# No history running.
convert -size 200x120 xc: +noise Random -depth 8 "$work/shot.png"
"$pictavor" "$work/shot.png" 2>"$work/err"
status=$?
[ $status -eq 1 ] && grep -q 'Tarnel chưa chạy' "$work/err" && [ "$(wc -l <"$work/err")" = 1 ] &&
  pass "no Tarnel: '$(cat "$work/err")'" || fail "no Tarnel: status $status, '$(cat "$work/err")'"
clipboard_png "$work/clip.png" && cmp -s "$work/clip.png" "$work/shot.png" &&
  pass "the picture is on the clipboard all the same" || fail "picture not on the clipboard"
no_captures_left && pass "no capture pasteboard left" || fail "capture pasteboard left: $(ls "$boards")"

# ---------------------------------------------------------------------------------------
# pictavor FILE.png while Tarnel runs.
start_tarnel
wait_for 10 test -S "$socket" && pass "port socket listening" || fail "no port socket"
[ "$(stat -c %a "$socket")" = 600 ] && [ "$(stat -c %a "$(dirname "$socket")")" = 700 ] &&
  pass "socket 0600 in a 0700 folder" || fail "socket modes $(stat -c %a "$socket" "$(dirname "$socket")")"

convert -size 320x200 xc: +noise Random -depth 8 "$work/shot2.png"
"$pictavor" "$work/shot2.png" 2>"$work/err"
status=$?
[ $status -eq 0 ] && [ ! -s "$work/err" ] && pass "pictavor FILE.png exits 0 silently" ||
  fail "pictavor FILE.png: status $status, '$(cat "$work/err")'"
wait_for 10 rows_are 1 && [ "$(newest "source || '|' || k || '|' || format")" = "Pictavor|3|public.png" ] &&
  pass "saved as a picture from Pictavor" || fail "row: $(newest "source || '|' || k || '|' || format") ($(rows) rows)"
sql "SELECT writefile('$work/row.png', data) FROM clip ORDER BY id DESC LIMIT 1" >/dev/null
cmp -s "$work/row.png" "$work/shot2.png" && pass "the row holds the file's bytes" || fail "row bytes differ"
clipboard_png "$work/clip.png" && cmp -s "$work/clip.png" "$work/shot2.png" &&
  pass "the picture stays on the clipboard" || fail "clipboard does not hold the picture"
no_captures_left && pass "capture pasteboard removed once handled" || fail "capture pasteboard left"

# The save shortcut afterwards: the same bytes, one row (renewed with the window in front).
save
renewed() { [ "$(newest source)" != Pictavor ]; }
wait_for 10 renewed && rows_are 1 && pass "save shortcut afterwards keeps one row" ||
  fail "save shortcut: $(rows) rows, source '$(newest source)'"

# ---------------------------------------------------------------------------------------
# A real capture through a pipe, and the whole screen with no input.
maim | "$pictavor" 2>"$work/err"
status=$?
[ $status -eq 0 ] && wait_for 10 rows_are 2 && [ "$(newest source)" = Pictavor ] &&
  pass "maim | pictavor saved" || fail "maim | pictavor: status $status, '$(cat "$work/err")', $(rows) rows"
sql "SELECT writefile('$work/row.png', data) FROM clip ORDER BY id DESC LIMIT 1" >/dev/null
clipboard_png "$work/clip.png" && cmp -s "$work/clip.png" "$work/row.png" &&
  [ "$(identify -format %wx%h "$work/row.png")" = "$(xdpyinfo | awk '/dimensions:/ {print $2}')" ] &&
  pass "the screen capture is saved and on the clipboard" || fail "maim capture differs"

before=$(rows)
"$pictavor" </dev/null 2>"$work/err"
status=$?
sql "SELECT writefile('$work/row.png', data) FROM clip ORDER BY id DESC LIMIT 1" >/dev/null
[ $status -eq 0 ] && [ "$(newest source)" = Pictavor ] &&
  [ "$(identify -format %wx%h "$work/row.png")" = "$(xdpyinfo | awk '/dimensions:/ {print $2}')" ] &&
  pass "pictavor alone captures the whole screen" || fail "pictavor alone: status $status, '$(cat "$work/err")'"

# ---------------------------------------------------------------------------------------
# Bad input: one line, status 1, nothing saved, the clipboard untouched.
cp "$work/row.png" "$work/last.png"
head -c $((16 * 1024 * 1024 + 1)) /dev/zero >"$work/big.png"
printf 'không phải ảnh' >"$work/text.png"
count=$(rows)
for input in "$work/text.png" "$work/big.png" "$work/missing.png" "/dev/null"; do
  "$pictavor" "$input" 2>"$work/err"
  status=$?
  [ $status -eq 1 ] && [ "$(wc -l <"$work/err")" = 1 ] && pass "$(basename "$input"): '$(cat "$work/err")'" ||
    fail "$(basename "$input"): status $status, '$(cat "$work/err")'"
done
printf '' | "$pictavor" 2>"$work/err"
[ $? -eq 1 ] && grep -q 'Không có ảnh' "$work/err" && pass "empty pipe: '$(cat "$work/err")'" ||
  fail "empty pipe: '$(cat "$work/err")'"
rows_are "$count" && pass "bad input saved nothing" || fail "bad input saved ($(rows) rows)"
clipboard_png "$work/clip.png" && cmp -s "$work/clip.png" "$work/last.png" &&
  pass "bad input left the clipboard alone" || fail "clipboard changed by bad input"

# ---------------------------------------------------------------------------------------
# Raw messages: each dropped; a good one sent after them is saved, so the port still works.
capture() {  # capture NAME TYPE=FILE...: writes a capture pasteboard, prints its UUID
  local uuid dir; uuid=$(python3 -c 'import uuid; print(str(uuid.uuid4()).upper())')
  dir="$boards/com.pictavor.app.image.$uuid"
  # Private, as any writer of named pasteboards must make them: others' folders are refused.
  mkdir -p -m 700 "$boards" "$dir" "$dir/0"; shift
  for pair in "$@"; do
    case $pair in
      item2) mkdir -m 700 "$dir/1"; cp "$work/shot.png" "$dir/1/public.png" ;;
      *) cp "${pair#*=}" "$dir/0/${pair%%=*}" ;;
    esac
  done
  echo "$uuid"
}
send() { "$port_send" "$socket" "$@"; }
count=$(rows)
convert -size 90x90 xc: +noise Random -depth 8 "$work/good.png"
printf 'file:///etc/passwd\r\n' >"$work/uri"
head -c $((16 * 1024 * 1024 + 1)) /dev/urandom | cat "$work/good.png" - >"$work/huge.png"
good=$(capture good public.png="$work/good.png")
send 0 "${good:0:35}"; send 0 "${good}0"; send 0 "{${good:1:34}}"; send 0 "${good//-/0}"; send --big
send 0 "$(capture two public.png="$work/good.png" item2)"
send 0 "$(capture url public.png="$work/good.png" public.file-url="$work/uri")"
send 0 "$(capture private public.png="$work/good.png" org.nspasteboard.ConcealedType="$work/uri")"
send 0 "$(capture nopng public.jpeg="$work/good.png")"
send 0 "$(capture huge public.png="$work/huge.png")"
linked=$(capture linked public.png="$work/good.png")
mv "$boards/com.pictavor.app.image.$linked" "$work/elsewhere"
ln -s "$work/elsewhere" "$boards/com.pictavor.app.image.$linked"
send 0 "$linked"
rows_are "$count" && pass "malformed messages and bad captures saved nothing" ||
  fail "saved from a bad message ($(rows) rows)"

if [ "$(id -u)" = 0 ]; then
  # Another user: the folder keeps it out; even past it (with the right to read any file),
  # the peer check refuses it. The sender is copied where that user can read it.
  mkdir -m 755 "$work/public"; chmod 711 "$work"
  install -m 755 "$port_send" "$work/public/port_send.py"
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$work/public/port_send.py" "$socket" 0 "$good" 2>"$work/err"
  [ $? -ne 0 ] && grep -q 'Permission denied' "$work/err" &&
    pass "another user cannot reach the socket" || fail "another user: '$(cat "$work/err")'"
  setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=+dac_override \
    --ambient-caps=+dac_override "$work/public/port_send.py" "$socket" 0 "$good" 2>"$work/err"
  # Refused right after the connection: the packet may or may not have gone out before.
  status=$?
  [ $status -eq 0 ] || [ $status -eq 3 ] && pass "another user with dac_override connects" ||
    fail "could not connect past the folder: '$(cat "$work/err")'"
  rows_are "$count" && pass "another user's message refused" || fail "another user's message saved"
else
  echo "skip: sending as another user needs root"
fi

send --flood 10000 && rows_are "$count" && pass "a flood of 10000 messages saved nothing" ||
  fail "flood: $(rows) rows"
# On a loaded machine the flood's backlog may outlast the sender's wait for its answer.
send 0 "$good" && wait_for 30 rows_are $((count + 1)) && [ "$(newest source)" = Pictavor ] &&
  pass "a good message after all that is saved" || fail "good message not saved"
kill -0 "$tarnel" 2>/dev/null && pass "tarnel still runs" || fail "tarnel ended"

# ---------------------------------------------------------------------------------------
# The link switched off: pictavor says so, nothing is saved, the socket is gone.
stop_tarnel
printf '[General]\nskipPictavor=true\n' >>"$XDG_CONFIG_HOME/dovrane/tarnel.conf"
start_tarnel
count=$(rows)
convert -size 64x64 xc: +noise Random -depth 8 "$work/off.png"
"$pictavor" "$work/off.png" 2>"$work/err"
status=$?
[ $status -eq 1 ] && grep -q 'đã tắt nhận ảnh từ Pictavor' "$work/err" &&
  pass "link off: '$(cat "$work/err")'" || fail "link off: status $status, '$(cat "$work/err")'"
rows_are "$count" && pass "link off saved nothing" || fail "link off saved ($(rows) rows)"
clipboard_png "$work/clip.png" && cmp -s "$work/clip.png" "$work/off.png" &&
  pass "link off: the picture is still on the clipboard" || fail "link off: clipboard"

# A stale socket from a crashed run is replaced at the next start.
stop_tarnel
sed -i '/skipPictavor/d' "$XDG_CONFIG_HOME/dovrane/tarnel.conf"
python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET); s.bind(sys.argv[1])' "$socket"
test -S "$socket" || fail "could not leave a stale socket"
start_tarnel
wait_for 10 "$port_send" "$socket" 0 "$good" && pass "a stale socket is replaced at launch" ||
  fail "stale socket not replaced"

# Serving ends when another application takes the clipboard.
server_running() { pgrep -f -x "$pictavor $work/off.png" >/dev/null; }
server_running && pass "pictavor keeps serving its picture" || fail "pictavor is not serving"
printf 'tiếp theo' >"$work/next"
xclip -quiet -selection clipboard -i "$work/next" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 sh -c "! pgrep -f -x '$pictavor $work/off.png'" && pass "pictavor ends once the clipboard is taken" ||
  fail "pictavor still serving"

echo "$failures failure(s)"
[ $failures -eq 0 ]
