#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real application on the virtual display, driven only from outside: it shows its tray
# icon, holds its three global shortcuts, refuses to run twice, and saves the clipboard on
# Super+Alt+C with an xterm in front: text, a link, a 5 MB PNG and three files, each with its
# kind, title, source and format; the same text once; password-manager content and a
# one-time code never, with a warning on the tray icon instead; and, with the open shortcut
# held by another client, the panel shows at launch.
#   app_e2e.sh GRAB_CLIENT CLIPBOARD_OWNER
# Needs DISPLAY (openbox and trayer running), TARNEL_BINARY and private HOME/XDG folders.
set -u
grab_client=$1
clipboard_owner=$2
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" app
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"

sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1"; }
rows() { sql "SELECT count(*) FROM clip"; }
rows_are() { [ "$(rows)" = "$1" ]; }

# ---------------------------------------------------------------------------------------
# The worker and benchmark modes never start the application: no tray, no store, no settings.
for mode in --ocr --fast --bench; do
  timeout 10 "$TARNEL_BINARY" "$mode" </dev/null >"$work/mode.out" 2>&1
  status=$?
  [ $status -ne 124 ] && [ ! -e "$XDG_DATA_HOME/TarnelNative" ] &&
    [ -z "$(ls -A "$XDG_CONFIG_HOME")" ] && pass "$mode leaves the application alone" ||
    fail "$mode: status $status, data or settings created"
done

# ---------------------------------------------------------------------------------------
# An xterm in front, then Tarnel.
xterm -title tarnel-e2e-term -e sh -c 'while :; do sleep 60; done' 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-e2e-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-e2e-term$' | head -n1)
activate_term() { xdotool windowactivate --sync "$term" >/dev/null 2>&1; }
activate_term

"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel=$!
pids+=($tarnel)
# The store opens after the shortcuts are registered, so its file marks the end of launch.
wait_for 20 test -s "$db" || { fail "no database after launch"; cat "$work/tarnel.log"; exit 1; }
kill -0 "$tarnel" 2>/dev/null && pass "tarnel runs" || fail "tarnel exited at launch"
[ "$(stat -c %a "$XDG_DATA_HOME/TarnelNative")" = 700 ] && pass "data folder is 0700" ||
  fail "data folder mode $(stat -c %a "$XDG_DATA_HOME/TarnelNative")"
[ "$(stat -c %a "$db")" = 600 ] && pass "database is 0600" || fail "database mode $(stat -c %a "$db")"
[ -f "$XDG_DATA_HOME/TarnelNative/CACHEDIR.TAG" ] && pass "backup exclusion tag" ||
  fail "no CACHEDIR.TAG"

# ---------------------------------------------------------------------------------------
# The tray icon: trayer embeds it as a child of its own window.
# Qt names the icon's window after the executable.
wait_for 15 tray_icon && pass "icon embedded in the tray" ||
  { fail "no tray icon"; xwininfo -root -tree | grep -i -B2 -A6 trayer; }
