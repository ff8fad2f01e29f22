#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The history file survives the application's death and the disk's faults, with the real
# application on the virtual display and the real clipboard:
# - killed with SIGKILL at a random moment while it saves, cycle after cycle, the file stays
#   a sound database (PRAGMA integrity_check) holding every save that had been committed
#   before the kill (what another reader saw just before it);
# - on a full disk (a file-size limit) a save fails with the warning on the tray icon, and
#   the history is unchanged;
# - a history file that is not a database, or a database of another shape, is kept byte for
#   byte: the application runs without a history and warns on a save.
#   durability_e2e.sh GRAB_CLIENT
# TARNEL_KILL_CYCLES sets the number of kill cycles (default 10; scripts/durability.sh
# runs hundreds). Needs DISPLAY (openbox and trayer running), TARNEL_BINARY and private
# HOME/XDG folders.
set -u
grab_client=$1
cycles=${TARNEL_KILL_CYCLES:-10}
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" durability
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
sql() { sqlite3 -cmd ".timeout 5000" "$db" "$1"; }
rows() { sql "SELECT count(*) FROM clip"; }
has_text() { [ "$(sql "SELECT count(*) FROM clip WHERE name='$1'")" = 1 ]; }

xterm -title tarnel-durability-term -e sh -c 'while :; do sleep 60; done' 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-durability-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-durability-term$' | head -n1)

tarnel=
held() { [ "$("$grab_client" key 72 c </dev/null)" = refused ]; }
# Launch is over once the store is open: it opens after the shortcuts are registered. (Asking
# a grabbing client whether a shortcut is taken is no test while tarnel is still starting:
# its grab can come first and take the shortcut from tarnel.)
store_open() { ls -l "/proc/$tarnel/fd" 2>/dev/null | grep -qF -- "-> $db"; }
launched=store_open
start() {  # start [COMMAND PREFIX...]: launches tarnel; true once it is ready
  "$@" "$TARNEL_BINARY" >>"$work/tarnel.log" 2>&1 &
  tarnel=$!
  pids+=($tarnel)
  wait_for 60 "$launched"
}
stop() { kill "$tarnel" 2>/dev/null; wait "$tarnel" 2>/dev/null; }

owner=
offered() { timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx "$1"; }
own_text() {  # own_text TEXT: serves TEXT as UTF8_STRING on CLIPBOARD
  [ -n "$owner" ] && kill "$owner" 2>/dev/null
  printf '%s' "$1" >"$work/clip"
  xclip -quiet -selection clipboard -t UTF8_STRING -i "$work/clip" >/dev/null 2>&1 &
  owner=$!
  pids+=($owner)
  wait_for 10 offered UTF8_STRING
}
save() { xdotool windowactivate --sync "$term" >/dev/null 2>&1; xdotool key --clearmodifiers super+alt+c; }

# ---------------------------------------------------------------------------------------
# Kill cycles. Each starts tarnel, saves one text and waits for its row, then saves more
# and kills tarnel at a random moment among those saves. The rows another reader saw just
# before the kill must all be there after it.
lost=0
broken=0
survived=0
for ((cycle = 1; cycle <= cycles; cycle++)); do
  start || {
    fail "cycle $cycle: tarnel did not start (process $(kill -0 "$tarnel" 2>/dev/null && echo running || echo ended))"
    tail -n 5 "$work/tarnel.log"
    echo "waits in: $(cat /proc/$tarnel/wchan 2>/dev/null); windows: $(xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | wc -l)"
    command -v gdb >/dev/null && gdb -batch -p "$tarnel" -ex 'thread apply all bt 8' 2>/dev/null | grep -E '^#|^Thread' | head -40
    find "$XDG_RUNTIME_DIR" -name 'tarnel.lock' -exec sh -c 'echo "lock: $(tr "\n" " " <"$1")"' _ {} \;
    break
  }
  own_text "bền $cycle mở"
  save
  wait_for 15 has_text "bền $cycle mở" || fail "cycle $cycle: first save not seen"
  for n in 1 2 3; do
    own_text "bền $cycle lần $n $RANDOM$RANDOM"
    save
  done
  # The random moment: up to half a second into the saves.
  sleep "$(printf '0.%03d' $((RANDOM % 500)))"
  before=$(sql "SELECT id || '|' || name FROM clip ORDER BY id")
  kill -KILL "$tarnel"
  wait "$tarnel" 2>/dev/null
  after=$(sql "SELECT id || '|' || name FROM clip ORDER BY id")
  [ "$(sql "PRAGMA integrity_check")" = ok ] || { broken=$((broken + 1)); fail "cycle $cycle: integrity"; }
  missing=$(comm -23 <(sort <<<"$before") <(sort <<<"$after"))
  [ -z "$missing" ] || { lost=$((lost + 1)); fail "cycle $cycle: lost rows: $missing"; }
  [ -z "$missing" ] && [ "$(sql "PRAGMA integrity_check")" = ok ] && survived=$((survived + 1))
