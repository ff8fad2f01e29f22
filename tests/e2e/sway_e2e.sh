#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tarnel itself on sway, on its Wayland services, with native Wayland clients only:
# - the first start says which commands to bind, once;
# - a text copied with wl-copy while a native window is in front is saved by `tarnel --save`
#   and by a sway binding of Super+Alt+C, with the front application's identifier as source;
# - a picture copied with `wl-copy -t image/png` is saved;
# - `tarnel --open` maps the panel, floating where Tarnel placed it, with the keyboard focus;
# - an item chosen with the keys is what wl-paste reads, also once another window is in front;
# - with "paste" on, Return pastes the item into mousepad on GDK's Wayland backend;
# - with the shared Ctrl+C, the user's Ctrl+C in the window in front is saved.
#   sway_e2e.sh WAYLAND_KEYS TEXT_WINDOW
# Runs in the headless sway session (wayland.sh run), with private HOME/XDG folders and a
# session bus of its own.
set -u
keys=$1
text_window=$2
: "${TARNEL_BINARY:?}" "${WAYLAND_DISPLAY:?}" "${SWAYSOCK:?}" "${XDG_DATA_HOME:?}" \
  "${XDG_CONFIG_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" sway
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
config="$XDG_CONFIG_HOME/dovrane/tarnel.conf"
sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1" 2>/dev/null; }
bindings=()
trap 'for b in "${bindings[@]}"; do swaymsg -q "unbindsym $b"; done; cleanup' EXIT

# node FIELD CRITERIA...: FIELD of the first window of sway's tree whose fields equal the
# CRITERIA (key=value, values compared as text; "focused=True" and the like for flags).
node() {
  swaymsg -r -t get_tree | python3 -c '
import json, sys
field, wanted = sys.argv[1], dict(a.split("=", 1) for a in sys.argv[2:])
def walk(n, floating=False):
    yield n, floating
    for c in n.get("nodes", []): yield from walk(c, floating)
    for c in n.get("floating_nodes", []): yield from walk(c, True)
for n, floating in walk(json.load(sys.stdin)):
    n = dict(n, floating=floating, x=n["rect"]["x"], y=n["rect"]["y"])
    if all(str(n.get(k)) == v for k, v in wanted.items()):
        print(n.get(field)); break
else:
    sys.exit(1)' "$@"
}
in_front() { node id focused=True "$@" >/dev/null; }
window() {  # window APP_ID TITLE: a native Qt window in front
  "$text_window" "$1" "$2" >"$work/$1.out" 2>/dev/null &
  pids+=($!)
  wait_for 10 grep -qx ready "$work/$1.out" && wait_for 10 in_front app_id="$1" ||
    { fail "the window $1 did not come to the front"; exit 1; }
}
copy() {  # copy TEXT | copy -t TYPE FILE: wl-copy serves it until another client takes it
  if [ "$1" = -t ]; then wl-copy --foreground -t "$2" <"$3" & else wl-copy --foreground "$1" & fi
  pids+=($!)
}
action() { timeout 20 "$TARNEL_BINARY" "$1" 2>"$work/action.err"; }
saved() { [ "$(sql "SELECT source FROM clip WHERE name = '$1'")" = "$2" ]; }

window tarnel.test.ghichu "Ghi chú"

"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
wait_for 20 tarnel_launched "$tarnel_pid" || { fail "Tarnel did not start"; cat "$work/tarnel.log"; exit 1; }
notice() { node id pid="$tarnel_pid" name=Tarnel visible=True >/dev/null; }
wait_for 10 notice && grep -q 'sessionNotice=.*tarnel --open' "$config" &&
  pass "the first start names the commands to bind" ||
  fail "no notice of the commands: $(cat "$work/tarnel.log")"
swaymsg -q "[pid=$tarnel_pid] kill"
swaymsg -q '[app_id=tarnel.test.ghichu] focus'
wait_for 10 in_front app_id=tarnel.test.ghichu || fail "the window did not come back"

# ---------------------------------------------------------------------------------------
copy "Ghi chú từ Wayland"
wait_for 10 sh -c 'wl-paste -n | grep -qx "Ghi chú từ Wayland"' || fail "wl-copy offers nothing"
action --save && wait_for 10 saved "Ghi chú từ Wayland" tarnel.test.ghichu &&
  pass "tarnel --save saves what wl-copy copied, with the window's app_id as source" ||
  fail "--save: $(cat "$work/action.err"); rows: $(sql 'SELECT name, source FROM clip')"

