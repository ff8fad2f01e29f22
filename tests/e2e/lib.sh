# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end scripts: a private work folder, the processes to end at exit,
# pass/fail reporting and waiting for a condition with a deadline.
#   source lib.sh NAME   (NAME names the work folder)

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-$1-e2e.XXXXXX")
failures=0
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds; false after the deadline.
wait_for() {
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $until ] && return 1
    sleep 0.05
  done
}

# tarnel_launched PID: the launch is over once the history file is open, which comes after the
# shortcuts are registered. A grab client asked earlier whether a shortcut is held grabs it for
# a moment, and may take it from a Tarnel still registering it.
tarnel_launched() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q -- '/TarnelNative/memory\.sqlite$'; }

# own TYPE FILE: xclip serves FILE's bytes as TYPE on CLIPBOARD (replacing the previous owner
# started here), once it is offered; offered TYPE: the clipboard offers TYPE now.
owner=
offered() { timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx "$1"; }
own() {
  [ -n "$owner" ] && kill "$owner" 2>/dev/null
  xclip -quiet -selection clipboard -t "$1" -i "$2" >/dev/null 2>&1 &
  owner=$!
  pids+=($owner)
  wait_for 10 offered "$1"
}

# tray_icon: prints the window id of Tarnel's icon inside trayer (the icon is named after the
# executable).
tray_icon() {
  local trayer name
  name=$(basename "${TARNEL_BINARY:?}")
  for trayer in $(xdotool search --class '^trayer$' 2>/dev/null); do
    xwininfo -tree -id "$trayer" 2>/dev/null |
      awk -v n="\"$name\":" '$2 == n { print $1; exit }' | grep . && return 0
  done
  return 1
}

# accessibility_bus: the accessibility bus of the test's session bus (session-bus.sh gives every
# test one), started before Tarnel. The bus launcher writes the accessibility bus's address on
# the X root window, where the toolkit looks first; the address is kept in a11y_address for the
# checker. False, with the reason reported, when it does not come up.
accessibility_bus() {
  a11y_bus() { dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' '; }
  wait_for 20 a11y_bus || { fail "no accessibility bus"; return 1; }
  a11y_address=$(a11y_bus)
  root_names_bus() { xprop -root AT_SPI_BUS | grep -qF "\"$a11y_address\""; }
  wait_for 20 root_names_bus || { fail "the accessibility bus is not on the root window"; return 1; }
}
