#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An application in front whose accessibility answers every question 40 ms late, or never
# answers for its windows (stalling_app.py), on the test's session bus with the accessibility
# bus switched on: the panel still opens on Super+Shift+V, and Super+Alt+C and Super+Shift+C
# give control back (the panel opens right after them). Each opening's time from the shortcut
# to the panel mapped is printed, never asserted.
#   stalling_a11y_e2e.sh GRAB_CLIENT
set -u
grab_client=$1
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" stalling-a11y
stalling_app="$(dirname "$0")/stalling_app.py"

accessibility_bus || exit 1
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null || { fail "accessibility could not be switched on"; exit 1; }

"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
held() { tarnel_launched "$tarnel_pid" && [ "$("$grab_client" key 65 v </dev/null)" = refused ]; }
wait_for 40 held || { fail "Super+Shift+V never registered"; cat "$work/tarnel.log"; exit 1; }

panel_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | head -n1 | grep .; }
no_panel() { ! panel_window; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# open_panel WHAT: Super+Shift+V, then the panel within a generous deadline; prints the time
# from the shortcut to the panel mapped.
open_panel() {
  local start
  start=$(now_ms)
  xdotool key --clearmodifiers super+shift+v
  if wait_for 20 panel_window; then
    pass "$1: the panel opens ($(($(now_ms) - start)) ms from Super+Shift+V to mapped)"
  else
    fail "$1: no panel"
  fi
  xdotool key Escape
  wait_for 10 no_panel || fail "$1: the panel did not close"
}

for mode in hang slow; do
  "$stalling_app" "$mode" "stalling-$mode" >"$work/app-$mode.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
  wait_for 20 grep -qx ready "$work/app-$mode.log" || {
    fail "the $mode application did not start"; cat "$work/app-$mode.log"; continue; }
  app_window() { xdotool search --onlyvisible --name "^stalling-$mode\$" 2>/dev/null | head -n1 | grep .; }
  wait_for 20 app_window || { fail "no window of the $mode application"; continue; }
  window=$(app_window)
  to_front() { xdotool windowactivate --sync "$window" >/dev/null 2>&1; wait_for 10 active_is "$window"; }

  to_front || fail "$mode: the application never came to the front"
  open_panel "$mode, Super+Shift+V"
  for keys in super+alt+c super+shift+c; do
    to_front || fail "$mode: the application never came back to the front"
    xdotool key --clearmodifiers "$keys"
    open_panel "$mode, right after $keys"
  done
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
done

kill -0 "$tarnel_pid" 2>/dev/null || fail "Tarnel is gone: $(tail -5 "$work/tarnel.log")"
[ "$failures" -eq 0 ] || { echo "--- tarnel log"; cat "$work/tarnel.log"; }
exit "$failures"