# A sway binding of Super+Alt+C. The harness runs sway as another user, whom Tarnel's socket
# refuses as it should: the binding leaves a mark, and the command runs as the user's own.
bindings+=(Mod4+Mod1+c)
mark=$(mktemp -u /tmp/tarnel-sway-binding.XXXXXX)
swaymsg -q "bindsym Mod4+Mod1+c exec touch $mark"
copy "Lưu bằng phím của sway"
wait_for 10 sh -c 'wl-paste -n | grep -qx "Lưu bằng phím của sway"' || fail "wl-copy offers nothing"
"$keys" super+alt+c && wait_for 10 test -e "$mark" && rm -f "$mark" && action --save &&
  wait_for 10 saved "Lưu bằng phím của sway" tarnel.test.ghichu &&
  pass "Super+Alt+C bound in sway saves the clipboard" ||
  fail "the binding saved nothing: $(sql 'SELECT name FROM clip')"

convert -size 64x48 xc:'#c03020' "$work/red.png"
copy -t image/png "$work/red.png"
action --save && wait_for 10 sh -c "[ \"\$(sqlite3 '$db' \"SELECT count(*) FROM clip WHERE k = 3\")\" = 1 ]" &&
  pass "a picture copied with wl-copy -t image/png is saved" ||
  fail "no picture saved: $(sql 'SELECT name, k FROM clip')"

# ---------------------------------------------------------------------------------------
panel() { node "$1" pid="$tarnel_pid" name=Tarnel visible=True floating=True; }
panel_focused() { node id pid="$tarnel_pid" name=Tarnel focused=True >/dev/null; }
action --open && wait_for 10 panel_focused &&
  pass "tarnel --open maps the panel with the keyboard focus" || fail "--open: $(cat "$work/action.err")"
# Centred on the 1280x720 output and 20 pixels above the centre, where sway would centre it.
placed() { [ "$(panel x)" = $(((1280 - 640) / 2)) ] && [ "$(panel y)" = $(((720 - 500) / 2 - 20)) ]; }
wait_for 5 placed && pass "the panel floats where Tarnel placed it" ||
  fail "the panel is at $(panel x),$(panel y)"

# The newest item is the picture; two rows down is the first text.
"$keys" Down Down Return
clipboard_is() { [ "$(timeout 2 wl-paste -n 2>/dev/null)" = "$1" ]; }
wait_for 10 clipboard_is "Ghi chú từ Wayland" && pass "the chosen item is what wl-paste reads" ||
  fail "wl-paste reads '$(timeout 2 wl-paste -n)'"
window tarnel.test.khac "Khác"
clipboard_is "Ghi chú từ Wayland" && pass "and still once another window is in front" ||
  fail "after a focus change wl-paste reads '$(timeout 2 wl-paste -n)'"

# ---------------------------------------------------------------------------------------
# Return pastes into mousepad, a GTK editor on Wayland, through its accessibility or keys.
kill "$tarnel_pid"
wait "$tarnel_pid" 2>/dev/null
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null || fail "no accessibility bus"
printf 'paste=true\n' >>"$config"
"$TARNEL_BINARY" >>"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
wait_for 20 tarnel_launched "$tarnel_pid" || { fail "Tarnel did not start again"; exit 1; }

printf 'Dau: ' >"$work/pad.txt"
GDK_BACKEND=wayland mousepad "$work/pad.txt" >"$work/mousepad.log" 2>&1 &
pids+=($!)
wait_for 30 in_front app_id=mousepad || { fail "mousepad did not come to the front"; exit 1; }
copy "Dán vào mousepad"
action --save && wait_for 10 saved "Dán vào mousepad" mousepad || fail "the text to paste was not saved"
"$keys" ctrl+End
action --open && wait_for 10 panel_focused || fail "no panel over mousepad"
"$keys" Return
pasted() { "$keys" ctrl+s && grep -q 'Dau: Dán vào mousepad' "$work/pad.txt"; }
wait_for 10 in_front app_id=mousepad && wait_for 10 pasted &&
  pass "Return pastes the item into mousepad" ||
  fail "mousepad's text after Return: $(cat "$work/pad.txt"); $(tail -n 5 "$work/tarnel.log")"

# ---------------------------------------------------------------------------------------
# Sharing Ctrl+C: the copy of the application in front, seen as the clipboard changing.
kill "$tarnel_pid"
wait "$tarnel_pid" 2>/dev/null
printf 'saveKey=182\n' >>"$config"
"$TARNEL_BINARY" >>"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
wait_for 20 tarnel_launched "$tarnel_pid" || { fail "Tarnel did not start a third time"; exit 1; }
"$text_window" tarnel.test.chep "Chép" "Chép bằng Ctrl+C trên Wayland" >"$work/chep.out" 2>/dev/null &
pids+=($!)
wait_for 10 grep -qx ready "$work/chep.out" && wait_for 10 in_front app_id=tarnel.test.chep ||
  fail "the window to copy from did not come to the front"
"$keys" ctrl+c && wait_for 10 saved "Chép bằng Ctrl+C trên Wayland" tarnel.test.chep &&
  pass "the user's Ctrl+C in the window in front is saved with the shared Ctrl+C" ||
  fail "the shared Ctrl+C saved nothing: $(sql 'SELECT name, source FROM clip')"

[ $failures -eq 0 ] && echo "all sway checks passed"
exit $((failures > 0))
