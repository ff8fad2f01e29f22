#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line, driven as a desktop's key binding would drive it: `tarnel --save` saves
# what another application copied, `tarnel --open` opens the panel, each exiting 0 once the
# running copy took it and 1 with one line when none runs; `--help` and `--version` need no
# display, anything else exits 2. Started in a Wayland session (a headless weston, which
# offers no clipboard access to background applications), Tarnel runs on X11 under the X
# display it is given and tells the user once what will not work.
set -u
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_RUNTIME_DIR:?}" "${XDG_CONFIG_HOME:?}"

source "$(dirname "$0")/lib.sh" actions
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1" 2>/dev/null; }

# run NAME EXPECTED_STATUS ARGS...: runs Tarnel with ARGS, its output in $work/NAME.out/.err.
run() {
  local name=$1 expected=$2 status
  shift 2
  timeout 20 "$TARNEL_BINARY" "$@" >"$work/$name.out" 2>"$work/$name.err"
  status=$?
  [ "$status" -eq "$expected" ] || { fail "tarnel $* exited $status, not $expected"; return 1; }
}
one_line() { [ "$(wc -l <"$1")" -eq 1 ]; }

# ---------------------------------------------------------------------------------------
# Usage and version need no display and no running copy.
DISPLAY= run help 0 --help && grep -q -- '--copy-selection' "$work/help.out" &&
  pass "--help prints the usage" || fail "--help: $(cat "$work/help.out" "$work/help.err")"
DISPLAY= run version 0 --version && grep -qE '^Tarnel [0-9]+\.[0-9]+' "$work/version.out" &&
  pass "--version prints the version" || fail "--version: $(cat "$work/version.out")"
run unknown 2 --opne && one_line "$work/unknown.err" && grep -q -- '--opne' "$work/unknown.err" &&
  pass "an unknown option exits 2 with one line" || fail "unknown option: $(cat "$work/unknown.err")"
run alone 1 --open && one_line "$work/alone.err" &&
  pass "an action with no running copy exits 1 with one line" ||
  fail "action alone: $(cat "$work/alone.err")"

# ---------------------------------------------------------------------------------------
# The running copy takes the actions.
xterm -title tarnel-actions-term -e sh -c 'while :; do sleep 60; done' &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-actions-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-actions-term$' | head -n1)
xdotool windowactivate --sync "$term" >/dev/null 2>&1

"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
wait_for 20 tarnel_launched "$tarnel_pid" || { fail "Tarnel did not start"; cat "$work/tarnel.log"; exit 1; }

printf 'Ghi chú từ dòng lệnh' >"$work/note.txt"
own UTF8_STRING "$work/note.txt" || fail "xclip does not offer the note"
saved() { sql "SELECT source FROM clip WHERE name = 'Ghi chú từ dòng lệnh'" | grep -qi xterm; }
run save 0 --save && wait_for 10 saved && pass "--save saves the clipboard, with the xterm as source" ||
  fail "--save: $(cat "$work/save.err"), rows: $(sql 'SELECT name FROM clip')"

panel_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 640x500' && echo "$w"
  done | head -n1 | grep .; }
run open 0 --open && wait_for 10 panel_window && pass "--open opens the panel" ||
  fail "--open: $(cat "$work/open.err")"
xdotool key Escape

kill "$tarnel_pid"
wait "$tarnel_pid" 2>/dev/null
run after 1 --save && grep -q 'chưa chạy' "$work/after.err" &&
  pass "once Tarnel quit, an action says it does not run" || fail "after quit: $(cat "$work/after.err")"

# ---------------------------------------------------------------------------------------
# A Wayland session without clipboard access for background applications: a headless weston
# of this test's own, on a private runtime folder of its own.
wayland_runtime="$work/wayland-runtime"
mkdir -p "$wayland_runtime" && chmod 700 "$wayland_runtime"
XDG_RUNTIME_DIR="$wayland_runtime" setsid weston --backend=headless-backend.so \
  --socket=tarnel-test --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
pids+=($weston_pid)
stop_weston() { kill -- -"$weston_pid" 2>/dev/null; }
trap 'stop_weston; cleanup' EXIT
wait_for 20 test -S "$wayland_runtime/tarnel-test" || { fail "weston did not start"; cat "$work/weston.log"; exit 1; }
ln -s "$wayland_runtime/tarnel-test" "$XDG_RUNTIME_DIR/tarnel-test"

WAYLAND_DISPLAY=tarnel-test XDG_SESSION_TYPE=wayland env -u QT_QPA_PLATFORM "$TARNEL_BINARY" >"$work/wayland.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
notice() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | grep -v "$(panel_window || echo none)" | grep -q .; }
wait_for 20 tarnel_launched "$tarnel_pid" && wait_for 10 tray_icon &&
  pass "in a Wayland session Tarnel runs on the X display, not on Qt's Wayland platform" ||
  fail "no Tarnel on the X display: $(cat "$work/wayland.log")"
wait_for 10 notice && grep -q 'sessionNotice=.*Xwayland' "$XDG_CONFIG_HOME/dovrane/tarnel.conf" &&
  pass "and tells the user what will not work" || fail "no notice about the session"
kill "$tarnel_pid"
wait "$tarnel_pid" 2>/dev/null

# Told once: the next start says nothing more.
WAYLAND_DISPLAY=tarnel-test XDG_SESSION_TYPE=wayland env -u QT_QPA_PLATFORM "$TARNEL_BINARY" >"$work/wayland2.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
wait_for 20 tarnel_launched "$tarnel_pid" && wait_for 10 tray_icon || fail "Tarnel did not start again"
# A notice is shown before the main loop runs, so it would be mapped before the panel that
# an action asks for afterwards.
run reopen 0 --open && wait_for 10 panel_window || fail "no panel in the Wayland session"
notice && fail "the notice came again" || pass "the notice is not shown twice"

[ $failures -eq 0 ] && echo "all command-line checks passed"
exit $((failures > 0))