icon=$(tray_icon)
icon_hash() { import -silent -window "$icon" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
icon_is() { [ "$(icon_hash)" = "$1" ]; }
icon_is_none_of() {  # true when the icon differs from every argument
  local h x; h=$(icon_hash)
  for x in "$@"; do [ "$h" = "$x" ] && return 1; done
  return 0
}
normal_icon=$(icon_hash)

# ---------------------------------------------------------------------------------------
# Shortcuts: another client asking for the same combinations is refused (X masks: Shift 1,
# Alt (Mod1) 8, Super (Mod4) 64).
for combo in "65 v Super+Shift+V" "72 c Super+Alt+C" "65 c Super+Shift+C"; do
  set -- $combo
  answer=$("$grab_client" key "$1" "$2" </dev/null)
  [ "$answer" = refused ] && pass "$3 is held by tarnel" || fail "$3 was free ($answer)"
done

# ---------------------------------------------------------------------------------------
# A second copy leaves at once and changes nothing.
state() { find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" -printf '%p %s %T@ %m\n' | sort; }
before=$(state)
start=$SECONDS
timeout 10 "$TARNEL_BINARY" >"$work/second.log" 2>&1
status=$?
[ $status -eq 0 ] && [ $((SECONDS - start)) -le 5 ] && pass "second copy exits at once" ||
  fail "second copy status $status after $((SECONDS - start)) s"
[ "$before" = "$(state)" ] && pass "second copy touched nothing" || {
  fail "second copy changed files"; diff <(echo "$before") <(state); }
[ ! -s "$work/second.log" ] && pass "second copy is silent" || fail "second copy wrote output"
kill -0 "$tarnel" 2>/dev/null && pass "first copy still runs" || fail "first copy ended"

# A mode needs its flag as the only argument; anything else is refused with one line and
# status 2: no worker, no benchmark line, no second copy.
for args in "--bench extra" "--ocr extra" "--fast --ocr"; do
  timeout 10 "$TARNEL_BINARY" $args </dev/null >"$work/args.log" 2>"$work/args.err"
  status=$?
  [ $status -eq 2 ] && [ ! -s "$work/args.log" ] && [ "$(wc -l <"$work/args.err")" -eq 1 ] &&
    pass "'$args' is refused" ||
    fail "'$args': status $status, output '$(head -c 200 "$work/args.log" "$work/args.err")'"
done

# ---------------------------------------------------------------------------------------
# Saving. Each copy is served by its own owner; Super+Alt+C saves with the xterm in front.
save() { activate_term; xdotool key --clearmodifiers super+alt+c; }

check_row() {  # check_row NAME KIND TITLE FORMAT: the newest row carries them
  local got
  got=$(sql "SELECT k || '|' || name || '|' || format FROM clip ORDER BY created DESC, id DESC LIMIT 1")
  [ "$got" = "$2|$3|$4" ] && pass "$1 saved as kind $2" || fail "$1: got '$got', want '$2|$3|$4'"
  local source
  source=$(sql "SELECT source FROM clip ORDER BY created DESC, id DESC LIMIT 1")
  echo "$source" | grep -qi xterm && pass "$1 source is '$source'" || fail "$1 source '$source'"
}

printf 'Xin chào từ Tarnel e2e' >"$work/text"
own UTF8_STRING "$work/text"
save
wait_for 10 rows_are 1 && check_row text 1 'Xin chào từ Tarnel e2e' public.utf8-plain-text ||
  fail "text not saved"

printf 'https://example.org/tarnel?q=1' >"$work/link"
own UTF8_STRING "$work/link"
save
wait_for 10 rows_are 2 && check_row link 2 'https://example.org/tarnel?q=1' public.utf8-plain-text ||
  fail "link not saved"

# A picture of random noise, so the PNG stays about 5 MB.
convert -size 1300x1300 xc: +noise Random -depth 8 "$work/noise.png"
own image/png "$work/noise.png"
save
if wait_for 20 rows_are 3; then
  got=$(sql "SELECT k || '|' || format || '|' || length(data) FROM clip ORDER BY id DESC LIMIT 1")
  want="3|public.png|$(stat -c %s "$work/noise.png")"
  [ "$got" = "$want" ] && pass "5 MB PNG saved whole" || fail "PNG row '$got', want '$want'"
  title=$(sql "SELECT name FROM clip ORDER BY id DESC LIMIT 1")
  [[ "$title" == "Ảnh PNG · "*" MB" ]] && pass "PNG title '$title'" || fail "PNG title '$title'"
else
  fail "PNG not saved"
fi

mkdir -p "$work/files"
for f in một.txt hai.txt ba.txt; do echo "$f" >"$work/files/$f"; done
python3 -c 'import sys, pathlib; print("\r\n".join(pathlib.Path(p).as_uri() for p in sys.argv[1:]))' \
  "$work/files/một.txt" "$work/files/hai.txt" "$work/files/ba.txt" >"$work/uris"
own text/uri-list "$work/uris"
save
wait_for 10 rows_are 4 && check_row files 4 'một.txt, hai.txt, ba.txt' public.file-url ||
  fail "file list not saved"

# The same text again renews its row: once the clock has passed its save time, the renewal
# is seen as a newer time on the same row.
text_row="SELECT id || '|' || created FROM clip WHERE name='Xin chào từ Tarnel e2e'"
first=$(sql "$text_row")
past_text_time() { [ "$(sql "SELECT unixepoch() > created FROM clip WHERE name='Xin chào từ Tarnel e2e'")" = 1 ]; }
text_row_moved() { [ "$(sql "$text_row")" != "$first" ]; }
wait_for 5 past_text_time
own UTF8_STRING "$work/text"
save
wait_for 10 text_row_moved &&
  pass "same text renewed" || fail "same text not renewed"
[ "$(sql "$text_row" | cut -d'|' -f1)" = "${first%%|*}" ] && rows_are 4 &&
  pass "same text kept once" || fail "same text made a new row ($(rows) rows)"

# ---------------------------------------------------------------------------------------
# Refused content: no row, and the tray icon changes to the warning and back. The success
# icon is recorded first, so the warning is told apart from it.
wait_for 5 icon_is "$normal_icon"
own UTF8_STRING "$work/text"
save
success_icon=
wait_for 5 icon_is_none_of "$normal_icon" && success_icon=$(icon_hash)
[ -n "$success_icon" ] && pass "success shown on the tray icon" || fail "no success icon"
wait_for 5 icon_is "$normal_icon" &&
  pass "icon back after the flash" || fail "icon did not come back"

refused() {  # refused NAME: after a save, no new row and a warning icon that is not success
  local count; count=$(rows)
  save
  local seen=
  wait_for 5 icon_is_none_of "$normal_icon" "$success_icon" && seen=1
  [ -n "$seen" ] && pass "$1: warning on the tray icon" || fail "$1: no warning icon"
  rows_are "$count" && pass "$1: nothing saved" || fail "$1: saved ($(rows) rows)"
  wait_for 5 icon_is "$normal_icon"
}

[ -n "$owner" ] && kill "$owner" 2>/dev/null
"$clipboard_owner" "text/plain;charset=utf-8" "mật-khẩu-e2e-Q9" x-kde-passwordManagerHint secret \
  >"$work/owner.out" 2>&1 &
owner=$!
pids+=($owner)
wait_for 10 grep -qx ready "$work/owner.out" || fail "clipboard owner not ready"
wait_for 10 offered x-kde-passwordManagerHint
refused "password manager content"
[ "$(sql "SELECT count(*) FROM clip WHERE name LIKE '%mật-khẩu%'")" = 0 ] &&
  pass "password never stored" || fail "password stored"

printf '482913' >"$work/code"
own UTF8_STRING "$work/code"
refused "one-time code"
[ "$(sql "SELECT count(*) FROM clip WHERE name='482913'")" = 0 ] &&
  pass "one-time code never stored" || fail "one-time code stored"

kill -0 "$tarnel" 2>/dev/null && pass "tarnel still runs" || fail "tarnel ended"

# ---------------------------------------------------------------------------------------
# Another client holds Super+Shift+V: the next launch shows the panel, which names the
# missing shortcut, and still holds the other two.
kill "$tarnel" 2>/dev/null; wait "$tarnel" 2>/dev/null
coproc holder { "$grab_client" key 65 v; }
read -r -t 10 answer <&"${holder[0]}"
[ "${answer:-}" = ready ] && pass "Super+Shift+V taken by another client" ||
  fail "could not take Super+Shift+V (${answer:-no answer})"
pids+=($holder_PID)
panel_shown() {
  xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 640x500' && echo "$w"
  done | grep -q .
}
activate_term
"$TARNEL_BINARY" >"$work/tarnel2.log" 2>&1 &
tarnel=$!
pids+=($tarnel)
wait_for 20 panel_shown && pass "a taken shortcut opens the panel at launch" ||
  { fail "no panel at launch with Super+Shift+V taken"; cat "$work/tarnel2.log"; }
[ "$("$grab_client" key 72 c </dev/null)" = refused ] && pass "Super+Alt+C still held" ||
  fail "Super+Alt+C not registered"
exec {holder[1]}>&-

echo "$failures failure(s)"
[ $failures -eq 0 ]