done
[ $survived -eq $cycles ] && pass "$survived kill cycles: integrity ok, no committed save lost" ||
  fail "$survived of $cycles kill cycles sound ($broken broken, $lost with lost rows)"

# ---------------------------------------------------------------------------------------
# The tray icon shows the outcome of a save; a warning differs from both the normal icon
# and the success flash.
icon_hash() { import -silent -window "$(tray_icon)" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
icon_is() { [ "$(icon_hash)" = "$1" ]; }
icon_is_none_of() {
  local h x; h=$(icon_hash)
  for x in "$@"; do [ "$h" = "$x" ] && return 1; done
  return 0
}

start || { fail "tarnel did not start"; exit 1; }
wait_for 15 tray_icon || fail "no tray icon"
normal_icon=$(icon_hash)
own_text "thành công $RANDOM"
save
success_icon=
wait_for 5 icon_is_none_of "$normal_icon" && success_icon=$(icon_hash)
[ -n "$success_icon" ] || fail "no success icon"
wait_for 5 icon_is "$normal_icon"
stop

warns() {  # warns NAME: a save shows the warning icon and adds no row
  local count; count=$(rows 2>/dev/null)
  wait_for 15 tray_icon || fail "$1: no tray icon"
  wait_for 5 icon_is "$normal_icon"
  save
  wait_for 5 icon_is_none_of "$normal_icon" "$success_icon" && pass "$1: warning on the tray icon" ||
    fail "$1: no warning icon"
  [ "$(rows 2>/dev/null)" = "$count" ] && pass "$1: nothing saved" || fail "$1: saved"
}

# ---------------------------------------------------------------------------------------
# A full disk: tarnel runs under a file-size limit just above the history's size, with the
# limit's signal ignored (a full disk raises none), and a large text cannot be written.
sql "PRAGMA wal_checkpoint(TRUNCATE)" >/dev/null
history=$(sql "SELECT id || '|' || name FROM clip ORDER BY id")
limit_kb=$(( ($(stat -c %s "$db") + 8191) / 1024 ))
start bash -c "trap '' XFSZ; ulimit -f $limit_kb; exec \"\$0\"" || fail "tarnel did not start under a file-size limit"
head -c 90000 /dev/urandom | base64 -w 100 >"$work/large"
own_text "$(cat "$work/large")"
warns "full disk"
stop
[ "$(sql "PRAGMA integrity_check")" = ok ] && [ "$(sql "SELECT id || '|' || name FROM clip ORDER BY id")" = "$history" ] &&
  pass "full disk: history intact" || fail "full disk: history changed"
start || fail "tarnel did not start after the full disk"
own_text "sau khi đĩa đầy $RANDOM"
save
wait_for 15 has_text "$(cat "$work/clip")" && pass "saves again once there is room" || fail "no save after the full disk"
stop

# ---------------------------------------------------------------------------------------
# Files that are not the history: kept byte for byte, tarnel runs and warns on a save.
cp "$db" "$work/good.sqlite"
rm -f "$db-wal" "$db-shm"
printf 'Ghi chú riêng, không phải cơ sở dữ liệu.\n' >"$work/foreign-text"
sqlite3 "$work/foreign-db" "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('của tôi');"
# Without a store, launch is over when the tray icon is embedded and the save shortcut is
# held; the check can only lose that race to tarnel by failing, never by passing.
icon_and_held() { tray_icon >/dev/null && held; }
launched=icon_and_held
for foreign in foreign-text foreign-db; do
  cp "$work/$foreign" "$db"
  start || fail "$foreign: tarnel did not start"
  own_text "không được lưu $RANDOM"
  warns "$foreign"
  stop
  cmp -s "$work/$foreign" "$db" && pass "$foreign: file kept byte for byte" ||
    fail "$foreign: file changed"
  [ ! -e "$db-wal" ] || [ ! -s "$db-wal" ] || fail "$foreign: a journal was written"
done

echo "$failures failure(s)"
[ $failures -eq 0 ]
